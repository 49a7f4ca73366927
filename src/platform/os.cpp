/*
 * Tells Windows from other systems at run time and builds the settings location for either one,
 * whichever is running.
 */
#include "platform/os.h"

#include "settings/store.h"

#include <QStandardPaths>
#include <QSysInfo>

namespace vt {

Os runningOs()
{
    return QSysInfo::kernelType() == QLatin1String("winnt") ? Os::Windows : Os::Other;
}

QString settingsStoreLocation(Os os)
{
    switch (os) {
    case Os::Windows:
        return QStringLiteral("\\HKEY_CURRENT_USER\\Software\\%1\\%2")
            .arg(storeOrganisation, storeApplication);
    case Os::Other:
        break;
    }
    // With a config folder of /home/u/.config, organisation A and application B, this gives
    // /home/u/.config/A/B.conf.
    return QStringLiteral("%1/%2/%3.conf")
        .arg(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation),
             storeOrganisation, storeApplication);
}

} // namespace vt
