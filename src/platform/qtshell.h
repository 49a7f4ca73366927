#pragma once
#include "platform/os.h"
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

// The system command shell. The Windows variant runs the fixed command
// `cmd /c start ms-settings:privacy-location` for openLocationSettings; other systems have no such
// page: a debug line says so and done(true) follows from the event loop.
class QtShell : public Shell {
public:
    // How a command is run; runCommand unless a test watches the commands instead.
    using Runner = std::function<void(const QString& program, const QStringList& arguments,
                                      QObject* context, Done done)>;

    explicit QtShell(Os os = runningOs(), Runner run = runCommand);

    void openLocationSettings(Done done) override;

private:
    Os os_;
    Runner run_;
    QObject context_;
};

} // namespace vt
