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
    // The receiver object and the result are both locals of this call. The lambda writes into
    // result by reference, which is sound only while this function is still waiting below.
    QObject context;
    std::optional<Result> result;
    send(client, input, &context, [&result](const Result& r) { result = r; });
    // qWaitFor keeps the event loop running in this thread, so the scripted server and the client
    // can both make progress while the test waits. After 10000 ms without a result the caller gets
    // an empty optional, which is why each test checks the optional before it looks inside.
    if (!QTest::qWaitFor([&result] { return result.has_value(); }, 10000))
        return std::nullopt;
    return result;
}

} // namespace

// The server, the network manager and the directory live for the whole run, while the client is
// replaced before each test function. Members are destroyed in reverse order of declaration, so
// client_ goes before the network_ it points to; keep that order when adding members.
class TestServiceCalls : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void ingresarFields();
    void salirFields();
    void confirmarTrabajadorFields();
    void subirMediaForm();
    void subirMediaWithPhoto();
    void subirMediaTimeLimit_data();
    void subirMediaTimeLimit();
    void aviseroFields();
    void clientsShareTheNetwork();

private:
    ReceivedRequest onlyRequest(const QString& script);

    ScriptedServer server_;
    QNetworkAccessManager network_;
    std::unique_ptr<ServiceClient> client_;
    QTemporaryDir dir_;
};

void TestServiceCalls::initTestCase()
{
    // Qt Test runs this once before the other slots and skips them if it fails, so no test has to
    // check the server or the directory again.
    QVERIFY(server_.listen());
    QVERIFY(dir_.isValid());
}

void TestServiceCalls::init()
{
    // Qt Test runs init before each test function and each data row. Requests left from an earlier
    // test would break the count of one that onlyRequest insists on.
    server_.clearRequests();
    client_ = std::make_unique<ServiceClient>(&network_, server_.baseUrl(), 10s);
}

// Returns the single form request received since the last clearRequests. If the count, path,
// method or content type is wrong it returns a default-constructed request, so the mismatch
// surfaces in the caller's comparison. QVERIFY is no option here, because it leaves the function
// without a value.
ReceivedRequest TestServiceCalls::onlyRequest(const QString& script)
{
    if (server_.requests().size() != 1)
        return {};
    const ReceivedRequest request = server_.requests().at(0);
    // For "salir.php" the path must be "/velmorateam/php/salir.php". The content type is matched
    // by its start, so parameters such as a charset may follow it.
    if (request.path != QStringLiteral("/velmorateam/php/") + script || request.method != "POST" ||
        !request.header("Content-Type").startsWith("application/x-www-form-urlencoded"))
        return {};
    return request;
}

void TestServiceCalls::ingresarFields()
{
    // Splitting at "##" gives ten fields: "1", seven texts, "4" as the clock type and an empty
    // branch list. The final "##" matters, since without it there would be nine fields and the
    // reply would not count as a success.
    server_.on("ingresar.php", Behaviour::reply("1##e##a##b##c##d##i##l##4##"));
    const auto result = call(&ingresar, *client_, IngresarInput{kPassword, "Empresa 7"});
    QVERIFY(result);
    // get_if yields null for a Refusal or Failure, so the next check reports it as a plain test
    // failure; std::get would throw.
    const auto* account = std::get_if<Account>(&*result);
    QVERIFY(account);
    QCOMPARE(account->clockType, QStringLiteral("4"));
    // The server's decoded form has to equal the original values, so "+", "&", "=", spaces and "ñ"
    // must all survive encoding. FormFields is compared as a whole, names included.
    QCOMPARE(onlyRequest("ingresar.php").form,
             (FormFields{{"pass", kPassword}, {"idemp", "Empresa 7"}}));
}

void TestServiceCalls::salirFields()
{
    // Any text other than "1" counts as a refusal for this script. The "ñ" also checks that the
    // reply is decoded as UTF-8 on its way into the message.
    server_.on("salir.php", Behaviour::reply("Contraseña incorrecta", "text/html; charset=utf-8"));
    const auto result = call(&salir, *client_, SalirInput{"empresa1", kPassword});
    QVERIFY(result);
    QCOMPARE(std::get<Refusal>(*result).message, QStringLiteral("Contraseña incorrecta"));
    QCOMPARE(onlyRequest("salir.php").form,
             (FormFields{{"usuario", "empresa1"}, {"pass", kPassword}}));
}

