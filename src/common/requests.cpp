/*
 * Posts a form request while the loading overlay is shown and hands on the reply text once the
 * overlay has been dismissed.
 */
#include "common/requests.h"

#include "common/context.h"
#include "ui/overlay.h"

#include <QPointer>
#include <memory>

namespace vt {

UnderOverlay::UnderOverlay(AppContext& context, QObject* receiver)
    : requestContext_(context.overlay ? static_cast<QObject*>(context.overlay) : receiver)
{
    auto ticket = std::make_shared<OverlayTicket>();
    if (context.overlay)
        *ticket = context.overlay->mostrar_loading();
    release_ = [ticket, guard = QPointer<QObject>(receiver)] {
        ticket->dismiss();
        return !guard.isNull();
    };
}

void postUnderOverlay(AppContext& context, const QString& script, const FormFields& fields,
                      QObject* receiver, std::function<void(const QString& reply)> done)
{
    // This object may end before the reply: the handler made by then() keeps its own copy of the
    // release step, and with it the ticket.
    UnderOverlay overlay(context, receiver);
    context.service->post(script, fields, overlay.requestContext(),
                          overlay.then<QString>(std::move(done)));
}

} // namespace vt
