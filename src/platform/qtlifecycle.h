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
};

} // namespace vt