void TestServiceCalls::confirmarTrabajadorFields()
{
    server_.on("confirmar_trabajador.php", Behaviour::reply("1##Ana"));
    const auto result = call(&confirmar_trabajador, *client_,
                             ConfirmarTrabajadorInput{kPassword, "empresa1", "S-3", "2"});
    QVERIFY(result);
    QCOMPARE(std::get<WorkerAccepted>(*result).name, QStringLiteral("Ana"));
    // The input is filled by position, so distinct values here show that none of the four lands
    // under another's name.
    QCOMPARE(onlyRequest("confirmar_trabajador.php").form, (FormFields{{"trabajador", kPassword},
                                                                       {"empresa", "empresa1"},
                                                                       {"sucursal", "S-3"},
                                                                       {"configuracion", "2"}}));
}

void TestServiceCalls::subirMediaForm()
{
    server_.on("subir_media.php", Behaviour::reply("1"));
    // The latitude is a whole number on purpose: it has to travel as "20.0", not "20". With no
    // photo the call goes out as a urlencoded form.
    SubirMediaInput input{"empresa1", 20.0, -58.3816, "2", kPassword, "S-3", "2", std::nullopt};
    auto result = call(&subir_media, *client_, input);
    QVERIFY(result);
    QVERIFY(std::holds_alternative<RecordStored>(*result));
    // value5 has no counterpart in the input and is expected empty. The fourth input member goes
    // to value4, and the password, branch and last number follow in value6 to value8.
    const FormFields expected{{"value1", "empresa1"}, {"value2", "20.0"}, {"value3", "-58.3816"},
                              {"value4", "2"},        {"value5", ""},     {"value6", kPassword},
                              {"value7", "S-3"},      {"value8", "2"}};
    QCOMPARE(onlyRequest("subir_media.php").form, expected);

    // Without a position both are sent empty, never left out.
    server_.clearRequests();
    input.latitude.reset();
    input.longitude.reset();
    // The reply scripted for the first call still applies. Only the recorded requests were
    // cleared, so that onlyRequest again finds exactly one.
    result = call(&subir_media, *client_, input);
    QVERIFY(result);
    const ReceivedRequest request = onlyRequest("subir_media.php");
    // The names show that the empty fields were really sent. The two value checks could not do
    // that alone, because a null and an empty QString compare equal.
    QCOMPARE(request.fieldNames(), (QStringList{"value1", "value2", "value3", "value4", "value5",
                                                "value6", "value7", "value8"}));
    QCOMPARE(request.field("value2"), QString());
    QCOMPARE(request.field("value3"), QString());
}

