#pragma once
#include "platform/urlopener.h"

namespace vt {

// Opens web addresses in the system's browser (QDesktopServices). Only http and https
// addresses with a host are opened: anything else (files, scripts, other schemes) is refused.
class QtUrlOpener : public UrlOpener {
public:
    bool canOpen(const QUrl& url) const override;
    bool open(const QUrl& url) override;
};

} // namespace vt
