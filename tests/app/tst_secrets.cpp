// Secrets: a whole working day in short against the local service (sign-in with the company's
// administrator password, branch choice, a registration on the full clock-in screen with the test
// camera and position, sign-out with the administrator password) never shows a password on the
// screen except as "•", never writes one to the debug console or the log file (nor a worker's
// name to the log file) and never stores one.
//
// At every step the whole window is read: every line edit that holds a password hides it
// (echo mode and what it draws), and no visible text (labels, buttons, dialogs, the notice board,
// tool tips, accessible names, window titles) holds either password. The stored settings file is
// read as bytes at every step as well.
#include "clockin/camerasession.h"
#include "clockin/clockin.h"
#include "clockin/clockinrig.h"
#include "clockin/locationstep.h"
#include "clockin/avisero.h"
#include "common/menu.h"
#include "platform/logfile.h"
#include "settings/store.h"
#include "setup/home.h"
#include "setup/setuptest.h"
#include "setup/layout_sucursales.h"
#include "support/console.h"
#include "support/fakes.h"
#include "support/harness.h"
#include "support/localservice.h"
#include "ui/appbar.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>
#include <optional>

using namespace vt;
using namespace vt::testing;

namespace {

const QChar kBullet(0x2022);
// Generous: the service checks passwords with a deliberately slow hash.
constexpr int kServiceWait = 60000;

// Every text a widget puts on the screen or hands to assistive technology.
QStringList shownTexts(QWidget* widget)
{
    QStringList texts{widget->windowTitle(),    widget->toolTip(),
                      widget->accessibleName(), widget->accessibleDescription(),
                      widget->statusTip(),      widget->whatsThis()};
    if (auto* label = qobject_cast<QLabel*>(widget))
        texts << label->text();
    if (auto* button = qobject_cast<QAbstractButton*>(widget))
        texts << button->text();
    if (auto* edit = qobject_cast<QLineEdit*>(widget))
        texts << edit->displayText() << edit->placeholderText();
    if (auto* text = qobject_cast<QTextEdit*>(widget))
        texts << text->toPlainText() << text->toHtml();
    if (auto* dialog = qobject_cast<ModalDialog*>(widget))
        texts << dialog->title();
    return texts;
}

} // namespace

// Checks what the screen shows and the store holds at this step; stops the test on a failure.
#define CHECK_SECRETS(step)                                                                        \
    do {                                                                                           \
        checkSecrets(step);                                                                        \
        if (QTest::currentTestFailed())                                                            \
            return;                                                                                \
    } while (false)

