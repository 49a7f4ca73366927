/*
 * Answers Granted without looking at the permission. The zero timers are bound to context_, so
 * destroying the layer drops answers still waiting.
 */
#include "platform/qtpermissions.h"

#include <QTimer>

namespace vt {

void QtPermissionLayer::status(Permission permission, Done done)
{
    Q_UNUSED(permission);
    QTimer::singleShot(0, &context_, [done = std::move(done)] { done(PermissionStatus::Granted); });
}

void QtPermissionLayer::request(Permission permission, Done done)
{
    Q_UNUSED(permission);
    QTimer::singleShot(0, &context_, [done = std::move(done)] { done(PermissionStatus::Granted); });
}

} // namespace vt
