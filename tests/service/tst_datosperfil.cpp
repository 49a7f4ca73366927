// datos_perfil.php: the reply parser (one object with the eleven texts, extra keys ignored, what
// makes a reply unreadable) and the request itself (one field, no time limit).
#include "info/infotest.h"
#include "service/datos_perfil.h"
#include "support/scriptedserver.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

using infotest::okReply;
using vt::DatosPerfil;
using vt::service::DatosPerfilResult;
using vt::service::Failure;
using vt::service::parseDatosPerfil;
using vt::ServiceReply;
using vt::testing::Behaviour;
using vt::testing::ScriptedServer;

namespace {

// Checks how a datos_perfil.php reply becomes a DatosPerfil or a Failure, and what the request
// sends. This profile serves as both input and expectation: profileMap() turns it into keys and
// values, profileText() writes them as JSON with a few changes, and the tests compare the parsed
// result with it. The values follow the order of the struct's fields, so reordering those fields
// would silently swap texts here. The parser is tested on replies made in place; only request()
// goes through a local server.
const DatosPerfil kProfile = {"http://x/imagenes/p.png",
                              "Ana Pérez",
                              "VT-0042",
                              "Cajera",
                              "ana@example.com",
                              "55 1234 5678",
                              "55 8765 4321",
                              "México",
                              "Jalisco",
                              "Guadalajara",
                              "Av. Juárez 100"};

// Pairs each JSON key with its field by name, so a value that the parser puts in the wrong field
// no longer equals kProfile.
QVariantMap profileMap()
{
    return {{"imagen", kProfile.imagen},       {"nombre", kProfile.nombre},
            {"idvelmora", kProfile.idvelmora}, {"puesto", kProfile.puesto},
            {"correo", kProfile.correo},       {"telmovil", kProfile.telmovil},
            {"telfijo", kProfile.telfijo},     {"pais", kProfile.pais},
            {"estado", kProfile.estado},       {"ciudad", kProfile.ciudad},
            {"direccion", kProfile.direccion}};
}

// Starts from the complete profile and applies only the given changes, so a row shows just what
// differs. With no changes the reply is fully valid.
QString profileText(const QVariantMap& changes = {})
{
    return QString::fromUtf8(
        infotest::json(QJsonObject::fromVariantMap(infotest::changed(profileMap(), changes))));
}

} // namespace

class TestDatosPerfil : public QObject {
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void failedExchange();
    void request();
};

void TestDatosPerfil::parse_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<DatosPerfil>("datos");

    // An invalid QVariant asks for the key to be left out. That differs from the nullptr variant
    // in the last row, which keeps the key with a JSON null.
    const QVariant none;
    QTest::newRow("the eleven texts") << profileText() << true << kProfile;
    QTest::newRow("extra keys ignored")
        << profileText({{"id", 7}, {"foto", QVariantMap{{"a", 1}}}, {"extra", "x"}}) << true
        << kProfile;
    // The expected profile gets the same two empty texts as the reply: an empty text is a value,
    // while a missing or null one makes the reply unreadable.
    DatosPerfil empty = kProfile;
    empty.correo = "";
    empty.telfijo = "";
    QTest::newRow("empty texts") << profileText({{"correo", ""}, {"telfijo", ""}}) << true << empty;
    QTest::newRow("line breaks around") << "\n" + profileText() + "\r\n" << true << kProfile;

    QTest::newRow("not JSON") << "Error" << false << DatosPerfil{};
    QTest::newRow("null") << "null" << false << DatosPerfil{};
    // The object inside is valid, so the row shows that the parser does not unwrap an array.
    QTest::newRow("an array") << "[" + profileText() + "]" << false << DatosPerfil{};
    QTest::newRow("a missing key") << profileText({{"ciudad", none}}) << false << DatosPerfil{};
    QTest::newRow("a number where a text belongs")
        << profileText({{"idvelmora", 42}}) << false << DatosPerfil{};
    QTest::newRow("a null value") << profileText({{"imagen", QVariant::fromValue(nullptr)}})
                                  << false << DatosPerfil{};
}

void TestDatosPerfil::parse()
{
    QFETCH(QString, reply);
    QFETCH(bool, ok);
    QFETCH(DatosPerfil, datos);
    const DatosPerfilResult result = parseDatosPerfil(okReply(reply));
    // Checking both alternatives makes sure that a refused reply ends as a Failure with a
    // description, not as some other kind of result.
    QCOMPARE(std::holds_alternative<DatosPerfil>(result), ok);
    QCOMPARE(std::holds_alternative<Failure>(result), !ok);
    if (ok)
        QVERIFY(std::get<DatosPerfil>(result) == datos);
}

void TestDatosPerfil::failedExchange()
{
    ServiceReply reply;
    reply.status = ServiceReply::Status::Failed;
    // The text would parse, so a parser that ignored the status would return a profile here
    // instead of the error.
    reply.text = profileText(); // not looked at
    reply.error = "Connection refused";
    const DatosPerfilResult result = parseDatosPerfil(reply);
    QVERIFY(std::holds_alternative<Failure>(result));
    QCOMPARE(std::get<Failure>(result).description, QString("Connection refused"));
}

void TestDatosPerfil::request()
{
    // The client's time-out is short; this request has no time limit.
    ScriptedServer server;
    QVERIFY(server.listen());
    // The reply is correct but comes after 600 ms, six times the client's limit of 100 ms. If that
    // limit applied, the result would be a Failure.
    Behaviour slow = Behaviour::reply(profileText().toUtf8(), "application/json; charset=utf-8");
    slow.delayMs = 600;
    server.on("datos_perfil.php", slow);
    vt::ServiceClient client(server.baseUrl(), std::chrono::milliseconds(100));
    QList<DatosPerfilResult> results;
    QObject context;
    // The space and "&" in the user name must be encoded, or the server would see the name cut
    // short and a second field.
    vt::service::datos_perfil(client, {"acct 7&8"}, &context,
                     [&results](const DatosPerfilResult& result) { results << result; });
    // The wait runs the event loop that delivers the reply. Its 10 seconds only bound a failing
    // test.
    QTRY_COMPARE_WITH_TIMEOUT(results.size(), 1, 10000);
    QVERIFY(std::holds_alternative<DatosPerfil>(results.first()));
    QVERIFY(std::get<DatosPerfil>(results.first()) == kProfile);
    const auto sent = server.requestsFor("datos_perfil.php");
    // Exactly one request: a slow reply must not make the client send it again.
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.first().path, QString("/velmorateam/php/datos_perfil.php"));
    // Comparing the whole list also shows that no other field was sent. The extra parentheses keep
    // the commas of the type from splitting the macro's arguments.
    QCOMPARE(sent.first().form, (QList<QPair<QString, QString>>{{"usuario", "acct 7&8"}}));
}

QTEST_MAIN(TestDatosPerfil)
#include "tst_datosperfil.moc"
