// The replies of each script as the screens get them: one table per parse function.
#include "service/avisero.h"
#include "service/confirmar_trabajador.h"
#include "service/ingresar.h"
#include "service/salir.h"
#include "service/subir_media.h"

#include <QtTest>

#include <type_traits>

using vt::ServiceReply;
using namespace vt::service;

// QTest::addColumn and QFETCH carry these types through Qt's meta-type system. The macro
// specialises a template of the global namespace, so these lines stay outside any namespace and
// spell their types in full.
Q_DECLARE_METATYPE(vt::ServiceReply)
Q_DECLARE_METATYPE(vt::service::BranchEntry)
Q_DECLARE_METATYPE(vt::service::IngresarResult)
Q_DECLARE_METATYPE(vt::service::SalirResult)
Q_DECLARE_METATYPE(vt::service::ConfirmarTrabajadorResult)
Q_DECLARE_METATYPE(vt::service::SubirMediaResult)
Q_DECLARE_METATYPE(vt::service::AviseroResult)

namespace {

// error stays at its default here. Text alone decides between success and refusal, so even ok("")
// stands for an exchange that worked.
ServiceReply ok(const QString& text)
{
    ServiceReply reply;
    reply.status = ServiceReply::Status::Ok;
    reply.text = text;
    return reply;
}

// Its error is the same constant that timeOutFailure() expects both as text and as description, so
// the two helpers have to change together.
ServiceReply timedOut()
{
    ServiceReply reply;
    reply.status = ServiceReply::Status::TimedOut;
    reply.error = vt::kConnectionTimeout;
    return reply;
}

// The default error equals the default of exchangeFailed(); a row that calls both without
// arguments relies on the two strings matching.
ServiceReply failed(const QString& error = QStringLiteral("Connection refused"))
{
    ServiceReply reply;
    reply.status = ServiceReply::Status::Failed;
    reply.error = error;
    return reply;
}

// The members in order are the shown text, the time-out flag, the description and the received
// reply. std::nullopt says that no reply text came, which differs from an empty reply.
Failure timeOutFailure()
{
    return Failure{vt::kConnectionTimeout, true, vt::kConnectionTimeout, std::nullopt};
}

// The shown text is the general connection message, while the particular error goes into the
// description.
Failure exchangeFailed(const QString& error = QStringLiteral("Connection refused"))
{
    return Failure{vt::kHttpConnectionError, false, error, std::nullopt};
}

// For a reply that arrived but could not be parsed. The reply is kept in received, and its
// presence is what avisero() uses to tell these failures from those of the exchange itself.
Failure unusable(const QString& reply, const QString& description)
{
    return Failure{vt::kHttpConnectionError, false, description, reply};
}

// Complete means that all three parts were there, not that they hold text: the id may be empty, as
// in "Ninguna**1**".
BranchEntry entry(const QString& text, const QString& name, const QString& type, const QString& id)
{
    return BranchEntry{text, name, type, id, true};
}

// With fewer than three parts the name is still taken, but a second part is not: "Solo**2" leaves
// the clock type empty instead of "2".
BranchEntry incomplete(const QString& text, const QString& name)
{
    return BranchEntry{text, name, {}, {}, false};
}

// Readable results for failure messages.
QString describe(const Refusal& r)
{
    return QStringLiteral("Refusal(%1)").arg(r.message);
}
QString describe(const Failure& f)
{
    return QStringLiteral("Failure(text=%1, timedOut=%2, description=%3, received=%4)")
        .arg(f.text)
        .arg(f.timedOut)
        .arg(f.description, f.received.value_or(QStringLiteral("<none>")));
}
// The raw text comes first, then the parts cut from it, and complete at the end as 1 or 0.
QString describe(const BranchEntry& e)
{
    return QStringLiteral("[%1|%2|%3|%4|%5]")
        .arg(e.text, e.name, e.clockType, e.id)
        .arg(e.complete);
}
// The order follows the fields of the sign-in reply, with the branches last, so a printed account
// can be laid beside the reply it came from.
QString describe(const Account& a)
{
    QStringList branches;
    for (const BranchEntry& e : a.branches)
        branches << describe(e);
    return QStringList{a.usuario,   a.cfondo,    a.cboton,
                       a.ctxtboton, a.ciconos,   a.imglogin,
                       a.imglogo,   a.clockType, branches.join(QLatin1Char(','))}
        .join(QLatin1String(" ## "));
}
QString describe(const SignedOut&)
{
    return QStringLiteral("SignedOut");
}
QString describe(const WorkerAccepted& w)
{
    return QStringLiteral("WorkerAccepted(%1, %2)").arg(w.name, w.reply);
}
QString describe(const RecordStored&)
{
    return QStringLiteral("RecordStored");
}
QString describe(const Notice& n)
{
    return QStringLiteral("Notice(show=%1, respuesta=%2, titulo=%3, coltit=%4, fondotit=%5, "
                          "mensaje=%6)")
        .arg(n.show)
        .arg(n.respuesta, n.titulo, n.coltit, n.fondotit, n.mensaje);
}
// std::visit picks the overload for the alternative the result holds. The overloads live in an
// unnamed namespace that argument-dependent lookup does not search for these types, so a
// describe() for a new alternative has to stand above this template.
template <typename... T> QString describe(const std::variant<T...>& result)
{
    return std::visit([](const auto& alternative) { return describe(alternative); }, result);
}

template <typename T> bool same(const T& actual, const T& expected, QByteArray* message)
{
    *message = (describe(actual) + QLatin1String("\n   expected ") + describe(expected)).toUtf8();
    // The verdict comes from the type's own operator==. The text is for the reader, and two values
    // that print alike can still fail here.
    return actual == expected;
}

// Checks the current row of a parse table: `reply` parses to `expected` (after `adjust`).
template <typename Result>
void checkParse(Result (*parse)(const ServiceReply&),
                std::function<void(std::type_identity_t<Result>&)> adjust = nullptr)
{
    // QFETCH finds a column by the variable's name, so each table used with checkParse() must call
    // its columns "reply" and "expected" and give them exactly these types.
    QFETCH(ServiceReply, reply);
    QFETCH(Result, expected);
    // expected is a local copy of the row's value, so the change does not reach the table. The
    // default nullptr makes an empty std::function, which tests false.
    if (adjust)
        adjust(expected);
    // same() fills the message while QVERIFY2 evaluates its condition, before the message is read.
    // On failure QVERIFY2 returns from checkParse() alone, so code placed after the call in a test
    // slot would still run.
    QByteArray message;
    QVERIFY2(same(parse(reply), expected, &message), message.constData());
}

// A success reply of ingresar.php with the given clock type and branch list.
QString signIn(const QString& clockType, const QString& branchList)
{
    // Ten fields in all: eight fixed ones counting the leading "1", then the clock type and the
    // branch list. An empty branch list still leaves a tenth field, because the "##" before it is
    // written.
    return QStringLiteral("1##empresa1##0xff112233##0xff445566##0xff778899##0xffaabbcc##"
                          "login.png##logo.png##") +
           clockType + QStringLiteral("##") + branchList;
}

// Repeats the fixed values of signIn() without the leading "1"; a value changed in one has to
// change in the other.
Account account(const QString& clockType, QList<BranchEntry> branches)
{
    return Account{"empresa1",  "0xff112233", "0xff445566", "0xff778899",       "0xffaabbcc",
                   "login.png", "logo.png",   clockType,    std::move(branches)};
}

} // namespace

