// Every request of the terminal against a faulty service: one row per request and fault. Each row
// drives the real screens up to the request, lets the server misbehave, and checks what the user
// reads, that the loading overlay is gone, that the stored settings are untouched and that the
// screen takes the next try.
#include "clockin/clockinrig.h"
#include "common/menu.h"
#include "info/calendario.h"
#include "info/historial.h"
#include "info/infotest.h"
#include "info/perfil.h"
#include "info/recordlist.h"
#include "setup/setuptest.h"
#include "support/scriptedserver.h"
#include "ui/appbar.h"

#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>

using namespace vt;
using namespace vt::testing;

namespace {

enum class Fault {
    NeverAnswers, // the request is read and nothing comes back
    AnswersLate,  // an accepting answer, well after the (shortened) time-out
    Closes,       // the connection closes once the request is read
    Refused,      // nobody listens on the port any more
    Garbage,      // bytes that are no HTTP reply
    NotUtf8,      // a body declared UTF-8 that is not
    Huge,         // a 7 MB body (within the bound on replies) that is no reply of the script
    TooLarge,     // a body past the bound on replies: read as a broken connection
    Status500,    // HTTP 500 with a short text
};

const QString kTimeout = QStringLiteral("Connection Timeout");
const QString kHttpError = QStringLiteral("Http Connection Error");
const QString kInterno = QStringLiteral("Error interno");
const QByteArray kNotUtf8 = "Contrase\xf1"
                            "a incorrecta"; // Latin-1
const QString kTryAgain = QStringLiteral("Intenta de nuevo");

QByteArray hugeBody()
{
    static const QByteArray body = [] {
        const QByteArray sentence = "Respuesta enorme del servicio. ";
        QByteArray b = sentence.repeated(7 * 1024 * 1024 / sentence.size() + 1);
        b.truncate(7 * 1024 * 1024);
        return b;
    }();
    return body;
}

// What a message dialog shows of hugeBody(): its beginning.
QString hugeShown()
{
    return QString::fromLatin1(hugeBody().left(kMaxMessageLength)) + QStringLiteral("…");
}

// What the row expects the user to read once the request has ended.
struct Expect {
    QString text;       // the message (or the screen's own text)
    bool stays = false; // no time limit: the request stays pending, the screen keeps waiting
};

// Everything one row works with.
struct Scene {
    Fault fault = Fault::NeverAnswers;
    ScriptedServer server;
    std::unique_ptr<Rig> rig;

