/*
 * Tells Windows from other systems at run time and describes the per-user settings store: one
 * function opens it, another spells out its location for a given system.
 */
#include "platform/os.h"

#include <QSettings>


#include <QStandardPaths>
#include <QSysInfo>

namespace vt {

Os runningOs()
{
    return QSysInfo::kernelType() == QLatin1String("winnt") ? Os::Windows : Os::Other;
}

std::unique_ptr<QSettings> openNativeStore()
{
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                       storeOrganisation, storeApplication);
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
    // One arg() call fills all three places in a single pass, so a "%2" inside the folder's path
    // stays untouched.
    return QStringLiteral("%1/%2/%3.conf")
        .arg(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation),
             storeOrganisation, storeApplication);
}

} // namespace vt