// Qt Test runs the private slots in order of declaration and pairs a slot with its table by name:
// salir_data() fills the rows that salir() is then called for, once per row.
class TestServiceParse : public QObject {
    Q_OBJECT

private slots:
    void branchEntry_data();
    void branchEntry();
    void ingresar_data();
    void ingresar();
    void salir_data();
    void salir();
    void confirmarTrabajador_data();
    void confirmarTrabajador();
    void subirMedia_data();
    void subirMedia();
    void positionText_data();
    void positionText();
    void avisero_data();
    void avisero();
};

// Pieces are cut at "**". Three or more parts make a complete entry, fewer an incomplete one, and
// the text keeps the whole piece either way.
void TestServiceParse::branchEntry_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<BranchEntry>("expected");
    QTest::newRow("three parts") << "Norte**3**N1" << entry("Norte**3**N1", "Norte", "3", "N1");
    // The closing "**" yields a third, empty part, which is enough for a complete entry.
    QTest::newRow("no branch id") << "Ninguna**1**" << entry("Ninguna**1**", "Ninguna", "1", "");
    // The fourth part is dropped from the members but stays in the text.
    QTest::newRow("more than three parts")
        << "Sur**2**S1**extra" << entry("Sur**2**S1**extra", "Sur", "2", "S1");
    QTest::newRow("two parts") << "Solo**2" << incomplete("Solo**2", "Solo");
    QTest::newRow("no separator") << "Centro" << incomplete("Centro", "Centro");
    QTest::newRow("empty piece") << "" << incomplete("", "");
    QTest::newRow("empty name") << "**1**x" << entry("**1**x", "", "1", "x");
    QTest::newRow("single asterisk") << "A*1*B" << incomplete("A*1*B", "A*1*B");
}

