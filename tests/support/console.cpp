/*
 * Collects Qt log messages through a message handler that appends to one shared list, then passes
 * them to the handler installed before it. The lookups scan that list.
 */
#include "support/console.h"

#include <QtGlobal>

namespace vt::testing {

namespace {
QtMessageHandler previousHandler = nullptr;
bool capturing = false;

void collect(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    consoleLines().append(message);
    if (previousHandler)
        previousHandler(type, context, message);
}
} // namespace

void captureConsole()
{
    // Installing twice would make previousHandler point at collect() itself, and the first message
    // would then recurse without end.
    if (capturing)
        return;
    capturing = true;
    previousHandler = qInstallMessageHandler(collect);
}

QStringList& consoleLines()
{
    static QStringList lines;
    return lines;
}

bool consoleContains(const QString& text)
{
    for (const QString& line : std::as_const(consoleLines())) {
        if (line.contains(text))
            return true;
    }
    return false;
}

int consoleCount(const QString& line)
{
    return int(consoleLines().count(line));
}

} // namespace vt::testing
