#pragma once
#include "service/request.h"

#include <QObject>
#include <functional>

namespace vt {

struct AppContext;

// The loading overlay over one request, shown when this is made. The request is tied to
// requestContext() (the overlay host, which lives as long as the window), so that the overlay's
// ticket is let go before the result is handled on every path, even when the receiver has gone
// meanwhile; the handler made by then() runs `done` only while `receiver` exists. For a typed
// call:
//
//   UnderOverlay overlay(context, this);
//   service::salir(*context.service, input, overlay.requestContext(), overlay.then(done));
class UnderOverlay {
public:
    UnderOverlay(AppContext& context, QObject* receiver);

    QObject* requestContext() const { return requestContext_; }

    template <typename Result>
    std::function<void(const Result&)> then(std::function<void(const Result&)> done) const
    {
        return [release = release_, done = std::move(done)](const Result& result) {
            if (release())
                done(result);
        };
    }

private:
    QObject* requestContext_;
    std::function<bool()> release_; // lets the overlay go; true while the receiver exists
};

} // namespace vt
