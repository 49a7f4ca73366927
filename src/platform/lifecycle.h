#pragma once
#include <QObject>

namespace vt {

// Application lifecycle: "resumed" when the application comes back to the foreground.
class Lifecycle : public QObject {
    Q_OBJECT
public:
    enum class State { Resumed, Inactive, Paused, Hidden };
    using QObject::QObject;
    ~Lifecycle() override = default;
    // Asks the platform to end the application.
    virtual void requestExit() = 0;
signals:
    void stateChanged(vt::Lifecycle::State state);
};

} // namespace vt
