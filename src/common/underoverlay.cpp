/*
 * Shows the loading overlay for one request and prepares the step that dismisses it and reports
 * whether the receiver still exists.
 */
#include "common/underoverlay.h"

#include "common/context.h"
#include "ui/overlay.h"

#include <QPointer>
#include <memory>

namespace vt {

UnderOverlay::UnderOverlay(AppContext& context, QObject* receiver)
    : requestContext_(context.overlay ? static_cast<QObject*>(context.overlay) : receiver)
{
    // Shared, because every copy of the release step must dismiss the same ticket.
    auto ticket = std::make_shared<OverlayTicket>();
    if (context.overlay)
        *ticket = context.overlay->mostrar_loading();
    release_ = [ticket, guard = QPointer<QObject>(receiver)] {
        ticket->dismiss();
        return !guard.isNull();
    };
}

} // namespace vt