void TestServiceCalls::subirMediaWithPhoto()
{
    const QString path = dir_.filePath(QStringLiteral("captura.png"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The length is given explicitly: 8 bytes of PNG signature, 10 of "--boundary" and 2 for the
    // line break make 20. Text resembling a multipart delimiter inside the file must arrive as
    // content and not end the part.
    const QByteArray bytes("\x89PNG\r\n\x1a\n--boundary\r\n", 20);
    QVERIFY(file.write(bytes) == bytes.size());
    // Closing flushes QFile's buffer, so the upload reads all 20 bytes from disk.
    file.close();

    server_.on("subir_media.php", Behaviour::reply("1", "application/json"));
    const auto result = call(
        &subir_media, *client_,
        SubirMediaInput{"empresa1", std::nullopt, std::nullopt, "1", kPassword, "", "3", path});
    QVERIFY(result);
    QVERIFY(std::holds_alternative<RecordStored>(*result));
    // onlyRequest accepts urlencoded bodies alone, so a multipart request has its count, path and
    // content type checked here one by one.
    QCOMPARE(server_.requests().size(), 1);
    const ReceivedRequest request = server_.lastRequest();
    QCOMPARE(request.path, QStringLiteral("/velmorateam/php/subir_media.php"));
    QVERIFY(request.header("Content-Type").startsWith("multipart/form-data"));
    QCOMPARE(request.partNames(),
             (QList<QByteArray>{"value1", "value2", "value3", "value4", "value5", "value6",
                                "value7", "value8", "file"}));
    // These follow the order of value1 to value8: no position leaves value2 and value3 empty,
    // value5 is empty as in the form, and the empty branch is value7. The file is part 8, beyond
    // this loop.
    const QStringList values{"empresa1", "", "", "1", "", kPassword, "", "3"};
    for (int i = 0; i < values.size(); ++i)
        QCOMPARE(QString::fromUtf8(request.parts.at(i).body), values.at(i));
    // The part carries the bare file name, without the temporary directory's path.
    QCOMPARE(request.part("file")->filename, QByteArray("captura.png"));
    QCOMPARE(request.part("file")->body, bytes);
}

void TestServiceCalls::subirMediaTimeLimit_data()
{
    QTest::addColumn<bool>("photo");
    QTest::addColumn<bool>("stored");
    // Both rows meet the same late reply; only the kind of body differs. A form gives up at the
    // client's limit, while a photo upload waits for the answer.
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
    // The reply comes after 600 ms, four times the 150 ms limit set below, yet well inside the 10
    // s that call waits.
    Behaviour late = Behaviour::reply("1");
    late.delayMs = 600;
    server_.on("subir_media.php", late);
    // The shared client_ allows 10 s and would never time out here, so this test needs a client of
    // its own.
    ServiceClient client(&network_, server_.baseUrl(), 150ms);
    SubirMediaInput input{"empresa1", 1.5, 2.5, "1", "x", "", "1", std::nullopt};
    if (photo)
        input.photoFile = path;
    const auto result = call(&subir_media, client, input);
    QVERIFY(result);
    QCOMPARE(std::holds_alternative<RecordStored>(*result), stored);
    if (!stored) {
        const auto& failure = std::get<Failure>(*result);
        QVERIFY(failure.timedOut);
        QCOMPARE(failure.text, vt::kConnectionTimeout);
    }
}

void TestServiceCalls::aviseroFields()
{
    // "respuesta" has to be the JSON string "1" for the notice to be shown.
    server_.on("avisero.php",
               Behaviour::reply(R"({"respuesta":"1","titulo":"T","mensaje":"<p>m</p>"})",
                                "application/json"));
    const auto result = call(&avisero, *client_, AviseroInput{"empresa1", kPassword, "2"});
    QVERIFY(result);
    const auto& notice = std::get<Notice>(*result);
    QVERIFY(notice.show);
    QCOMPARE(notice.titulo, QStringLiteral("T"));
    QCOMPARE(notice.mensaje, QStringLiteral("<p>m</p>"));
    QCOMPARE(onlyRequest("avisero.php").form,
             (FormFields{{"usuario", "empresa1"}, {"passtra", kPassword}, {"es", "2"}}));
}

void TestServiceCalls::clientsShareTheNetwork()
{
    // A client of the owner's network leaves it to the owner; one with a connection of its own
    // brings its own.
    QCOMPARE(client_->network(), &network_);
    // The new client keeps the address and time limit and differs only in its network manager. The
    // call below then shows that the separate connection really works.
    const auto own = client_->withOwnConnection();
    QVERIFY(own->network());
    QVERIFY(own->network() != &network_);
    QCOMPARE(own->baseUrl(), client_->baseUrl());
    QCOMPARE(own->timeout(), client_->timeout());

    server_.on("salir.php", Behaviour::reply("1"));
    const auto result = call(&salir, *own, SalirInput{"empresa1", "x"});
    QVERIFY(result);
    QVERIFY(std::holds_alternative<SignedOut>(*result));
}

// The guiless main creates a QCoreApplication, which supplies the event loop these waits depend on
// without needing a display.
QTEST_GUILESS_MAIN(TestServiceCalls)
#include "tst_servicecalls.moc"
