/*
 * Sends a form request and, once the reply comes, clears the loading overlay before handing the
 * reply on.
 */
#include "app/requests.h"

#include "app/context.h"
#include "ui/overlay.h"

#include <QPointer>

namespace vt {

void postDismissingOverlay(AppContext& context, const QString& script, const FormFields& fields,
                           QObject* receiver, std::function<void(const QString& reply)> done)
{
    // The overlay lives as long as the window, so it is the request's context.
    QPointer<OverlayHost> overlay(context.overlay);
    // Becomes null if the receiver is destroyed while the request is pending, so done never runs
    // against a deleted screen.
    QPointer<QObject> guard(receiver);
    QObject* requestContext = context.overlay ? static_cast<QObject*>(context.overlay) : receiver;
    context.service->post(script, fields, requestContext,
                          [overlay, guard, done = std::move(done)](const QString& reply) {
                              // Dismissing first leaves done free to show the overlay again.
                              if (overlay)
                                  overlay->dismiss();
                              if (guard)
                                  done(reply);
                          });
}

} // namespace vt