    TestTerminal& terminal() const { return *rig->terminal; }
    OverlayHost* overlay() const { return rig->overlay(); }
    // Scripts a normal answer of another script of the road. While connections are to be
    // refused, every answer closes its connection, so the next request has to connect anew.
    void answer(const QString& script, Behaviour behaviour)
    {
        behaviour.closeAfterReply = fault == Fault::Refused;
        server.on(script, std::move(behaviour));
    }
};

// One request of the terminal: how a user gets to it and what each fault shows.
struct Driver {
    QString script;
    QString route = routes::sinNada; // the clock-in screen the terminal starts on
    // Normal answers of the other scripts on the road to the request.
    std::function<void(Scene&)> prepare = [](Scene&) {};
    // Opens the screens up to the point where trigger() sends the request.
    std::function<bool(Scene&)> open;
    // The user's action that sends the request.
    std::function<void(Scene&)> trigger;
    // The script whose answer comes right before the request within trigger(); empty: none.
    QString predecessor;
    // An accepting answer of the script (sent late, after the time-out).
    Behaviour accepting;
    // What the user reads now: a message dialog's text, or the screen's own text ("" while
    // nothing is shown yet).
    std::function<QString(Scene&)> shown = [](Scene& s) { return s.terminal().topMessage(); };
    std::function<Expect(Fault, Scene&)> expect;
    // Once the outcome was read: the message closed, the checks of the screen behind it, then
    // the way back to the point where trigger() sends the request again.
    std::function<void(Scene&)> afterwards;
    // An ordinary answer for the next try, and what it shows.
    Behaviour next = Behaviour::reply(kTryAgain.toUtf8());
    QString nextShown = kTryAgain;
};

// The common rules of a form request with a time limit: the time-out, "Http Connection Error"
// for every broken exchange, and the body as it comes otherwise.
Expect formRules(Fault fault)
{
    switch (fault) {
    case Fault::NeverAnswers:
    case Fault::AnswersLate:
        return {kTimeout};
    case Fault::Closes:
    case Fault::Refused:
    case Fault::Garbage:
    case Fault::NotUtf8:
    case Fault::TooLarge:
        return {kHttpError};
    case Fault::Huge:
        return {hugeShown()};
    case Fault::Status500:
        return {kInterno};
    }
    return {};
}

// A request without time limit whose screen shows "Http Connection Error" for any failure.
Expect untimedScreenRules(Fault fault, const QString& accepted)
{
    switch (fault) {
    case Fault::NeverAnswers:
        return {QString(), true};
    case Fault::AnswersLate:
        return {accepted};
    default:
        return {kHttpError};
    }
}

// The client's own descriptions, which some screens show as they are.
QString clientDescription(Fault fault, const Scene& scene, const QString& script)
{
    switch (fault) {
    case Fault::Closes:
        return QStringLiteral("Connection closed");
    case Fault::Refused:
        return QStringLiteral("Connection refused");
    case Fault::Garbage:
        // No status line: the connection is dropped, and the request is not sent twice.
        return QStringLiteral("Connection closed");
    case Fault::Status500:
        return QStringLiteral("Error transferring %1 - server replied: Internal Server Error")
            .arg(scriptUrl(scene.server.baseUrl(), script).toString());
    case Fault::TooLarge:
        return kHttpError;
    default:
        return {};
    }
}

const QString kWorkerName = QStringLiteral("Ana Pérez");
const QString kStoredEntrada = QStringLiteral("Tu Entrada se registró correctamente");

// The side menu of the clock-in screen, opened with its app bar's button once the screen is
// ready; nullptr when that fails.
Menu* openMenu(Scene& s)
{
    if (!s.rig->openReady())
        return nullptr;
    QTest::mouseClick(appBarOf(s.rig->screen)->leadingButton(), Qt::LeftButton);
    return s.terminal().top<Menu>();
}

// A registration of an arrival up to its confirmation question.
bool openConfirmation(Scene& s)
{
    if (!s.rig->waitReady())
        return false;
    s.rig->press(QStringLiteral("Entrada"), QStringLiteral("1234"));
    return s.rig->waitForConfirmation();
}

// Sign-in on "/home".
Driver ingresar()
{
    Driver d;
    d.script = QStringLiteral("ingresar.php");
    d.open = [](Scene& s) {
        // Not signed in; the design of an earlier sign-in stays in the store.
        clearStoredSettings();
        storeSettings({{"cfondo", "00a000"}, {"imglogin", ""}, {"idempresa", "1001"}});
        s.terminal().start();
        return setuptest::homeForm(s.terminal()) != nullptr;
    };
    d.trigger = [](Scene& s) {
        setuptest::typeAndSignIn(s.terminal().top<Home>(), QStringLiteral("1001"),
                                 QStringLiteral("clave"));
    };
    d.accepting =
        Behaviour::reply("1##acct##00a000##112233##ffffff##eeeeee####imagenes/logo.png##1##");
    d.expect = [](Fault f, Scene&) { return formRules(f); };
    d.afterwards = [](Scene& s) {
        QVERIFY(s.terminal().clickDialogButton(QStringLiteral("Aceptar")));
        auto* home = s.terminal().top<Home>();
        QVERIFY(home);
        QCOMPARE(s.terminal().navigator()->names(), QStringList{"/home"});
        QVERIFY(setuptest::companyField(home)->text().isEmpty());
        QVERIFY(setuptest::adminPasswordField(home)->text().isEmpty());
    };
    return d;
}

// Sign-out from the side menu of a clock-in screen.
Driver salir()
{
    Driver d;
    d.script = QStringLiteral("salir.php");
    d.open = [](Scene& s) {
        Menu* menu = openMenu(s);
        if (!menu)
            return false;
        QTest::mouseClick(setuptest::menuEntry(menu, Menu::cerrarSesion), Qt::LeftButton);
        return setuptest::signOutField(s.terminal().topDialog()) != nullptr;
    };
    d.trigger = [](Scene& s) {
        // The password field of the sign-out dialog on top.
        setuptest::typeText(s.terminal().topDialog()->findChild<QLineEdit*>(),
                            QStringLiteral("admin123"));
        QVERIFY(s.terminal().clickDialogButton(QStringLiteral("Aceptar")));
    };
    d.accepting = Behaviour::reply("1");
    d.expect = [](Fault f, Scene&) { return formRules(f); };
    d.afterwards = [](Scene& s) {
        QVERIFY(s.terminal().clickDialogButton(QStringLiteral("Aceptar")));
        // The sign-out dialog again, its field empty, for another try.
        ModalDialog* dialog = s.terminal().topDialog();
        QVERIFY(dialog);
        QCOMPARE(messageText(dialog), QString());
        QVERIFY(dialog->findChild<QLineEdit*>()->text().isEmpty());
        QCOMPARE(s.terminal().navigator()->names().first(), routes::sinNada);
    };
    return d;
}

// The worker check, on the full screen (photo first, no overlay while the check runs) or on a
// screen without photo (under the overlay).
Driver confirmarTrabajador(const QString& route)
{
    Driver d;
    d.script = kWorkerCheck;
    d.route = route;
    d.open = [](Scene& s) { return s.rig->openReady(); };
    d.trigger = [](Scene& s) { s.rig->press(QStringLiteral("Entrada"), QStringLiteral("1234")); };
    d.accepting = Behaviour::reply(("1##" + kWorkerName).toUtf8());
    d.expect = [](Fault f, Scene&) { return formRules(f); };
    d.afterwards = [](Scene& s) {
        // A failure keeps the password, a reply of the service spends it.
        const bool replied = s.fault == Fault::Huge || s.fault == Fault::Status500;
        QCOMPARE(passwordFieldOf(s.rig->screen)->text(),
                 replied ? QString() : QStringLiteral("1234"));
        QVERIFY(!photoShown(s.rig->screen));
        QVERIFY(s.terminal().clickDialogButton(QStringLiteral("Aceptar")));
        QCOMPARE(s.rig->nav()->top(), s.rig->screen.data());
        QVERIFY(!pressHeld(s.rig->screen));
    };
    return d;
}

// The record upload: multipart with the photo on "/completo" (no time limit, the client's own
// descriptions), form-encoded on "/sinfoto" (the common rules).
Driver subirMedia(const QString& route)
{
    Driver d;
    d.script = kUpload;
    d.route = route;
    d.prepare = [](Scene& s) {
        s.answer(kWorkerCheck, Behaviour::reply(("1##" + kWorkerName).toUtf8()));
        s.answer(kNotice, Behaviour::reply(noticeJson("0"), "application/json; charset=UTF-8"));
    };
    d.open = [](Scene& s) {
        s.rig->open();
        return openConfirmation(s);
    };
    d.trigger = [](Scene& s) {
        QVERIFY(s.terminal().clickDialogButton(QStringLiteral("Aceptar")));
    };
    d.accepting = Behaviour::reply("1");
    if (route == routes::completo) {
        d.expect = [](Fault f, Scene& s) -> Expect {
            switch (f) {
            case Fault::NeverAnswers:
                return {QString(), true};
            case Fault::AnswersLate:
                return {kStoredEntrada};
            case Fault::NotUtf8:
                return {QStringLiteral("Contrase\uFFFDa incorrecta")};
            case Fault::Huge:
                return {hugeShown()};
            default:
                return {clientDescription(f, s, kUpload)};
            }
        };
    } else {
        d.expect = [](Fault f, Scene&) { return formRules(f); };
    }
    d.afterwards = [](Scene& s) {
        // A failure keeps the password (and the photo), a reply of the service spends it.
        const bool photo = previewOf(s.rig->screen) != nullptr;
        const bool replied =
            s.fault == Fault::Huge ||
            ((s.fault == Fault::AnswersLate || s.fault == Fault::NotUtf8) && photo) ||
            (s.fault == Fault::Status500 && !photo);
        QCOMPARE(passwordFieldOf(s.rig->screen)->text(),
                 replied ? QString() : QStringLiteral("1234"));
        if (!(s.fault == Fault::NeverAnswers && photo)) // no message: the upload waits on
            QVERIFY(s.terminal().clickDialogButton(QStringLiteral("Aceptar")));
        QCOMPARE(s.rig->nav()->top(), s.rig->screen.data());
        QTRY_VERIFY(!pressHeld(s.rig->screen));
        QVERIFY(openConfirmation(s));
    };
    return d;
}

// The notice, fetched after an accepted upload on the full screen.
Driver avisero()
{
    Driver d;
    d.script = kNotice;
    d.route = routes::completo;
    d.prepare = [](Scene& s) {
        s.answer(kWorkerCheck, Behaviour::reply(("1##" + kWorkerName).toUtf8()));
        s.answer(kUpload, Behaviour::reply("1"));
    };
    d.open = [](Scene& s) {
        s.rig->open();
        return openConfirmation(s);
    };
    d.trigger = [](Scene& s) {
        QVERIFY(s.terminal().clickDialogButton(QStringLiteral("Aceptar")));
    };
    d.predecessor = kUpload;
    d.accepting = Behaviour::reply(noticeJson("1"), "application/json; charset=UTF-8");
    d.expect = [](Fault f, Scene& s) -> Expect {
        switch (f) {
        case Fault::NeverAnswers:
        case Fault::AnswersLate:
            return {kTimeout};
        case Fault::NotUtf8:
            return {QStringLiteral("The reply cannot be decoded as UTF-8")};
        case Fault::Huge:
        case Fault::Status500:
            return {QStringLiteral("Respuesta no válida del servidor: illegal value")};
        default:
            return {clientDescription(f, s, kNotice)};
        }
    };
    d.afterwards = [](Scene& s) {
        // The failure above the success message: the record stays registered.
        QVERIFY(!s.rig->topBoard());
        QVERIFY(s.terminal().clickDialogButton(QStringLiteral("Aceptar")));
        QCOMPARE(s.terminal().topMessage(), kStoredEntrada);
        QVERIFY(s.terminal().clickDialogButton(QStringLiteral("Aceptar")));
        QCOMPARE(s.rig->nav()->top(), s.rig->screen.data());
        QVERIFY(passwordFieldOf(s.rig->screen)->text().isEmpty());
        QTRY_VERIFY(!pressHeld(s.rig->screen));
        QVERIFY(openConfirmation(s));
    };
    d.next = Behaviour::reply(noticeJson("1"), "application/json; charset=UTF-8");
    d.shown = [](Scene& s) {
        if (Avisero* board = s.rig->topBoard())
            return titleLineOf(board)->text();
        return s.terminal().topMessage() == kStoredEntrada ? QString() : s.terminal().topMessage();
    };
    d.nextShown = QStringLiteral("Aviso");
    return d;
}

QByteArray recordsJson()
{
    return "[{\"id\":\"1\",\"nombre\":\"" + kWorkerName.toUtf8() +
           "\",\"fecha\":\"2024-03-07\",\"colre\":\"#00A000\",\"registro\":\"Entrada\","
           "\"hora\":\"08:59:12\",\"coldif\":\"#C00000\",\"diferencia\":\"-00:00:48\","
           "\"sucursal\":\"Centro\",\"direccion\":\"Av. 1\"}]";
}

// The history of a day: menu "Historia", the calendar's "Buscar".
Driver registros()
{
    Driver d;
    d.script = QStringLiteral("registros.php");
    d.open = [](Scene& s) {
        Menu* menu = openMenu(s);
        if (!menu)
            return false;
        QTest::mouseClick(setuptest::menuEntry(menu, Menu::historia), Qt::LeftButton);
        auto* calendar = s.terminal().top<Calendario>();
        if (!calendar)
            return false;
        QTest::keyClicks(infotest::workerPasswordField(calendar), QStringLiteral("123456"));
        return true;
    };
    d.trigger = [](Scene& s) {
        QTest::mouseClick(infotest::buscarButton(s.terminal().top<Calendario>()), Qt::LeftButton);
    };
    d.accepting = Behaviour::reply(recordsJson(), "application/json; charset=UTF-8");
    d.shown = [](Scene& s) -> QString {
        auto* history = s.terminal().top<Historial>();
        if (!history || infotest::isLoading(history))
            return {};
        if (!infotest::historyMessage(history)->isHidden())
            return infotest::historyMessage(history)->text();
        QStringList names;
        for (int row : infotest::recordList(history)->recordsInView())
            names << infotest::recordList(history)->records().at(row).nombre;
        return names.join(QLatin1Char(','));
    };
    d.expect = [](Fault f, Scene&) { return untimedScreenRules(f, kWorkerName); };
    d.afterwards = [](Scene& s) {
        auto* history = s.terminal().top<Historial>();
        QVERIFY(history);
        QVERIFY(infotest::isLoading(history) == (s.fault == Fault::NeverAnswers));
        QVERIFY(infotest::busyIndicator(history)->isVisible() == infotest::isLoading(history));
        // Back to the calendar, whose password is still there for another search.
        QTest::mouseClick(infotest::appBar(history)->leadingButton(), Qt::LeftButton);
        auto* calendar = s.terminal().top<Calendario>();
        QVERIFY(calendar);
        QCOMPARE(infotest::workerPasswordField(calendar)->text(), QStringLiteral("123456"));
    };
    d.next = Behaviour::reply(recordsJson(), "application/json; charset=UTF-8");
    d.nextShown = kWorkerName;
    return d;
}

QByteArray profileJson()
{
    QByteArray json = "{\"imagen\":\"\",\"nombre\":\"" + kWorkerName.toUtf8() + "\"";
    for (const char* key : {"idvelmora", "puesto", "correo", "telmovil", "telfijo", "pais",
                            "estado", "ciudad", "direccion"})
        json += ",\"" + QByteArray(key) + "\":\"x\"";
    return json + '}';
}

// The profile, pushed above a clock-in screen.
Driver datosPerfil()
{
    Driver d;
    d.script = QStringLiteral("datos_perfil.php");
    d.open = [](Scene& s) { return s.rig->openReady(); };
    d.trigger = [](Scene& s) { s.terminal().navigator()->pushNamed(routes::perfil); };
    d.accepting = Behaviour::reply(profileJson(), "application/json; charset=UTF-8");
    d.shown = [](Scene& s) -> QString {
        auto* profile = s.terminal().top<Perfil>();
        if (!profile || infotest::isLoading(profile))
            return {};
        if (QLabel* failure = infotest::failureLabel(profile))
            return failure->isVisible() ? failure->text() : QStringLiteral("(hidden failure)");
        return infotest::nameLabel(profile)->text();
    };
    d.expect = [](Fault f, Scene&) { return untimedScreenRules(f, kWorkerName); };
    d.afterwards = [](Scene& s) {
        auto* profile = s.terminal().top<Perfil>();
        QVERIFY(profile);
        QVERIFY(infotest::busyIndicator(profile)->isVisible() == infotest::isLoading(profile));
        QTest::mouseClick(infotest::appBar(profile)->leadingButton(), Qt::LeftButton);
        QCOMPARE(s.rig->nav()->top(), s.rig->screen.data());
    };
    d.next = Behaviour::reply(profileJson(), "application/json; charset=UTF-8");
    d.nextShown = kWorkerName;
    return d;
}

// Sends a request that is never answered through the terminal's client and waits for its
// time-out: a request sent before it with a time limit has ended by then.
bool outlastsTimeLimit(Scene& s)
{
    const QString sentinel = QStringLiteral("sentinel.php");
    s.server.on(sentinel, Behaviour::never());
    auto timedOut = std::make_shared<bool>(false);
    s.terminal().context().service->request(
        sentinel, {}, &s.server, [timedOut](const ServiceReply& reply) {
            *timedOut = reply.status == ServiceReply::Status::TimedOut;
        });
    return QTest::qWaitFor([timedOut] { return *timedOut; }, 60000);
}

// The faulty behaviour of the script under test.
Behaviour faulty(Fault fault, const Driver& driver, std::chrono::milliseconds timeout)
{
    switch (fault) {
    case Fault::NeverAnswers:
        return Behaviour::never();
    case Fault::AnswersLate:
        return Behaviour::delayed(int(timeout.count()) * 3, driver.accepting);
    case Fault::Closes:
        return Behaviour::hangUp();
    case Fault::Refused:
        return driver.accepting; // never reached
    case Fault::Garbage: {
        // Bytes that are no HTTP reply, a zero byte first.
        static const char bytes[] = "\x00\x13\xff garbage \xfe\r\n\r\n";
        return Behaviour::garbage(QByteArray(bytes, sizeof bytes - 1));
    }
    case Fault::NotUtf8:
        return Behaviour::reply(kNotUtf8, "text/html; charset=UTF-8");
    case Fault::Huge:
        return Behaviour::reply(hugeBody(), "text/html; charset=UTF-8");
    case Fault::TooLarge: {
        Behaviour tooLarge = Behaviour::reply({}, "text/html; charset=UTF-8");
        tooLarge.streamBytes = kMaxReplyBytes + 1024 * 1024;
        tooLarge.announceLength = false;
        return tooLarge;
    }
    case Fault::Status500:
        return Behaviour::reply(kInterno.toUtf8(), "text/html; charset=UTF-8", 500);
    }
    return {};
}

} // namespace

