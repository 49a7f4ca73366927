#pragma once
#include "platform/shell.h"

#include <QObject>
#include <QStringList>

namespace vt {

// Runs program with arguments, without input and with its output discarded, and calls done once
// it has ended: done(true, {}) whatever its exit status, done(false, error) when it could not be
// started. No waiting: the answer comes from the process's own signals. Nothing is called once
// context is gone (the process goes with it).
void runCommand(const QString& program, const QStringList& arguments, QObject* context,
                Shell::Done done);

// The system command shell. On Windows, openLocationSettings runs the fixed command
// `cmd /c start ms-settings:privacy-location`; other systems have no such page: a debug line
// says so and done(true) follows from the event loop.
class QtShell : public Shell {
public:
    void openLocationSettings(Done done) override;

private:
    QObject context_;
};

} // namespace vt
