#pragma once
// One clock-in screen in a whole terminal, with fake camera and location layers, for the tests
// of the clock-in screens.
#include "clockin/camerasession.h"
#include "clockin/clockin.h"
#include "clockin/locationstep.h"
#include "clockin/noticeboard.h"
#include "clockin/photo.h"
#include "clockin/previewbox.h"
#include "common/routes.h"
#include "support/console.h"
#include "support/fakes.h"
#include "support/harness.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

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
        return QTest::qWaitFor([this] {
            return !screen->state().loading &&
                   (!screen->location() || screen->location()->located()) &&
                   (!screen->cameraSession() || screen->cameraSession()->ready());
        });
    }

    Navigator* nav() const { return terminal->navigator(); }
    OverlayHost* overlay() const { return terminal->overlay(); }

    void press(const QString& kind, const QString& password)
    {
        QLineEdit* field = screen->passwordField();
        field->clear();
        QTest::keyClicks(field, password);
        QTest::mouseClick(kind == QLatin1String("Entrada") ? screen->entradaButton()
                                                           : screen->salidaButton(),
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
