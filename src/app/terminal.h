#pragma once
#include "common/context.h"

#include <QHash>
#include <QString>
#include <functional>
#include <memory>

class QWidget;

namespace vt {

class MainWindow;

// The build settings, store and platform the terminal runs with; tests pass their own.
struct TerminalOptions {
    SettingsStore* store = nullptr; // the per-user store; belongs to the caller, outlives the terminal
    QUrl serviceBase;
    QUrl privacyUrl;
    QUrl profilePhotoUrl;
    Timings timings;
    Platform platform;
};

// The options of this build, with the given store.
TerminalOptions buildOptions(SettingsStore* store, const Platform& platform);

// The route table: "/home", "/perfil", "/completo", "/sinubicacion", "/sinfoto", "/sinnada",
// "/calendario", "/beneficios" (those whose screens are part of this build).
QHash<QString, std::function<QWidget*()>> routeTable(AppContext& context);

// The whole terminal: window, navigation stack, overlay, service client and routes, over the
// store it is given.
class Terminal {
public:
    explicit Terminal(const TerminalOptions& options);
    ~Terminal();

    // Opens "/home" as the only route.
    void start();
    // Opens "/home", then prepares and shows the window once the event loop runs, after the
    // steps the sign-in form queued while it was built: the first frame drawn is the settled
    // form, not one drawn before its picture and scroll bars are in place and drawn again.
    void launch();

    MainWindow* window() const { return window_.get(); }
    AppContext& context() { return context_; }

private:
    std::unique_ptr<MainWindow> window_;
    // A client with a connection of its own, made at its first request.
    std::unique_ptr<ServiceClient> service_;
    std::unique_ptr<ImageLoader> images_;
    AppContext context_;
};

} // namespace vt
