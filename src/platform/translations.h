#pragma once

class QTranslator;

namespace vt {

// Installs Qt's own Spanish texts (the descriptions of network, file and camera failures among
// them), so that a failure Qt describes reaches the worker in Spanish. Looked for beside the
// program ("translations", where windeployqt puts them on Windows) and then where Qt keeps its
// translations. A text Qt has not translated stays as Qt gives it. The translator installed (it
// belongs to the application), or null when none was found.
QTranslator* installQtTranslations();

} // namespace vt
