#include "common/requests.h"

#include "common/context.h"
#include "ui/overlay.h"

#include <QPointer>
#include <memory>

namespace vt {

void postUnderOverlay(AppContext& context, const QString& script, const FormFields& fields,
                      QObject* receiver, std::function<void(const QString& reply)> done)
{
    auto ticket = std::make_shared<OverlayTicket>();
    if (context.overlay)
        *ticket = context.overlay->mostrar_loading();
    // The overlay lives as long as the window, so it is the request's context: the ticket is
    // always let go, whatever happened to the receiver.
    QPointer<QObject> guard(receiver);
    QObject* requestContext = context.overlay ? static_cast<QObject*>(context.overlay) : receiver;
    context.service->post(script, fields, requestContext,
                          [ticket, guard, done = std::move(done)](const QString& reply) {
                              ticket->dismiss();
                              if (guard)
                                  done(reply);
                          });
}

} // namespace vt
