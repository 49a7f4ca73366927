#pragma once
// The input of a reply parser's fuzz target: the body of a reply that arrived.
#include "fuzzcheck.h"
#include "service/request.h"

#include <QString>

namespace vtfuzz {

// The input decoded as UTF-8, as the service declares its replies (bytes that are not UTF-8
// become U+FFFD).
inline vt::ServiceReply reply(const uint8_t* data, size_t size)
{
    vt::ServiceReply reply;
    reply.status = vt::ServiceReply::Status::Ok;
    reply.text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    return reply;
}

inline vt::ServiceReply reply(const QString& text)
{
    vt::ServiceReply reply;
    reply.status = vt::ServiceReply::Status::Ok;
    reply.text = text;
    return reply;
}

} // namespace vtfuzz
