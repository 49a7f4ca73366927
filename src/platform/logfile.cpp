/*
 * Installs a Qt message handler that turns each message into one line of text, appends it to a
 * size-limited file and passes the message on to the handler found at installation. Qt calls a
 * plain function, so the static handler reaches the object through the file-level pointer. A mutex
 * guards the file, because messages can come from several threads.
 */
#include "platform/logfile.h"

#include "platform/os.h"

#include <QDateTime>
#include <QDir>
#include <QMutexLocker>
#include <QStandardPaths>

namespace vt {

namespace {
const QString kFileName = QStringLiteral("velmora-terminal.log");
LogFile* current = nullptr;

const char* levelOf(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg:
        return "debug";
    case QtInfoMsg:
        return "info";
    case QtWarningMsg:
        return "warning";
    case QtCriticalMsg:
        return "critical";
    case QtFatalMsg:
        return "fatal";
    }
    return "debug";
}
} // namespace

LogFile::LogFile(const QString& folder)
    : folder_(folder)
{
    open();
    outer_ = current;
    current = this;
    // Installed last, so the first message to arrive finds current set and the file already tried.
    // If opening failed, messages are still forwarded.
    previous_ = qInstallMessageHandler(&LogFile::handle);
}

LogFile::~LogFile()
{
    qInstallMessageHandler(previous_);
    current = outer_;
}

QString LogFile::defaultFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QLatin1Char('/') + storeOrganisation + QLatin1Char('/') + storeApplication +
           QStringLiteral("/logs");
}

QString LogFile::path() const
{
    // The file keeps its name after a failed open, so the name alone proves nothing.
    return file_.isOpen() ? file_.fileName() : QString();
}

QString LogFile::oldFileName(int n)
{
    return QStringLiteral("velmora-terminal.%1.log").arg(n);
}

bool LogFile::open()
{
    if (!QDir().mkpath(folder_))
        return false;
    file_.setFileName(QDir(folder_).filePath(kFileName));
    return file_.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text);
}

void LogFile::handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    // Lines may come from threads of Qt's own (the media stack's among them).
    if (LogFile* log = current) {
        log->write(type, context, message);
        if (log->previous_)
            log->previous_(type, context, message);
    }
}

void LogFile::write(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    QByteArray line = QDateTime::currentDateTime()
                          .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"))
                          .toLatin1();
    line += ' ';
    line += levelOf(type);
    // Qt's unnamed category is called "default"; leaving it out keeps ordinary lines short.
    if (context.category && qstrcmp(context.category, "default") != 0) {
        line += ' ';
        line += context.category;
    }
    line += ": ";
    line += message.toUtf8();
    line += '\n';
    QMutexLocker lock(&mutex_);
    if (!file_.isOpen())
        return;
    // Checked before writing: at 262,100 bytes, a 60-byte line would pass 262,144, so it opens the
    // new file instead.
    if (file_.size() + line.size() > maxBytes)
        rotate();
    if (file_.isOpen()) {
        file_.write(line);
        file_.flush(); // a crash keeps every line written before it
    }
}

void LogFile::rotate()
{
    // Windows renames and deletes only closed files, and QFile::rename never replaces one.
    file_.close();
    QDir dir(folder_);
    dir.remove(oldFileName(oldFiles));
    // Highest number first, so each target name is free: .2 becomes .3, then .1 becomes .2.
    for (int n = oldFiles - 1; n >= 1; --n)
        dir.rename(oldFileName(n), oldFileName(n + 1));
    if (!dir.rename(kFileName, oldFileName(1)))
        dir.remove(kFileName); // held open by another program: this one starts afresh anyway
    // If this fails, the file stays closed and write() drops its lines.
    file_.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text);
}

} // namespace vt