// parseBranchEntry() takes a plain string and not a ServiceReply, so this slot fetches its own
// columns instead of going through checkParse().
void TestServiceParse::branchEntry()
{
    QFETCH(QString, text);
    QFETCH(BranchEntry, expected);
    QByteArray message;
    QVERIFY2(same(parseBranchEntry(text), expected, &message), message.constData());
}

// The first field decides: exactly "1" asks for at least ten fields, and anything else is a
// refusal that carries that first field alone.
void TestServiceParse::ingresar_data()
{
    QTest::addColumn<ServiceReply>("reply");
    QTest::addColumn<IngresarResult>("expected");

    // An empty branch list gives no entries at all, whereas "---" below gives two empty ones.
    QTest::newRow("no branches") << ok(signIn("2", "")) << IngresarResult(account("2", {}));
    // The separator at the end leaves an empty last piece, which stays in the list as an
    // incomplete entry: two branches, three entries.
    QTest::newRow("two branches, final separator")
        << ok(signIn("1", "Norte**3**N1---Sur**4**S1---"))
        << IngresarResult(
               account("1", {entry("Norte**3**N1", "Norte", "3", "N1"),
                             entry("Sur**4**S1", "Sur", "4", "S1"), incomplete("", "")}));
    QTest::newRow("no final separator")
        << ok(signIn("1", "Norte**3**N1---Sur**4**S1"))
        << IngresarResult(account("1", {entry("Norte**3**N1", "Norte", "3", "N1"),
                                        entry("Sur**4**S1", "Sur", "4", "S1")}));
    QTest::newRow("entry of two parts")
        << ok(signIn("1", "Solo**2---"))
        << IngresarResult(account("1", {incomplete("Solo**2", "Solo"), incomplete("", "")}));
    QTest::newRow("separator alone")
        << ok(signIn("1", "---"))
        << IngresarResult(account("1", {incomplete("", ""), incomplete("", "")}));
    // signIn() ends in an empty tenth field, so the addition makes twelve fields; the last two are
    // ignored.
    QTest::newRow("fields after the tenth")
        << ok(signIn("3", "") + "##sobra##mas") << IngresarResult(account("3", {}));
    // The clock type is passed on as text and not checked against known values.
    QTest::newRow("unknown clock type") << ok(signIn("9", "")) << IngresarResult(account("9", {}));
    // "1" and nine separators make ten fields, the least a success may have; all nine after the
    // "1" are empty and still accepted.
    QTest::newRow("ten empty fields")
        << ok("1" + QStringLiteral("##").repeated(9))
        << IngresarResult(Account{"", "", "", "", "", "", "", "", {}});
    QTest::newRow("message") << ok("Contraseña incorrecta")
                             << IngresarResult(Refusal{"Contraseña incorrecta"});
    // The message ends at the first "##", so "Empresa bloqueada" is lost.
    // parseConfirmarTrabajador() keeps the whole reply in the same case.
    QTest::newRow("message with fields")
        << ok("0##Empresa bloqueada##x") << IngresarResult(Refusal{"0"});
    QTest::newRow("empty reply") << ok("") << IngresarResult(Refusal{""});
    // The comparison with "1" is exact: a trailing space is not trimmed and turns the reply into a
    // refusal.
    QTest::newRow("1 followed by a space") << ok("1 ##a") << IngresarResult(Refusal{"1 "});
    QTest::newRow("1 without ##") << ok("1")
                                  << IngresarResult(unusable(
                                         "1", "a success reply with 1 fields instead of 10"));
    QTest::newRow("nine fields") << ok("1##a##b##c##d##e##f##g##2")
                                 << IngresarResult(
                                        unusable("1##a##b##c##d##e##f##g##2",
                                                 "a success reply with 9 fields instead of 10"));
    QTest::newRow("time-out") << timedOut() << IngresarResult(timeOutFailure());
    QTest::newRow("failed exchange") << failed() << IngresarResult(exchangeFailed());
}

void TestServiceParse::ingresar()
{
    checkParse(&parseIngresar);
}

