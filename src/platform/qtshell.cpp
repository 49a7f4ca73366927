#include "platform/qtshell.h"

#include <QDebug>
#include <QProcess>
#include <QTimer>
#include <memory>

#ifdef Q_OS_WIN
#include <qt_windows.h>
#endif

namespace vt {

void runCommand(const QString& program, const QStringList& arguments, QObject* context,
                Shell::Done done)
{
    auto* process = new QProcess(context);
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
#ifdef Q_OS_WIN
    // No console window flashing over the terminal.
    process->setCreateProcessArgumentsModifier(
        [](QProcess::CreateProcessArguments* args) { args->flags |= CREATE_NO_WINDOW; });
#endif
    auto answer = std::make_shared<Shell::Done>(std::move(done));
    auto finish = [process, answer, context](bool ok, const QString& error) {
        if (!*answer)
            return;
        Shell::Done callback = std::move(*answer);
        *answer = {};
        process->deleteLater();
        // A failed start may be reported from inside start(): answer from the event loop.
        QTimer::singleShot(0, context,
                           [callback = std::move(callback), ok, error] { callback(ok, error); });
    };
    // A crash also ends in finished(); only a failed start never does.
    QObject::connect(process, &QProcess::finished, process,
                     [finish](int, QProcess::ExitStatus) { finish(true, {}); });
    QObject::connect(process, &QProcess::errorOccurred, process,
                     [finish, process](QProcess::ProcessError error) {
                         if (error == QProcess::FailedToStart)
                             finish(false, process->errorString());
                     });
    process->start(program, arguments);
}

QtShell::QtShell(Os os, Runner run)
    : os_(os)
    , run_(std::move(run))
{
}

void QtShell::openLocationSettings(Done done)
{
    if (os_ == Os::Windows) {
        // Fixed text only: nothing from outside reaches the command line.
        run_(QStringLiteral("cmd"),
             {QStringLiteral("/c"), QStringLiteral("start"),
              QStringLiteral("ms-settings:privacy-location")},
             &context_, std::move(done));
        return;
    }
    qDebug("no location settings page on this system");
    QTimer::singleShot(0, &context_, [done = std::move(done)] { done(true, {}); });
}

} // namespace vt
