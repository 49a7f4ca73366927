#pragma once
#include <QFile>
#include <QMutex>
#include <QString>
#include <QtGlobal>

namespace vt {

// Copies every debug line to a small log file as well, with its date and time, for IT to read
// when a branch calls: on Windows the debug output is seen by nobody at a branch. The lines go on
// to the handler that was installed before (the console, or the Windows debug output).
//
// The file is <folder>/velmora-terminal.log. Past maxBytes it is renamed velmora-terminal.1.log
// (the older ones move up to .2 and .3; the oldest is dropped), so the folder never holds more
// than four files of at most maxBytes each. The lines are what the program writes to the debug
// console: the request layer logs field names only, and no line carries a password or a
// worker's name.
//
// One at a time: the newest instance receives the lines until it is destroyed.
class LogFile {
public:
    static constexpr qint64 maxBytes = 256 * 1024;
    static constexpr int oldFiles = 3;

    explicit LogFile(const QString& folder);
    ~LogFile();
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;

    // The terminal's per-user log folder, named like the store: %LOCALAPPDATA%\Velmora\Velmora
    // Team\logs on Windows, ~/.local/share/Velmora/Velmora Team/logs on Linux.
    static QString defaultFolder();
    // The file being written; "" when it could not be opened.
    QString path() const;
    // The name of the older file `n` (1 the newest of them).
    static QString oldFileName(int n);

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message);
    void write(QtMsgType type, const QMessageLogContext& context, const QString& message);
    bool open();
    void rotate();

    QString folder_;
    QFile file_;
    QMutex mutex_;
    QtMessageHandler previous_ = nullptr;
    LogFile* outer_ = nullptr;
};

} // namespace vt
