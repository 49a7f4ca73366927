#pragma once
#include <QString>
#include <QStringList>

namespace vt::testing {

// Starts collecting every line written to the debug console (they are still printed).
void captureConsole();
// The lines collected so far; tests clear it before the step they look at.
QStringList& consoleLines();
// True when a collected line contains `text`.
bool consoleContains(const QString& text);
// How many collected lines are exactly `line`.
int consoleCount(const QString& line);

} // namespace vt::testing
