// registros.php: the reply parser (the two fixed texts, the array of records, what makes a reply
// unreadable, the colour rule) and the request itself (fields, no time limit, late replies).
#include "info/infotest.h"
#include "service/registros.h"
#include "support/scriptedserver.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QtTest>

using infotest::okReply;
using infotest::record;
using vt::Registro;
using vt::ServiceReply;
using vt::service::parseRegistros;
using vt::service::RegistrosResult;
using vt::testing::Behaviour;
using vt::testing::ScriptedServer;

// What a reply was taken for.
enum class Kind { Records, NoRecords, UnknownWorker, Failed };

// Checks how a registros.php reply is sorted into records, "no records", "unknown worker" or a
// failure, and how the request behaves on the wire. These declarations let Kind and the record
// list be columns of a test table. kindOf(), recordsOf() and errorOf() reduce the parser's variant
// to values that QCOMPARE can handle, while registro() builds the record expected from
// infotest::record(). The parser tests work on replies made in place; the last three tests send
// real requests to a local scripted server and wait in the event loop.
Q_DECLARE_METATYPE(Kind)
Q_DECLARE_METATYPE(QList<Registro>)

namespace {

// Maps the variant to one Kind. A Refusal counts as UnknownWorker only with the expected message;
// any other one falls under Failed, where parse() then finds no error description and reports it.
Kind kindOf(const RegistrosResult& result)
{
    if (std::holds_alternative<vt::service::Records>(result))
        return Kind::Records;
    if (std::holds_alternative<vt::service::NoRecords>(result))
        return Kind::NoRecords;
    if (const auto* refusal = std::get_if<vt::service::Refusal>(&result))
        return refusal->message == vt::service::kUnknownWorkerReply ? Kind::UnknownWorker
                                                                    : Kind::Failed;
    return Kind::Failed;
}

// Gives an empty list for results without records, so tests can compare it without knowing the
// kind. An empty array gives the same list, which is why the kind is checked as well.
QList<Registro> recordsOf(const RegistrosResult& result)
{
    const auto* day = std::get_if<vt::service::Records>(&result);
    return day ? day->records : QList<Registro>();
}

// Why the reply could not be used ("" when it could).
QString errorOf(const RegistrosResult& result)
{
    const auto* failure = std::get_if<vt::service::Failure>(&result);
    return failure ? failure->description : QString();
}

// The compact form has no white space, so the array starts with "[" at position 0; the row with
// spaces around the array relies on that.
QString text(const QJsonArray& array)
{
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

// The expected record, in the order of the struct's fields. Its fixed values must match the
// defaults of infotest::record(), and the colours are written without "#" because the parser
// removes it.
Registro registro(const QString& nombre, const QString& colre = "00A000",
                  const QString& coldif = "C00000")
{
    return {nombre,      "2024-03-07",      colre,
            "Entrada",   "08:59:12",        coldif,
            "-00:00:48", "Sucursal Centro", "Av. Siempre Viva 742"};
}

} // namespace

class TestRegistros : public QObject {
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void failedExchanges_data();
    void failedExchanges();
    void colours_data();
    void colours();
    void fromJson();
    void request();
    void noTimeLimit();
    void lateReplyDropped();
};

void TestRegistros::parse_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QList<Registro>>("records");

