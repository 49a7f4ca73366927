// Each typed call as the service receives it: the script, its fields in order, and the way the
// reply comes back.
#include "service/avisero.h"
#include "service/confirmar_trabajador.h"
#include "service/ingresar.h"
#include "service/salir.h"
#include "service/subir_media.h"
#include "support/scriptedserver.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <QtTest>

using namespace std::chrono_literals;
using vt::FormFields;
using vt::ServiceClient;
using vt::testing::Behaviour;
using vt::testing::ReceivedRequest;
using vt::testing::ScriptedServer;
using namespace vt::service;

namespace {

// Values that a careless encoder would change on the way.
const QString kPassword = QStringLiteral("a+b &c=d ñ");

// Runs one call and gives back its result once it has arrived.
template <typename Result, typename Input>
std::optional<Result> call(void (*send)(ServiceClient&, const Input&, QObject*,
                                        std::function<void(const Result&)>),
                           ServiceClient& client, const Input& input)
{
    // The callback writes into a local of this function, so it must not run once the function has
    // returned. The context it is tied to is a local as well and goes away at the same return,
    // also when the wait below gives up.
    QObject context;
    std::optional<Result> result;
    send(client, input, &context, [&result](const Result& r) { result = r; });
    // The wait runs the event loop, without which no reply could be delivered, and ends as soon as
    // the result is set. An empty optional means that no callback came within ten seconds; a
    // failed request that was reported is still a result.
    if (!QTest::qWaitFor([&result] { return result.has_value(); }, 10000))
        return std::nullopt;
    return result;
}

// What a typed result holds, for the rows: the outcome's kind and its telling values.
QString described(const IngresarResult& result)
{
    // The clock type is the ninth field of the reply: "1##e##a##b##c##d##i##l##4##" gives
    // "account, clock type 4".
    const auto* account = std::get_if<Account>(&result);
    return account ? QStringLiteral("account, clock type ") + account->clockType
                   : QStringLiteral("no account");
}

// typedCall() finds these overloads by ordinary lookup at the point where the template is written,
// since the outcomes' own namespaces don't include this unnamed one. An overload for a further
// result type therefore has to stand above typedCall().
QString described(const SalirResult& result)
{
    const auto* refusal = std::get_if<Refusal>(&result);
    return refusal ? QStringLiteral("refusal: ") + refusal->message : QStringLiteral("no refusal");
}

// The fallback text covers every other outcome, failures included, so a row can only tell an
// accepted worker from the rest.
QString described(const ConfirmarTrabajadorResult& result)
{
    const auto* accepted = std::get_if<WorkerAccepted>(&result);
    return accepted ? QStringLiteral("worker ") + accepted->name : QStringLiteral("no worker");
}

QString described(const AviseroResult& result)
{
    const auto* notice = std::get_if<Notice>(&result);
    if (!notice)
        return QStringLiteral("no notice");
    // The three values go in with one arg() call, which replaces the markers in a single pass;
    // with chained calls a "%2" inside the title would be taken for a marker. A hidden notice
    // reads "notice not shown: T, m".
    return QStringLiteral("notice%1: %2, %3")
        .arg(notice->show ? QString() : QStringLiteral(" not shown"), notice->titulo,
             notice->mensaje);
}

QString described(const SubirMediaResult& result)
{
    return std::holds_alternative<RecordStored>(result) ? QStringLiteral("stored")
                                                        : QStringLiteral("not stored");
}

// One typed call against the client, and what came of it, in words a row can compare.
using Call = std::function<QString(ServiceClient&)>;

// Wraps a call of any result and input type as a plain Call, so that one column can hold them all.
// Input is deduced from the function and from the value, and the two must agree; that is why the
// rows name the input type in full.
template <typename Result, typename Input>
Call typedCall(void (*send)(ServiceClient&, const Input&, QObject*,
                            std::function<void(const Result&)>),
               Input input)
{
    // The input is captured by copy because the row is built in the data function and the call
    // runs later, when the original is gone.
    return [send, input](ServiceClient& client) {
        const std::optional<Result> result = call(send, client, input);
        return result ? described(*result) : QStringLiteral("no result");
    };
}

} // namespace

