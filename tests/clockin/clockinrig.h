#pragma once
// One clock-in screen in a whole terminal, with fake camera and location layers, for the tests
// of the clock-in screens.
#include "clockin/camerasession.h"
#include "clockin/clockin.h"
#include "clockin/locationstep.h"
#include "clockin/avisero.h"
#include "clockin/photo.h"
#include "clockin/previewbox.h"
#include "common/routes.h"
#include "settings/diseno.h"
#include "support/console.h"
#include "support/fakes.h"
#include "support/harness.h"
#include "ui/appbar.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>
#include <QToolButton>

namespace vt::testing {

// What the terminal writes to the debug console from here on.
struct ConsoleLog {
    ConsoleLog()
    {
        captureConsole();
        consoleLines().clear();
    }
    bool has(const QString& line) const { return consoleCount(line) > 0; }
    int count(const QString& line) const { return consoleCount(line); }
};

inline const QString kWorkerCheck = QStringLiteral("confirmar_trabajador.php");
inline const QString kUpload = QStringLiteral("subir_media.php");
inline const QString kNotice = QStringLiteral("avisero.php");

inline QByteArray noticeJson(const QByteArray& respuesta = "1")
{
    return "{\"respuesta\":\"" + respuesta +
           "\",\"titulo\":\"Aviso\",\"coltit\":\"#ffffff\",\"fondotit\":\"033f75\","
           "\"mensaje\":\"<p>Hola <b>equipo</b></p>\"}";
}

// The clock type whose screen a clock-in route opens.
inline QString clockTypeOf(const QString& route)
{
    for (const QString type : {"1", "2", "3", "4"}) {
        if (routes::forClockType(type) == route)
            return type;
    }
    return {};
}

// The parts of a clock-in screen, found as a user finds them by what they show (the widgets by
// the object names the screen gives them), and the parts its variant has (null where it has none).
template <class T = QWidget> T* childOf(const QObject* screen, const QString& name = {})
{
    return screen ? screen->findChild<T*>(name) : nullptr;
}
inline QLineEdit* passwordFieldOf(const ClockInScreen* screen)
{
    return childOf<QLineEdit>(screen, QStringLiteral("passwordField"));
}
inline QPushButton* entradaOf(const ClockInScreen* screen)
{
    return childOf<QPushButton>(screen, QStringLiteral("Entrada"));
}
inline QPushButton* salidaOf(const ClockInScreen* screen)
{
    return childOf<QPushButton>(screen, QStringLiteral("Salida"));
}
// The app bar of the page (with the menu control), not the loading view's.
inline AppBar* appBarOf(const ClockInScreen* screen)
{
    return childOf<AppBar>(screen, QStringLiteral("clockInBar"));
}
// The branch banner under the title band.
inline QLabel* branchBandOf(const ClockInScreen* screen)
{
    return childOf<QLabel>(screen, QStringLiteral("branchBand"));
}
inline PreviewBox* previewOf(const ClockInScreen* screen)
{
    return childOf<PreviewBox>(screen);
}
inline QToolButton* cameraSwitchOf(const ClockInScreen* screen)
{
    PreviewBox* preview = previewOf(screen);
    return preview ? preview->switchButton() : nullptr;
}
inline CameraSession* cameraSessionOf(const ClockInScreen* screen)
{
    return childOf<CameraSession>(screen);
}
inline LocationStep* locationOf(const ClockInScreen* screen)
{
    return childOf<LocationStep>(screen);
}
inline Diseno* designOf(const ClockInScreen* screen)
{
    return childOf<Diseno>(screen);
}
// True once the screen has taken over its stored settings (account, branch, clock type) and
// shows its page, not the loading view. It takes them over in a call that it posts to itself
// when it is built and that the event loop delivers before any input reaches the screen; so that
// a test that presses at once does not overtake it, the call is delivered here first, as the
// loop would.
inline bool settingsRead(ClockInScreen* screen)
{
    QCoreApplication::sendPostedEvents(screen, QEvent::MetaCall);
    auto* loading = childOf(screen, QStringLiteral("clockInLoading"));
    return loading && !loading->isVisibleTo(screen);
}
// True while a registration holds the press: "Entrada" is greyed out and takes no press.
inline bool pressHeld(const ClockInScreen* screen)
{
    return !entradaOf(screen)->isEnabled();
}
// True while the preview box shows the photo of a registration (looked up, shown, or its error)
// instead of the camera.
inline bool photoShown(const ClockInScreen* screen)
{
    const PreviewBox* preview = previewOf(screen);
    if (!preview)
        return false;
    const PreviewBox::Showing showing = preview->showing();
    return showing == PreviewBox::Showing::Checking || showing == PreviewBox::Showing::Photo ||
           showing == PreviewBox::Showing::Error;
}
// True when the screen can take a registration: its settings read, and the position known and
// the camera ready where its variant has them.
inline bool readyForPress(ClockInScreen* screen)
{
    if (!screen || !settingsRead(screen))
        return false;
    const LocationStep* location = locationOf(screen);
    const CameraSession* camera = cameraSessionOf(screen);
    return (!location || location->located()) && (!camera || camera->ready());
}

// The notice board: its title line, the notice and "Cerrar".
inline QLabel* titleLineOf(const Avisero* board)
{
    return childOf<QLabel>(board, QStringLiteral("noticeTitle"));
}
inline QTextBrowser* noticeOf(const Avisero* board)
{
    return childOf<QTextBrowser>(board);
}
inline QPushButton* closeOf(const Avisero* board)
{
    return childOf<QPushButton>(board, QStringLiteral("noticeClose"));
}

// One clock-in screen in a whole terminal.
struct Rig {
    FakePlatform fakes;
    std::unique_ptr<TestTerminal> terminal;
    QString route = routes::completo;
    QPointer<ClockInScreen> screen;