Q_DECLARE_METATYPE(Fault)

class TestFaults : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { captureConsole(); }
    void cleanup()
    {
        flushDeletes();
        QFile::remove(photoPath());
    }

    // One table of faults per request.
    void signIn_data() { faultRows(); }
    void signIn() { run(ingresar()); }
    void signOut_data() { faultRows(); }
    void signOut() { run(salir()); }
    void workerCheckFull_data() { faultRows(); }
    void workerCheckFull() { run(confirmarTrabajador(routes::completo)); }
    void workerCheckWithoutPhoto_data() { faultRows(); }
    void workerCheckWithoutPhoto() { run(confirmarTrabajador(routes::sinNada)); }
    void uploadWithPhoto_data() { faultRows(); }
    void uploadWithPhoto() { run(subirMedia(routes::completo)); }
    void uploadWithoutPhoto_data() { faultRows(); }
    void uploadWithoutPhoto() { run(subirMedia(routes::sinFoto)); }
    void notice_data() { faultRows(); }
    void notice() { run(avisero()); }
    void history_data() { faultRows(); }
    void history() { run(registros()); }
    void profile_data() { faultRows(); }
    void profile() { run(datosPerfil()); }

private:
    static void faultRows();
    static void run(const Driver& driver);
};

void TestFaults::faultRows()
{
    QTest::addColumn<Fault>("fault");
    QTest::newRow("never answers") << Fault::NeverAnswers;
    QTest::newRow("answers after the time-out") << Fault::AnswersLate;
    QTest::newRow("closes without answering") << Fault::Closes;
    QTest::newRow("connection refused") << Fault::Refused;
    QTest::newRow("garbage") << Fault::Garbage;
    QTest::newRow("not UTF-8") << Fault::NotUtf8;
    QTest::newRow("7 MB body") << Fault::Huge;
    QTest::newRow("body past the bound") << Fault::TooLarge;
    QTest::newRow("HTTP 500") << Fault::Status500;
}