// The macro specialises a Qt template and so has to stand at global scope, after the unnamed
// namespace is closed. It makes Call known to the meta-type system, through which test data is
// stored and fetched.
Q_DECLARE_METATYPE(Call)

class TestServiceCalls : public QObject {
    Q_OBJECT

private slots:
    // Qt Test finds these slots by name: initTestCase() runs once before the rest, init() before
    // each test function and again for each of its rows, and a slot ending in _data fills the
    // table for its namesake.
    void initTestCase();
    void init();
    void formCalls_data();
    void formCalls();
    void subirMediaWithPhoto();
    void subirMediaTimeLimit_data();
    void subirMediaTimeLimit();
    void ownConnectionIsNotShared();

private:
    ReceivedRequest onlyRequest(const QString& script);

    ScriptedServer server_;
    QNetworkAccessManager network_;
    // Declared after network_, whose address it is given, so that it is destroyed first.
    std::unique_ptr<ServiceClient> client_;
    QTemporaryDir dir_;
};

// A failure here makes Qt Test skip the test functions, so they can use the server's address and
// the directory without checking them again.
void TestServiceCalls::initTestCase()
{
    QVERIFY(server_.listen());
    QVERIFY(dir_.isValid());
}

// Requests are counted per row, so those of the row before have to go first. The client is new
// each time, while the network manager, and with it any open connection, carries over.
void TestServiceCalls::init()
{
    server_.clearRequests();
    client_ = std::make_unique<ServiceClient>(&network_, server_.baseUrl(), 10s);
}

// Gives back the request only if it is the single one received and is a form POST to the given
// script. Otherwise the result is a default request, which fails the caller's comparison because
// every row expects fields. QVERIFY can't be used here, as it leaves the function without a value.
ReceivedRequest TestServiceCalls::onlyRequest(const QString& script)
{
    if (server_.requests().size() != 1)
        return {};
    const ReceivedRequest request = server_.requests().at(0);
    if (request.path != QStringLiteral("/velmorateam/php/") + script || request.method != "POST" ||
        !request.header("Content-Type").startsWith("application/x-www-form-urlencoded"))
        return {};
    return request;
}