    const QVariant none; // removes a key
    // "null" is a valid answer meaning that there is nothing for the day, and it is kept apart
    // from the empty array below, which gives Records with an empty list.
    QTest::newRow("null") << "null" << Kind::NoRecords << QList<Registro>{};
    QTest::newRow("no such worker")
        << "El trabajador no existe" << Kind::UnknownWorker << QList<Registro>{};
    QTest::newRow("empty array") << "[]" << Kind::Records << QList<Registro>{};
    // Zoe comes before Ana on purpose: a parser that sorted by name would fail here.
    QTest::newRow("two records in reply order")
        << text({record("Zoe"), record("Ana")}) << Kind::Records
        << QList<Registro>{registro("Zoe"), registro("Ana")};
    // mid(1) drops the "[" of the compact text so that " [" and a line break can take its place.
    QTest::newRow("spaces and line breaks around the array")
        << " [\n" + text({record("Ana")}).mid(1) + "\n"
        << Kind::Records << QList<Registro>{registro("Ana")};
    QTest::newRow("extra keys ignored")
        << text({record("Ana", {{"extra", 5}, {"otro", QVariantList{1, 2}}})}) << Kind::Records
        << QList<Registro>{registro("Ana")};
    // The id may be null or missing and has no place in the record, but a number there makes the
    // reply unreadable; see "a numeric id" below.
    QTest::newRow("id null") << text({record("Ana", {{"id", QVariant::fromValue(nullptr)}})})
                             << Kind::Records << QList<Registro>{registro("Ana")};
    QTest::newRow("id missing") << text({record("Ana", {{"id", none}})}) << Kind::Records
                                << QList<Registro>{registro("Ana")};
    QTest::newRow("empty texts") << text({record("", {{"direccion", ""}, {"hora", ""}})})
                                 << Kind::Records
                                 << QList<Registro>{{"", "2024-03-07", "00A000", "Entrada", "",
                                                     "C00000", "-00:00:48", "Sucursal Centro", ""}};
    // Any text but the two colours may be missing or null: the field holds nothing.
    QTest::newRow("a null text")
        << text({record("Ana", {{"sucursal", QVariant::fromValue(nullptr)}})}) << Kind::Records
        << QList<Registro>{{"Ana", "2024-03-07", "00A000", "Entrada", "08:59:12", "C00000",
                            "-00:00:48", "", "Av. Siempre Viva 742"}};
    QTest::newRow("missing texts")
        << text({record("Ana", {{"direccion", none}, {"nombre", none}, {"hora", none}})})
        << Kind::Records
        << QList<Registro>{{"", "2024-03-07", "00A000", "Entrada", "", "C00000", "-00:00:48",
                            "Sucursal Centro", ""}};
    // Nothing is trimmed, escaped or stripped of markup: leading spaces, the tags and the tab
    // arrive in the record unchanged. Making the text fit for display is left to the code that
    // shows it.
    QTest::newRow("texts kept as they are")
        << text({record("  A & B <b>x</b> ", {{"sucursal", "Peñón\tNorte"}})}) << Kind::Records
        << QList<Registro>{{"  A & B <b>x</b> ", "2024-03-07", "00A000", "Entrada", "08:59:12",
                            "C00000", "-00:00:48", "Peñón\tNorte", "Av. Siempre Viva 742"}};

    // Unreadable replies.
    QTest::newRow("null and a line break") << "null\n" << Kind::Failed << QList<Registro>{};
    // The fixed texts must match exactly. With a line break added, the reply is neither that text
    // nor an array, although line breaks around an array are accepted.
    QTest::newRow("the worker text and a line break") << "El trabajador no existe\n"
                                                      << Kind::Failed << QList<Registro>{};
    QTest::newRow("NULL") << "NULL" << Kind::Failed << QList<Registro>{};
    QTest::newRow("empty") << "" << Kind::Failed << QList<Registro>{};
    QTest::newRow("not JSON") << "Error de base de datos" << Kind::Failed << QList<Registro>{};
    QTest::newRow("an object") << R"({"nombre":"Ana"})" << Kind::Failed << QList<Registro>{};
    QTest::newRow("a number") << "5" << Kind::Failed << QList<Registro>{};
    QTest::newRow("an element that is not an object")
        << text({record("Ana"), "texto"}) << Kind::Failed << QList<Registro>{};
    QTest::newRow("a number where a text belongs")
        << text({record("Ana", {{"hora", 859}})}) << Kind::Failed << QList<Registro>{};
    // The colours are the exception to the rule that texts may be missing or null: without them
    // the reply is refused.
    QTest::newRow("a missing colour")
        << text({record("Ana", {{"colre", none}})}) << Kind::Failed << QList<Registro>{};
    QTest::newRow("a null colour")
        << text({record("Ana", {{"coldif", QVariant::fromValue(nullptr)}})}) << Kind::Failed
        << QList<Registro>{};
    QTest::newRow("a numeric id") << text({record("Ana", {{"id", 9}})}) << Kind::Failed
                                  << QList<Registro>{};
    QTest::newRow("a colour that is not hexadecimal")
        << text({record("Ana", {{"coldif", "#verde"}})}) << Kind::Failed << QList<Registro>{};
    // One bad record spoils the whole reply. The good ones before and after it are not returned,
    // so a day is never shown with a silent gap.
    QTest::newRow("one bad record among good ones")
        << text({record("Ana"), record("Bea", {{"nombre", true}}), record("Cy")}) << Kind::Failed
        << QList<Registro>{};
}

void TestRegistros::parse()
{
    QFETCH(QString, reply);
    QFETCH(Kind, kind);
    QFETCH(QList<Registro>, records);
    const RegistrosResult result = parseRegistros(okReply(reply));
    QCOMPARE(kindOf(result), kind);
    // Compares whole records in order, so a value in the wrong field or a swapped pair is noticed
    // too.
    QCOMPARE(recordsOf(result), records);
    // An error description must be there for failures and only for them: "null" and the unknown
    // worker are answers, not errors.
    QCOMPARE(errorOf(result).isEmpty(), kind != Kind::Failed);
}