// The request of `driver` against the fault of the row.
void TestFaults::run(const Driver& driver)
{
    QFETCH(Fault, fault);

    Scene s;
    s.fault = fault;
    QVERIFY(s.server.listen());
    driver.prepare(s);
    Behaviour notFound = Behaviour::reply("Not Found", "text/plain", 404);
    notFound.closeAfterReply = fault == Fault::Refused;
    s.server.setDefaultBehaviour(notFound);
    // Only the rows about the time-out shorten it.
    const bool aboutTimeout = fault == Fault::NeverAnswers || fault == Fault::AnswersLate;
    const Timings timings = aboutTimeout ? timeoutTimings() : fastTimings();
    s.server.on(driver.script, faulty(fault, driver, timings.requestTimeout));
    s.rig = std::make_unique<Rig>(s.server.baseUrl(), QMap<QString, QString>{}, 1, timings,
                                  driver.route);
    QVERIFY(driver.open(s));
    QVERIFY(!s.overlay()->isShown());

    if (fault == Fault::Refused) {
        if (driver.predecessor.isEmpty()) {
            s.server.stopListening();
        } else {
            auto stop = std::make_shared<QMetaObject::Connection>();
            *stop = connect(&s.server, &ScriptedServer::replied, &s.server,
                            [&s, stop, script = driver.predecessor](const QString& path) {
                                if (!path.endsWith(QLatin1Char('/') + script))
                                    return;
                                s.server.stopListening();
                                QObject::disconnect(*stop);
                            });
        }
    }
    const auto before = setuptest::storedAll();
    QSignalSpy dropped(&s.server, &ScriptedServer::replyDropped);
    const int requestsBefore = s.server.requestsFor(driver.script).size();

    driver.trigger(s);
    const Expect expected = driver.expect(fault, s);

    if (expected.stays) {
        // No time limit: a request sent later with the time limit times out, and this one still
        // waits, the screen with it.
        QTRY_COMPARE(s.server.requestsFor(driver.script).size(), requestsBefore + 1);
        QVERIFY(outlastsTimeLimit(s));
        QCOMPARE(driver.shown(s), QString());
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(!driver.shown(s).isEmpty(), 60000);
        const QString shown = driver.shown(s);
        QVERIFY2(shown == expected.text, qPrintable(shown.left(200)));
        if (fault == Fault::AnswersLate && expected.text == kTimeout) {
            // The accepting answer comes after all and changes nothing.
            QVERIFY(dropped.count() > 0 || dropped.wait(30000));
            QCoreApplication::processEvents();
            QCOMPARE(driver.shown(s), expected.text);
        }
    }
    if (fault != Fault::Refused)
        QVERIFY(s.server.requestsFor(driver.script).size() > requestsBefore);
    else
        QCOMPARE(s.server.requestsFor(driver.script).size(), requestsBefore);

    // The overlay: gone with the answer; where a request waits without limit, a tap on the
    // dimmed area closes it.
    if (expected.stays && s.overlay()->isShown())
        QTest::mouseClick(s.overlay(), Qt::LeftButton, {}, QPoint(10, 10));
    QVERIFY(!s.overlay()->isShown());
    QCOMPARE(setuptest::storedAll(), before);

    // The screen takes the next try.
    if (fault == Fault::Refused)
        QVERIFY(s.server.resumeListening());
    driver.afterwards(s);
    if (QTest::currentTestFailed())
        return;
    s.server.on(driver.script, driver.next);
    driver.trigger(s);
    QTRY_COMPARE_WITH_TIMEOUT(driver.shown(s), driver.nextShown, 30000);
    QVERIFY(!s.overlay()->isShown());
    QCOMPARE(setuptest::storedAll(), before);
}

QTEST_MAIN(TestFaults)
#include "tst_faults.moc"