// Signing out succeeds when the whole reply is exactly "1". Further fields or a line break make it
// a refusal, with the text kept unaltered.
void TestServiceParse::salir_data()
{
    QTest::addColumn<ServiceReply>("reply");
    QTest::addColumn<SalirResult>("expected");
    QTest::newRow("1") << ok("1") << SalirResult(SignedOut{});
    QTest::newRow("1 with fields") << ok("1##Adios") << SalirResult(Refusal{"1##Adios"});
    QTest::newRow("1 and a line break") << ok("1\n") << SalirResult(Refusal{"1\n"});
    QTest::newRow("message") << ok("Contraseña incorrecta")
                             << SalirResult(Refusal{"Contraseña incorrecta"});
    QTest::newRow("empty reply") << ok("") << SalirResult(Refusal{""});
    QTest::newRow("time-out") << timedOut() << SalirResult(timeOutFailure());
    QTest::newRow("failed exchange") << failed() << SalirResult(exchangeFailed());
}

void TestServiceParse::salir()
{
    checkParse(&parseSalir);
}

// Success needs a first field of "1" and a second field, the name. The whole reply travels along
// in WorkerAccepted, and a refusal keeps the whole reply too.
void TestServiceParse::confirmarTrabajador_data()
{
    QTest::addColumn<ServiceReply>("reply");
    QTest::addColumn<ConfirmarTrabajadorResult>("expected");
    using R = ConfirmarTrabajadorResult;
    QTest::newRow("accepted") << ok("1##Ana Peñón")
                              << R(WorkerAccepted{"Ana Peñón", "1##Ana Peñón"});
    QTest::newRow("accepted, further fields")
        << ok("1##Ana##7##x") << R(WorkerAccepted{"Ana", "1##Ana##7##x"});
    // "1##" splits into "1" and an empty name and is accepted; "1" alone has no second field and
    // is a failure.
    QTest::newRow("accepted, empty name") << ok("1##") << R(WorkerAccepted{"", "1##"});
    QTest::newRow("1 without ##") << ok("1")
                                  << R(unusable("1", "a success reply without the worker's name"));
    QTest::newRow("refusal with fields") << ok("0##No existe##x") << R(Refusal{"0##No existe##x"});
    QTest::newRow("message") << ok("El trabajador no existe")
                             << R(Refusal{"El trabajador no existe"});
    QTest::newRow("empty reply") << ok("") << R(Refusal{""});
    QTest::newRow("null") << ok("null\n") << R(Refusal{"null\n"});
    QTest::newRow("time-out") << timedOut() << R(timeOutFailure());
    QTest::newRow("failed exchange") << failed() << R(exchangeFailed());
}

void TestServiceParse::confirmarTrabajador()
{
    checkParse(&parseConfirmarTrabajador);
}

// As with signing out, the whole reply must be "1"; even "1##" counts as a refusal.
void TestServiceParse::subirMedia_data()
{
    QTest::addColumn<ServiceReply>("reply");
    QTest::addColumn<SubirMediaResult>("expected");
    using R = SubirMediaResult;
    QTest::newRow("1") << ok("1") << R(RecordStored{});
    QTest::newRow("1 with fields") << ok("1##") << R(Refusal{"1##"});
    QTest::newRow("message") << ok("Ya registraste tu Entrada")
                             << R(Refusal{"Ya registraste tu Entrada"});
    QTest::newRow("empty reply") << ok("") << R(Refusal{""});
    QTest::newRow("time-out") << timedOut() << R(timeOutFailure());
    QTest::newRow("failed exchange")
        << failed("Error transferring - server replied: Internal Server Error")
        << R(exchangeFailed("Error transferring - server replied: Internal Server Error"));
}

void TestServiceParse::subirMedia()
{
    checkParse(&parseSubirMedia);
}

// Whole numbers get ".0". Fractions are written out down to one millionth; below that comes an
// exponent without padding, "1e-7" and not "1e-07". Large values stay free of exponents, as 1e21
// shows.
void TestServiceParse::positionText_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("whole") << 20.0 << "20.0";
    QTest::newRow("negative whole") << -99.0 << "-99.0";
    QTest::newRow("zero") << 0.0 << "0.0";
    QTest::newRow("longitude") << -58.3816 << "-58.3816";
    QTest::newRow("latitude") << -34.6037 << "-34.6037";
    QTest::newRow("long fraction") << 19.432607944234 << "19.432607944234";
    QTest::newRow("shortest round trip") << 0.1 + 0.2 << "0.30000000000000004";
    QTest::newRow("one millionth") << 1e-6 << "0.000001";
    QTest::newRow("just above a millionth") << 1.5e-6 << "0.0000015";
    QTest::newRow("ten millionth") << 1e-7 << "1e-7";
    QTest::newRow("tiny fraction") << 1.5e-7 << "1.5e-7";
    QTest::newRow("tiny negative") << -2.5e-8 << "-2.5e-8";
    QTest::newRow("very tiny") << 1e-300 << "1e-300";
    QTest::newRow("large") << 1e21 << "1000000000000000000000.0";
    QTest::newRow("half") << 0.5 << "0.5";
    QTest::newRow("180") << 180.0 << "180.0";
}