void TestServiceCalls::formCalls_data()
{
    // The values of each row must follow the order and types of these columns. Qt Test stores a
    // plain string literal as a QString, so literals fit the text columns.
    QTest::addColumn<QString>("script");
    QTest::addColumn<Behaviour>("reply");
    QTest::addColumn<Call>("call");
    QTest::addColumn<QString>("outcome");   // what the call made of the reply
    QTest::addColumn<FormFields>("fields"); // as they arrived, in order

    // Sent unescaped, the password "a+b &c=d ñ" would arrive as two fields: "a b " under pass, and
    // a stray c holding "d ñ".
    QTest::newRow("ingresar") << "ingresar.php" << Behaviour::reply("1##e##a##b##c##d##i##l##4##")
                              << typedCall(&ingresar, IngresarInput{kPassword, "Empresa 7"})
                              << "account, clock type 4"
                              << FormFields{{"pass", kPassword}, {"idemp", "Empresa 7"}};
    // The whole reply text becomes the refusal's message, and its ñ also checks that the reply is
    // decoded properly.
    QTest::newRow("salir") << "salir.php"
                           << Behaviour::reply("Contraseña incorrecta", "text/html; charset=utf-8")
                           << typedCall(&salir, SalirInput{"empresa1", kPassword})
                           << "refusal: Contraseña incorrecta"
                           << FormFields{{"usuario", "empresa1"}, {"pass", kPassword}};
    QTest::newRow("confirmar_trabajador")
        << "confirmar_trabajador.php" << Behaviour::reply("1##Ana")
        << typedCall(&confirmar_trabajador,
                     ConfirmarTrabajadorInput{kPassword, "empresa1", "S-3", "2"})
        << "worker Ana"
        << FormFields{{"trabajador", kPassword},
                      {"empresa", "empresa1"},
                      {"sucursal", "S-3"},
                      {"configuracion", "2"}};
    // The markup in mensaje is expected to come through untouched.
    QTest::newRow("avisero")
        << "avisero.php"
        << Behaviour::reply(R"({"respuesta":"1","titulo":"T","mensaje":"<p>m</p>"})",
                            "application/json")
        << typedCall(&avisero, AviseroInput{"empresa1", kPassword, "2"}) << "notice: T, <p>m</p>"
        << FormFields{{"usuario", "empresa1"}, {"passtra", kPassword}, {"es", "2"}};
    // The password is the fifth input but travels as value6, since value5 is sent empty. A whole
    // number keeps its decimal: 20.0 goes out as "20.0", not "20".
    QTest::newRow("subir_media without a photo")
        << "subir_media.php" << Behaviour::reply("1")
        << typedCall(&subir_media, SubirMediaInput{"empresa1", 20.0, -58.3816, "2", kPassword,
                                                   "S-3", "2", std::nullopt})
        << "stored"
        << FormFields{{"value1", "empresa1"}, {"value2", "20.0"}, {"value3", "-58.3816"},
                      {"value4", "2"},        {"value5", ""},     {"value6", kPassword},
                      {"value7", "S-3"},      {"value8", "2"}};
    // Without a position both are sent empty, never left out.
    QTest::newRow("subir_media without a position")
        << "subir_media.php" << Behaviour::reply("1")
        << typedCall(&subir_media, SubirMediaInput{"empresa1", std::nullopt, std::nullopt, "1",
                                                   kPassword, "S-3", "2", std::nullopt})
        << "stored" << FormFields{{"value1", "empresa1"}, {"value2", ""}, {"value3", ""},
                                  {"value4", "1"},        {"value5", ""}, {"value6", kPassword},
                                  {"value7", "S-3"},      {"value8", "2"}};
}

// Each form call as the service receives it (one POST, its fields in order) and what the call
// makes of the reply.
void TestServiceCalls::formCalls()
{
    QFETCH(QString, script);
    QFETCH(Behaviour, reply);
    // This local hides the call() template above, so call(*client_) below runs the row's own call.
    QFETCH(Call, call);
    QFETCH(QString, outcome);
    QFETCH(FormFields, fields);
    server_.on(script, reply);
    QCOMPARE(call(*client_), outcome);
    QCOMPARE(onlyRequest(script).form, fields);
}

