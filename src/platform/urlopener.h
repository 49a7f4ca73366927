#pragma once
#include <QUrl>

namespace vt {

// Opens addresses in an external application (the system's web browser).
class UrlOpener {
public:
    virtual ~UrlOpener() = default;
    virtual bool canOpen(const QUrl& url) const = 0;
    virtual bool open(const QUrl& url) = 0;
};

} // namespace vt