void TestServiceParse::positionText()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(vt::positionText(value), text);
    QCOMPARE(text.toDouble(), value); // reads back as the same value
}

// A notice is shown when respuesta is the JSON string "1". The other members are filled in only
// then, and whatever is not a JSON object ends as a failure that keeps the reply.
void TestServiceParse::avisero_data()
{
    QTest::addColumn<ServiceReply>("reply");
    QTest::addColumn<AviseroResult>("expected");
    using R = AviseroResult;
    const QString invalid = QStringLiteral("Respuesta no válida del servidor: ");

    QTest::newRow("notice")
        << ok(R"({"respuesta":"1","titulo":"Aviso","coltit":"#02335e","fondotit":"e6e6e6",)"
              R"("mensaje":"<p>Hola <b>equipo</b></p>"})")
        << R(Notice{true, "1", "Aviso", "#02335e", "e6e6e6", "<p>Hola <b>equipo</b></p>"});
    // titulo is in the reply, yet the expected notice leaves it empty because nothing is to be
    // shown.
    QTest::newRow("no notice") << ok(R"({"respuesta":"0","titulo":"Aviso"})")
                               << R(Notice{false, "0", "", "", "", ""});
    // The number 1 becomes the text "1" in respuesta but does not show the notice: the JSON type
    // counts, not just the printed value.
    QTest::newRow("number 1") << ok(R"({"respuesta":1,"titulo":"Aviso"})")
                              << R(Notice{false, "1", "", "", "", ""});
    QTest::newRow("true") << ok(R"({"respuesta":true})")
                          << R(Notice{false, "true", "", "", "", ""});
    QTest::newRow("null respuesta")
        << ok(R"({"respuesta":null})") << R(Notice{false, "", "", "", "", ""});
    QTest::newRow("no respuesta") << ok("{}") << R(Notice{false, "", "", "", "", ""});
    QTest::newRow("members missing")
        << ok(R"({"respuesta":"1"})") << R(Notice{true, "1", "", "", "", ""});
    // Members of another type than string turn into empty texts; they do not make the notice fail.
    QTest::newRow("a number where a text belongs")
        << ok(R"({"respuesta":"1","titulo":5,"coltit":null,"fondotit":["x"],"mensaje":{}})")
        << R(Notice{true, "1", "", "", "", ""});
    QTest::newRow("null") << ok("null\n") << R(unusable("null\n", invalid + "illegal value"));
    QTest::newRow("not JSON") << ok("Aviso") << R(unusable("Aviso", invalid + "illegal value"));
    QTest::newRow("empty reply") << ok("") << R(unusable("", invalid + "illegal value"));
    QTest::newRow("cut short") << ok(R"({"respuesta":"1")")
                               << R(unusable(R"({"respuesta":"1")",
                                             invalid + "unterminated string"));
    QTest::newRow("array") << ok(R"([{"respuesta":"1"}])")
                           << R(unusable(R"([{"respuesta":"1"}])", invalid + "no es un objeto"));
    QTest::newRow("time-out") << timedOut() << R(timeOutFailure());
    // Written out in full because the shown text is the error itself here, where exchangeFailed()
    // would expect the general connection message.
    QTest::newRow("failed exchange")
        << failed() << R(Failure{"Connection refused", false, "Connection refused", std::nullopt});
}

void TestServiceParse::avisero()
{
    // A reply the notice board cannot use shows what was wrong with it.
    checkParse(&parseAvisero, [](AviseroResult& expected) {
        // unusable() puts the general connection message into the text, so the description
        // replaces it. Time-outs and failed exchanges have no received reply and keep their text;
        // for a Notice, get_if gives a null pointer.
        if (auto* failure = std::get_if<Failure>(&expected); failure && failure->received)
            failure->text = failure->description;
    });
}

// The generated main() sets up a QCoreApplication, without a GUI. The moc output is included below
// because the class with Q_OBJECT is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestServiceParse)
#include "tst_serviceparse.moc"