void TestServiceCalls::subirMediaWithPhoto()
{
    const QString path = dir_.filePath(QStringLiteral("captura.png"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The length is 8 + 10 + 2 = 20 bytes. They include one that is not valid UTF-8, line breaks
    // and a line that looks like a multipart boundary, so any text conversion or careless
    // splitting on the way would show.
    const QByteArray bytes("\x89PNG\r\n\x1a\n--boundary\r\n", 20);
    QVERIFY(file.write(bytes) == bytes.size());
    // Closing flushes the buffered bytes, which must be on disk before the upload reads the file
    // by its path.
    file.close();

    server_.on("subir_media.php", Behaviour::reply("1", "application/json"));
    const auto result = call(
        &subir_media, *client_,
        SubirMediaInput{"empresa1", std::nullopt, std::nullopt, "1", kPassword, "", "3", path});
    QVERIFY(result);
    QVERIFY(std::holds_alternative<RecordStored>(*result));
    QCOMPARE(server_.requests().size(), 1);
    const ReceivedRequest request = server_.lastRequest();
    QCOMPARE(request.path, QStringLiteral("/velmorateam/php/subir_media.php"));
    QVERIFY(request.header("Content-Type").startsWith("multipart/form-data"));
    QCOMPARE(request.partNames(),
             (QList<QByteArray>{"value1", "value2", "value3", "value4", "value5", "value6",
                                "value7", "value8", "file"}));
    // The names checked above prove that there are nine parts, so at(i) stays in range. The ninth,
    // the file, is compared as raw bytes below.
    const QStringList values{"empresa1", "", "", "1", "", kPassword, "", "3"};
    for (int i = 0; i < values.size(); ++i)
        QCOMPARE(QString::fromUtf8(request.parts.at(i).body), values.at(i));
    QCOMPARE(request.part("file")->filename, QByteArray("captura.png"));
    QCOMPARE(request.part("file")->body, bytes);
}

void TestServiceCalls::subirMediaTimeLimit_data()
{
    QTest::addColumn<bool>("photo");
    QTest::addColumn<bool>("stored");
    // The reply comes after 600 ms and the client's limit is 150 ms: the form gives up, while the
    // multipart upload waits and is stored.
    QTest::newRow("form: time limit") << false << false;
    QTest::newRow("multipart: no time limit") << true << true;
}

void TestServiceCalls::subirMediaTimeLimit()
{
    QFETCH(bool, photo);
    QFETCH(bool, stored);
    const QString path = dir_.filePath(QStringLiteral("limite.png"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write("png") == 3);
    file.close();
    Behaviour late = Behaviour::reply("1");
    late.delayMs = 600;
    server_.on("subir_media.php", late);
    ServiceClient client(&network_, server_.baseUrl(), 150ms);
    SubirMediaInput input{"empresa1", 1.5, 2.5, "1", "x", "", "1", std::nullopt};
    if (photo)
        input.photoFile = path;
    const auto result = call(&subir_media, client, input);
    // Running out of time still yields a result, a Failure, well within the ten seconds that
    // call() waits.
    QVERIFY(result);
    QCOMPARE(std::holds_alternative<RecordStored>(*result), stored);
    if (!stored) {
        const auto& failure = std::get<Failure>(*result);
        QVERIFY(failure.timedOut);
        QCOMPARE(failure.text, vt::kConnectionTimeout);
    }
}

// Clients of one network share its connections; the client withOwnConnection() makes (the
// record upload's) keeps to connections of its own, as the service sees them.
void TestServiceCalls::ownConnectionIsNotShared()
{
    // A server of its own starts with no connections, so the counts below owe nothing to the other
    // tests.
    ScriptedServer server;
    QVERIFY(server.listen());
    server.on("salir.php", Behaviour::reply("1"));
    ServiceClient first(&network_, server.baseUrl(), 10s);
    ServiceClient second(&network_, server.baseUrl(), 10s);
    const auto own = first.withOwnConnection();
    // Waits for the reply before returning. Requests in flight together could make the network
    // manager open further connections and spoil the counts.
    const auto signOut = [](ServiceClient& client) {
        const auto result = call(&salir, client, SalirInput{"empresa1", "x"});
        return result && std::holds_alternative<SignedOut>(*result);
    };
    QVERIFY(signOut(first));
    QCOMPARE(server.connectionCount(), 1);
    QVERIFY(signOut(second));
    QCOMPARE(server.connectionCount(), 1);
    QVERIFY(signOut(*own));
    QCOMPARE(server.connectionCount(), 2);
    // Both connections are open by now, so another request from each side must reuse its own and
    // leave the count at two.
    QVERIFY(signOut(first));
    QVERIFY(signOut(*own));
    QCOMPARE(server.connectionCount(), 2);
    QCOMPARE(server.requestsFor("salir.php").size(), 5);
}

// The class is declared in a .cpp file, so its moc output has to be included after it.
QTEST_GUILESS_MAIN(TestServiceCalls)
#include "tst_servicecalls.moc"