class TestSecrets : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(service_.start());
        adminPassword_ = service_.demo(QStringLiteral("company.admin"));
        workerPassword_ = service_.demo(QStringLiteral("worker.password"));
        QVERIFY(!adminPassword_.isEmpty() && !workerPassword_.isEmpty());
        captureConsole();
    }

    void init() { clearStoredSettings(); }

    void signInRegistrationAndSignOut()
    {
        consoleLines().clear();
        QTemporaryDir logs;
        std::optional<LogFile> log(std::in_place, logs.path());
        FakePlatform fakes;
        fakes.camera.addCamera(QStringLiteral("Cámara 1"));
        TestTerminal terminal(service_.baseUrl(), fakes.platform());
        terminal_ = &terminal;
        terminal.start();

        // Sign-in: the administrator password typed into the form.
        QTRY_VERIFY(terminal.top<Home>() && !setuptest::isLoading(terminal.top<Home>()));
        Home* home = terminal.top<Home>();
        QCOMPARE(setuptest::adminPasswordField(home)->echoMode(), QLineEdit::Password);
        QTest::keyClicks(setuptest::companyField(home),
                         service_.demo(QStringLiteral("company.id")));
        QTest::keyClicks(setuptest::adminPasswordField(home), adminPassword_);
        QCOMPARE(setuptest::adminPasswordField(home)->text(), adminPassword_);
        CHECK_SECRETS("sign-in form filled in");
        QTest::mouseClick(setuptest::ingresarButton(home), Qt::LeftButton);
        CHECK_SECRETS("sign-in sent");

        // Branch choice: "Sucursal Centro" opens the full clock-in screen.
        QTRY_VERIFY_WITH_TIMEOUT(terminal.top<Layout_Sucursales>(), kServiceWait);
        auto* branches = terminal.top<Layout_Sucursales>();
        QTRY_COMPARE(setuptest::cards(branches).size(), 5);
        CHECK_SECRETS("branch choice");
        QCOMPARE(setuptest::cards(branches).at(1)->text(), QStringLiteral("Sucursal Centro"));
        QTest::mouseClick(setuptest::cards(branches).at(1), Qt::LeftButton);
        QTRY_VERIFY(terminal.top<Completo>());
        QPointer<Completo> screen = terminal.top<Completo>();
        QTRY_VERIFY_WITH_TIMEOUT(settingsRead(screen) && locationOf(screen)->located() &&
                                     cameraSessionOf(screen)->ready(),
                                 kServiceWait);
        CHECK_SECRETS("clock-in screen");

        // A registration: worker password, "Entrada", confirmation, message and notice board.
        QCOMPARE(passwordFieldOf(screen)->echoMode(), QLineEdit::Password);
        QTest::keyClicks(passwordFieldOf(screen), workerPassword_);
        QCOMPARE(passwordFieldOf(screen)->text(), workerPassword_);
        CHECK_SECRETS("worker password typed");
        QTest::mouseClick(entradaOf(screen), Qt::LeftButton);
        CHECK_SECRETS("registration started");
        QTRY_VERIFY_WITH_TIMEOUT(terminal.topDialog() && terminal.topDialog()->findChild<QLabel*>(
                                                             QStringLiteral("confirmationText")),
                                 kServiceWait);
        const QString worker = service_.demo(QStringLiteral("worker.name"));
        QCOMPARE(
            terminal.topDialog()->findChild<QLabel*>(QStringLiteral("confirmationText"))->text(),
            worker + QStringLiteral(", Realmentessss quieres registrar tu Entrada"));
        CHECK_SECRETS("confirmation");
        QVERIFY(terminal.clickDialogButton(QStringLiteral("Aceptar")));
        CHECK_SECRETS("upload sent");
        QTRY_VERIFY_WITH_TIMEOUT(terminal.top<Avisero>(), kServiceWait);
        CHECK_SECRETS("notice board");
        QTest::mouseClick(closeOf(terminal.top<Avisero>()), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(terminal.topMessage(),
                                  QStringLiteral("Tu Entrada se registró correctamente"),
                                  kServiceWait);
        CHECK_SECRETS("message");
        QVERIFY(terminal.clickDialogButton(QStringLiteral("Aceptar")));
        QTRY_VERIFY_WITH_TIMEOUT(
            screen && terminal.navigator()->top() == screen && !pressHeld(screen), kServiceWait);
        QVERIFY(passwordFieldOf(screen)->text().isEmpty());
        // Nor is it kept for an undo: a field that remembered every worker's password would also
        // grow with every registration.
        QVERIFY(!keepsUndoHistory(passwordFieldOf(screen)));
        CHECK_SECRETS("registration over");
        QCOMPARE(service_
                     .query(QStringLiteral("SELECT COUNT(*) AS n FROM records WHERE "
                                           "body_kind = 'multipart'"))
                     .value(0)
                     .value(QStringLiteral("n"))
                     .toInt(),
                 1);

        // Sign-out: the administrator password typed into the menu's dialog.
        QTest::mouseClick(appBarOf(screen)->leadingButton(), Qt::LeftButton);
        QTRY_VERIFY(terminal.top<Menu>());
        Menu* menu = terminal.top<Menu>();
        CHECK_SECRETS("menu");
        QTest::mouseClick(setuptest::menuEntry(menu, Menu::cerrarSesion), Qt::LeftButton);
        QTRY_VERIFY(setuptest::signOutField(terminal.topDialog()));
        QLineEdit* field = setuptest::signOutField(terminal.topDialog());
        QCOMPARE(field->echoMode(), QLineEdit::Password);
        QTest::keyClicks(field, adminPassword_);
        QCOMPARE(field->text(), adminPassword_);
        CHECK_SECRETS("sign-out password typed");
        QVERIFY(terminal.clickDialogButton(QStringLiteral("Aceptar")));
        CHECK_SECRETS("sign-out sent");
        QTRY_VERIFY_WITH_TIMEOUT(
            terminal.top<Home>() && !setuptest::isLoading(terminal.top<Home>()), kServiceWait);
        QCOMPARE(terminal.navigator()->names(), QStringList{QStringLiteral("/home")});
        CHECK_SECRETS("signed out");
        QCOMPARE(SettingsStore(vt::testing::openTestSettings()).read(keys::usuario), std::nullopt);

        // The debug console of the whole day.
        QVERIFY(!consoleLines().isEmpty());
        for (const QString& line : std::as_const(consoleLines())) {
            QVERIFY2(!line.contains(adminPassword_) && !line.contains(workerPassword_),
                     qPrintable(QStringLiteral("debug output: ") + line));
        }
        // The log file of the whole day: the same lines, and no worker's name either.
        const QString logPath = log->path();
        log.reset();
        QFile logFile(logPath);
        QVERIFY(logFile.open(QIODevice::ReadOnly));
        const QString logged = QString::fromUtf8(logFile.readAll());
        QVERIFY(logged.contains(QStringLiteral("subir_media.php")));
        for (const QString& secret : {adminPassword_, workerPassword_, worker}) {
            for (const QString& line : logged.split(QLatin1Char('\n')))
                QVERIFY2(!line.contains(secret), qPrintable(QStringLiteral("log file: ") + line));
        }
        terminal_ = nullptr;
    }

private:
    void checkSecrets(const char* step)
    {
        const QString where = QString::fromLatin1(step);
        const QStringList secrets{adminPassword_, workerPassword_};
        QWidget* window = terminal_->window();
        QList<QWidget*> widgets = window->findChildren<QWidget*>();
        widgets.prepend(window);
        for (QWidget* widget : std::as_const(widgets)) {
            // A line edit holding a password draws one bullet per character, shown or not.
            if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
                for (const QString& secret : secrets) {
                    if (!edit->text().contains(secret))
                        continue;
                    QVERIFY2(edit->echoMode() == QLineEdit::Password,
                             qPrintable(where + QStringLiteral(": a password in a line edit "
                                                               "with echo mode %1")
                                                    .arg(int(edit->echoMode()))));
                    QCOMPARE(edit->displayText(), QString(edit->text().size(), kBullet));
                }
            }
            if (!widget->isVisible())
                continue;
            for (const QString& text : shownTexts(widget)) {
                for (const QString& secret : secrets) {
                    QVERIFY2(!text.contains(secret),
                             qPrintable(where + QStringLiteral(": a password shown by ") +
                                        QString::fromLatin1(widget->metaObject()->className()) +
                                        QStringLiteral(" ") + widget->objectName() +
                                        QStringLiteral(": ") + text));
                }
            }
        }
        // The stored settings, as bytes on disk.
        const std::unique_ptr<QSettings> settings = vt::testing::openTestSettings();
        QFile file(settings->fileName());
        if (file.open(QIODevice::ReadOnly)) {
            const QByteArray bytes = file.readAll();
            for (const QString& secret : secrets) {
                QVERIFY2(!bytes.contains(secret.toUtf8()),
                         qPrintable(where + QStringLiteral(": a password in the stored "
                                                           "settings")));
            }
        }
    }

    LocalService service_;
    QString adminPassword_;
    QString workerPassword_;
    TestTerminal* terminal_ = nullptr;
};

QTEST_MAIN(TestSecrets)
#include "tst_secrets.moc"
