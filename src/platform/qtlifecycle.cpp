/*
 * Translates Qt's application states into lifecycle states and emits them. The application object
 * must exist before the constructor runs, or nothing is connected.
 */
#include "platform/qtlifecycle.h"

#include <QGuiApplication>

namespace vt {

QtLifecycle::QtLifecycle(QObject* parent)
    : Lifecycle(parent)
{
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::applicationStateChanged, this,
                &QtLifecycle::applicationStateChanged);
    }
}

void QtLifecycle::applicationStateChanged(Qt::ApplicationState state)
{
    if (state == Qt::ApplicationActive) {
        // wasActive_ is never cleared, so only the first activation is swallowed: Active,
        // Inactive, Active emits Inactive, then Resumed.
        const bool returning = wasActive_;
        wasActive_ = true;
        if (!returning)
            return;
    }
    emit stateChanged(stateFor(state));
}

void QtLifecycle::requestExit()
{
    // Queued, so the caller's own code finishes before quit() runs.
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, &QCoreApplication::quit, Qt::QueuedConnection);
}

Lifecycle::State QtLifecycle::stateFor(Qt::ApplicationState state)
{
    switch (state) {
    case Qt::ApplicationActive:
        return State::Resumed;
    case Qt::ApplicationInactive:
        return State::Inactive;
    case Qt::ApplicationSuspended:
        return State::Paused;
    case Qt::ApplicationHidden:
        return State::Hidden;
    }
    return State::Inactive;
}

} // namespace vt
