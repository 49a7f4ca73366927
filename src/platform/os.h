#pragma once
#include <QString>

namespace vt {

// The systems on which the platform layers behave differently. Every variant is compiled
// everywhere: the running system picks its own (runningOs()), a test may pick any of them.
enum class Os { Windows, Other };

// Decided at run time from the kernel Qt reports.
Os runningOs();

// Where the per-user store keeps its values on the given system, as QSettings names it: the
// registry key "\HKEY_CURRENT_USER\Software\<organisation>\<application>" on Windows, the file
// "<config folder>/<organisation>/<application>.conf" elsewhere (the config folder honours
// XDG_CONFIG_HOME).
QString settingsStoreLocation(Os os);

} // namespace vt
