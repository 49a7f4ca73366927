#include "app/mainwindow.h"
#include "app/terminal.h"
#include "buildconfig.h"
#include "platform/backends.h"
#include "platform/logfile.h"
#include "platform/qtplatform.h"
#include "platform/translations.h"
#include "settings/store.h"
#include "ui/style.h"

#ifdef VT_SIMULATED_CAMERA
#include "platform/simulated/simulatedcamera.h"
#endif

#include <QApplication>

// The terminal takes no arguments of its own and reads no environment: every setting is a
// setting of the build.
int main(int argc, char* argv[])
{
    // The debug lines also go to a small log file beside the store's data, for IT. Made before
    // the application and gone after it, so that no thread of Qt's still writes to it.
    vt::LogFile log(vt::LogFile::defaultFolder());
    QApplication app(argc, argv);
    qDebug("Velmora Team terminal %s", vt::build::version);
    vt::installQtTranslations();
    vt::checkBackends(vt::defaultBackends());
    vt::style::loadFonts();

    // A demo build answers a fixed position (the setting VT_SIMULATED_POSITION, "lat,lon").
    vt::QtPlatform platform(QStringLiteral(VT_SIMULATED_POSITION));
    vt::Platform layers = platform.platform();
#ifdef VT_SIMULATED_CAMERA
    vt::SimulatedCameraLayer simulatedCamera;
    layers.camera = &simulatedCamera;
#endif
    // The per-user store: the registry under the current user on Windows.
    vt::SettingsStore store;
    vt::Terminal terminal(vt::buildOptions(&store, layers));
    terminal.launch();
    return app.exec();
}