void TestRegistros::failedExchanges_data()
{
    // The status travels as an int because its enum is not registered as a meta type here;
    // failedExchanges() casts it back.
    QTest::addColumn<int>("status");
    QTest::newRow("failed") << int(ServiceReply::Status::Failed);
    QTest::newRow("timed out") << int(ServiceReply::Status::TimedOut);
}

void TestRegistros::failedExchanges()
{
    QFETCH(int, status);
    ServiceReply reply;
    reply.status = ServiceReply::Status(status);
    reply.text = "null"; // not looked at
    reply.error = "Connection refused";
    const RegistrosResult result = parseRegistros(reply);
    // "null" would give NoRecords if the text were read, so Failed shows that the status decides
    // first.
    QCOMPARE(kindOf(result), Kind::Failed);
    QVERIFY(recordsOf(result).isEmpty());
    QVERIFY(!errorOf(result).isEmpty());
}

void TestRegistros::colours_data()
{
    // "kept" is the text stored in the record and "drawn" the colour made from it. The numbers
    // given to fromRgba are alpha, red, green and blue, two digits each.
    QTest::addColumn<QString>("colre");
    QTest::addColumn<QString>("kept");
    QTest::addColumn<QColor>("drawn");
    QTest::newRow("# and six digits") << "#00A000"
                                      << "00A000" << QColor::fromRgba(0xFF00A000);
    QTest::newRow("six digits") << "00A000"
                                << "00A000" << QColor::fromRgba(0xFF00A000);
    // The letters keep their case in the stored text, while the colour is the same as for the
    // upper-case digits.
    QTest::newRow("lower case") << "#00a000"
                                << "00a000" << QColor::fromRgba(0xFF00A000);
    // "#" is removed wherever it stands, not just at the front: "#00#A0#00" becomes "00A000".
    QTest::newRow("every # removed") << "#00#A0#00"
                                     << "00A000" << QColor::fromRgba(0xFF00A000);
    // Eight digits already hold the alpha, so none is added: 80 stays as half transparent.
    QTest::newRow("eight digits keep their alpha") << "#8000A000"
                                                   << "8000A000" << QColor::fromRgba(0x8000A000);
    // Short values are not stretched as in CSS. The expected number is FF put before the digits
    // and read as one hexadecimal value: "FF0A0" is 0x000FF0A0, so the FF slides out of the alpha
    // place and alpha becomes 0.
    QTest::newRow("three digits: alpha 0") << "#0A0"
                                           << "0A0" << QColor::fromRgba(0x000FF0A0);
    // By the same rule, no digits leave just FF, which is 0x000000FF: blue with alpha 0. An empty
    // colour is accepted, unlike a missing or null one.
    QTest::newRow("empty") << ""
                           << "" << QColor::fromRgba(0x000000FF);
}

void TestRegistros::colours()
{
    QFETCH(QString, colre);
    QFETCH(QString, kept);
    QFETCH(QColor, drawn);
    // The same colour goes into both fields, so one row checks that both follow the same rule.
    const RegistrosResult result =
        parseRegistros(okReply(text({record("Ana", {{"colre", colre}, {"coldif", colre}})})));
    QCOMPARE(kindOf(result), Kind::Records);
    // The size is checked first because constFirst() must not be called on an empty list.
    QCOMPARE(recordsOf(result).size(), 1);
    const Registro record = recordsOf(result).constFirst();
    QCOMPARE(record.colre, kept);
    QCOMPARE(record.coldif, kept);
    QCOMPARE(record.registroColor(), drawn);
    QCOMPARE(record.diferenciaColor(), drawn);
}

void TestRegistros::fromJson()
{
    const auto built = Registro::fromJson(record("Ana", {{"colre", "#112233"}}));
    // The optional is checked before it is read; QVERIFY leaves the test on failure, so the lines
    // below do not touch an empty one.
    QVERIFY(built);
    QCOMPARE(built->nombre, QString("Ana"));
    QCOMPARE(built->colre, QString("112233"));
    QCOMPARE(built->registroColor(), QColor::fromRgba(0xFF112233));
    QVERIFY(!Registro::fromJson(record("Ana", {{"fecha", 20240307}})));
    // An empty object fails because it has no colours; the other missing texts would be allowed.
    QVERIFY(!Registro::fromJson(QJsonObject{}));
}

