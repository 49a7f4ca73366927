/*
 * Filters addresses before the desktop gets them. open() applies canOpen() itself, so false means
 * either refused here or not opened by QDesktopServices.
 */
#include "platform/qturlopener.h"

#include <QDesktopServices>

namespace vt {

bool QtUrlOpener::canOpen(const QUrl& url) const
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !url.host().isEmpty();
}

bool QtUrlOpener::open(const QUrl& url)
{
    if (!canOpen(url))
        return false;
    return QDesktopServices::openUrl(url);
}

} // namespace vt
