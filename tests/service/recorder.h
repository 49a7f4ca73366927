#pragma once
#include "service/request.h"

#include <QList>
#include <QObject>
#include <functional>

// Collects the replies of one client; the context is what the callbacks are tied to.
struct Recorder {
    QObject context;
    QList<vt::ServiceReply> replies;

    std::function<void(const vt::ServiceReply&)> callback()
    {
        return [this](const vt::ServiceReply& reply) { replies << reply; };
    }
};
