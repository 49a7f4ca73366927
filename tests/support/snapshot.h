#pragma once
#include <QString>

class QWidget;

namespace vt::testing {

// Renders a widget offscreen to <build>/snapshots/<name>.png and returns the file's path; a file
// that could not be written fails the running test (and gives "").
QString saveSnapshot(QWidget* widget, const QString& name);

} // namespace vt::testing