    explicit Rig(const QUrl& base, const QMap<QString, QString>& stored = {}, int cameras = 1,
                 Timings timings = fastTimings(), const QString& clockInRoute = routes::completo)
        : route(clockInRoute)
    {
        clearStoredSettings();
        QMap<QString, QString> settings{{QStringLiteral("usuario"), QStringLiteral("empresa-demo")},
                                        {QStringLiteral("tipo_checador"), clockTypeOf(route)},
                                        {QStringLiteral("sucursal"), QString()},
                                        {QStringLiteral("nsucursal"), QStringLiteral("Ninguna")}};
        for (auto it = stored.cbegin(); it != stored.cend(); ++it)
            settings.insert(it.key(), it.value());
        storeSettings(settings);
        for (int i = 1; i <= cameras; ++i)
            fakes.camera.addCamera(QStringLiteral("Cámara %1").arg(i));
        terminal = std::make_unique<TestTerminal>(base, fakes.platform(), timings);
        terminal->window()->prepare();
    }

    // Opens the clock-in route as the only route.
    void open()
    {
        terminal->navigator()->replaceAllNamed(route);
        screen = terminal->top<ClockInScreen>();
    }

    // Opens the screen and waits until it can take a registration.
    bool openReady()
    {
        open();
        return waitReady();
    }

    // Waits until the open screen can take a registration (again).
    bool waitReady() const
    {
        if (!screen)
            return false;
        return QTest::qWaitFor([this] { return readyForPress(screen); });
    }

    Navigator* nav() const { return terminal->navigator(); }
    OverlayHost* overlay() const { return terminal->overlay(); }

    void press(const QString& kind, const QString& password)
    {
        QLineEdit* field = passwordFieldOf(screen);
        field->clear();
        QTest::keyClicks(field, password);
        QTest::mouseClick(kind == QLatin1String("Entrada") ? entradaOf(screen) : salidaOf(screen),
                          Qt::LeftButton);
    }

    // A press with the password, then "Aceptar" on the confirmation question; false when the
    // question does not come.
    bool pressAndConfirm(const QString& kind, const QString& password)
    {
        press(kind, password);
        return waitForConfirmation() && terminal->clickDialogButton(QStringLiteral("Aceptar"));
    }

    QString confirmationText() const
    {
        ModalDialog* dialog = terminal->topDialog();
        auto* label =
            dialog ? dialog->findChild<QLabel*>(QStringLiteral("confirmationText")) : nullptr;
        return label ? label->text() : QString();
    }

    bool waitForConfirmation() const
    {
        return QTest::qWaitFor([this] { return !confirmationText().isEmpty(); });
    }

    bool waitForMessage(const QString& text) const
    {
        return QTest::qWaitFor([this, text] { return terminal->topMessage() == text; });
    }

    Avisero* topBoard() const { return terminal->top<Avisero>(); }

    // The quiet busy cue under the buttons.
    bool busyCueShown() const
    {
        auto* cue = screen ? screen->findChild<QWidget*>(QStringLiteral("busyCue")) : nullptr;
        return cue && cue->isVisibleTo(screen);
    }
};

// "Tomando Ubicación" is what the screen shows in place of the buttons.
inline bool tomandoUbicacionShown(ClockInScreen* screen)
{
    for (QLabel* label : screen->findChildren<QLabel*>()) {
        if (label->text() == QStringLiteral("Tomando Ubicación") && label->isVisibleTo(screen))
            return true;
    }
    return false;
}

// The local service checks passwords with a deliberately slow hash: the generous time-out of
// fastTimings gives it time.
inline Timings serviceTimings()
{
    return fastTimings();
}

// The bottom-right quarter of a fake camera's picture carries the shot's own colour.
inline QRgb shotColourOf(const QImage& photo)
{
    return photo.pixelColor(photo.width() - 2, photo.height() - 2).rgb();
}

inline QString photoPath()
{
    return photoFilePath();
}

} // namespace vt::testing