void TestRegistros::request()
{
    ScriptedServer server;
    QVERIFY(server.listen());
    server.on("registros.php",
              Behaviour::reply(text({record("Ana")}).toUtf8(), "application/json; charset=utf-8"));
    vt::ServiceClient client(server.baseUrl(), std::chrono::seconds(90));
    QList<RegistrosResult> results;
    QObject context;
    // "+", "&" and the spaces have a meaning in form encoding. They must be encoded so that the
    // server gets back exactly these texts, the spaces around "a&b" included.
    vt::service::registros(client, {"acct 1+2", "2024-03-07", " a&b "}, &context,
                  [&results](const RegistrosResult& result) { results << result; });
    QTRY_COMPARE(results.size(), 1);
    QCOMPARE(kindOf(results.first()), Kind::Records);
    QCOMPARE(recordsOf(results.first()), QList<Registro>{registro("Ana")});
    const auto sent = server.requestsFor("registros.php");
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.first().method, QByteArray("POST"));
    QCOMPARE(sent.first().path, QString("/velmorateam/php/registros.php"));
    // Compares the fields as a list, so their order counts as well as their values.
    QCOMPARE(sent.first().form,
             (QList<QPair<QString, QString>>{
                 {"usuario", "acct 1+2"}, {"fecha", "2024-03-07"}, {"passtrabus", " a&b "}}));

    // An empty worker password is an empty field; a Latin-1 reply without a charset.
    server.on("registros.php", Behaviour::reply(text({record("Peñón")}).toLatin1(), "text/html"));
    // The "ñ" is a single byte in this reply and no charset is named, so the name comes out right
    // only if the client falls back to Latin-1 for such text.
    vt::service::registros(client, {"acct", "2024-03-08", ""}, &context,
                  [&results](const RegistrosResult& result) { results << result; });
    // The results of both requests gather in one list, so the second reply makes it two and is
    // found with last().
    QTRY_COMPARE(results.size(), 2);
    QCOMPARE(server.lastRequest().field("passtrabus"), QString());
    // The comparison above cannot tell an empty field from a missing one. The list of names shows
    // that "passtrabus" was really sent.
    QCOMPARE(server.lastRequest().fieldNames(), (QStringList{"usuario", "fecha", "passtrabus"}));
    // value(0) gives an empty record when the list is empty, so a parsing failure shows as a
    // failed comparison and not as a crash.
    QCOMPARE(recordsOf(results.last()).value(0).nombre, QString("Peñón"));
}

void TestRegistros::noTimeLimit()
{
    // The client's time-out is short; this request ignores it.
    ScriptedServer server;
    QVERIFY(server.listen());
    Behaviour slow = Behaviour::reply("null");
    // 600 ms is well past the client's limit of 100 ms. With the limit in force the result would
    // be Failed instead of NoRecords.
    slow.delayMs = 600;
    server.on("registros.php", slow);
    vt::ServiceClient client(server.baseUrl(), std::chrono::milliseconds(100));
    QList<RegistrosResult> results;
    QObject context;
    vt::service::registros(client, {"acct", "2024-03-07", "1"}, &context,
                  [&results](const RegistrosResult& result) { results << result; });
    QTRY_COMPARE_WITH_TIMEOUT(results.size(), 1, 10000);
    QCOMPARE(kindOf(results.first()), Kind::NoRecords);
}

void TestRegistros::lateReplyDropped()
{
    ScriptedServer server;
    QVERIFY(server.listen());
    Behaviour slow = Behaviour::reply("null");
    // The delay leaves time to destroy the context between the arrival of the request and its
    // reply.
    slow.delayMs = 200;
    server.on("registros.php", slow);
    vt::ServiceClient client(server.baseUrl(), std::chrono::seconds(90));
    int calls = 0;
    // Held by pointer so that it can be destroyed while the request is still under way, as happens
    // when a window closes early.
    auto context = std::make_unique<QObject>();
    vt::service::registros(client, {"acct", "2024-03-07", "1"}, context.get(),
                  [&calls](const RegistrosResult&) { ++calls; });
    // Waits until the server has the request. Destroying the context sooner would test a request
    // that might not have been sent yet.
    QTRY_COMPARE(server.requests().size(), 1);
    context.reset();
    // The spy has to exist before the reply ends, because it sees only signals sent after its
    // creation; the 200 ms delay leaves room for that.
    QSignalSpy finished(client.network(), &QNetworkAccessManager::finished);
    QVERIFY(finished.wait(10000));
    // Anything the client queued for delivery has run by now.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    // The exchange has finished, yet the callback must not have run, since the object it was tied
    // to is gone.
    QCOMPARE(calls, 0);
}

QTEST_MAIN(TestRegistros)
#include "tst_registros.moc"
