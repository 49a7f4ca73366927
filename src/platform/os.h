#pragma once
#include <QString>

#include <memory>

class QSettings;

namespace vt {

// The systems on which the platform layers behave differently. Every variant is compiled
// everywhere: the running system picks its own (runningOs()), a test may pick any of them.
enum class Os { Windows, Other };

// Decided at run time from the kernel Qt reports.
Os runningOs();

// The per-user store's organisation and application names: its registry key or file is named
// after them (settingsStoreLocation), and so is the folder of the log file.
inline const QString storeOrganisation = QStringLiteral("Velmora");
inline const QString storeApplication = QStringLiteral("Velmora Team");

// The per-user store in the system's own format (QSettings native format, user scope).
std::unique_ptr<QSettings> openNativeStore();

// Where the per-user store keeps its values on the given system, as QSettings names it: the
// registry key "\HKEY_CURRENT_USER\Software\<organisation>\<application>" on Windows, the file
// "<config folder>/<organisation>/<application>.conf" elsewhere (the config folder honours
// XDG_CONFIG_HOME).
QString settingsStoreLocation(Os os);

} // namespace vt
