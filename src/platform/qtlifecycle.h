#pragma once
#include "platform/lifecycle.h"

namespace vt {

// Lifecycle notifications from QGuiApplication::applicationStateChanged.
class QtLifecycle : public Lifecycle {
    Q_OBJECT
public:
    explicit QtLifecycle(QObject* parent = nullptr);

    // Ends the application from the event loop (QCoreApplication::quit, queued).
    void requestExit() override;

    static State stateFor(Qt::ApplicationState state);

    // What the application object reports, as the lifecycle sees it: the first activation at
    // start is not a return to the foreground and is not passed on.
    void applicationStateChanged(Qt::ApplicationState state);

private:
    bool wasActive_ = false;
};

} // namespace vt
