/*
 * Assembles the terminal: window, service client and image loader are created, their plain
 * pointers gathered in one context, and the routes built over it given to the navigator. Only then
 * can start() open the home screen.
 */
#include "app/terminal.h"

#include "common/routes.h"

#include "app/mainwindow.h"

#include "buildconfig.h"
#include "service/request.h"
#include "ui/images.h"
#include "ui/navigator.h"
#include <QTimer>

namespace vt {

TerminalOptions buildOptions(SettingsStore* store, const Platform& platform)
{
    // Timings are not set here and keep their defaults.
    TerminalOptions options;
    options.store = store;
    options.serviceBase = QUrl(QString::fromUtf8(build::serviceBaseUrl));
    options.privacyUrl = QUrl(QString::fromUtf8(build::privacyUrl));
    options.profilePhotoUrl = QUrl(QString::fromUtf8(build::profilePhotoUrl));
    options.platform = platform;
    return options;
}

Terminal::Terminal(const TerminalOptions& options)
    : window_(std::make_unique<MainWindow>())
    , service_(std::make_unique<ServiceClient>(options.serviceBase, options.timings.requestTimeout))
    , images_(std::make_unique<ImageLoader>())
{
    context_.navigator = window_->navigator();
    context_.overlay = window_->overlay();
    context_.store = options.store;
    context_.service = service_.get();
    context_.images = images_.get();
    context_.platform = options.platform;
    context_.timings = options.timings;
    context_.serviceBase = options.serviceBase;
    context_.privacyUrl = options.privacyUrl;
    context_.profilePhotoUrl = options.profilePhotoUrl;
    window_->navigator()->setRouteTable(routeTable(context_));
}

// Left to itself, C++ would destroy the members in reverse order, with window_ after the service
// and image loader its screens use.
Terminal::~Terminal()
{
    // Screens go first: they may still reach the store or the service while they are destroyed.
    window_.reset();
}

void Terminal::start()
{
    window_->navigator()->replaceAllNamed(routes::home);
}

void Terminal::launch()
{
    start();
    // A zero timer fires once the event loop runs; with the window as context, the call is dropped
    // if the window is gone by then.
    QTimer::singleShot(0, window_.get(), &MainWindow::prepare);
}

} // namespace vt
