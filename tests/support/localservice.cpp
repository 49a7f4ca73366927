/*
 * Runs the service executable as a child process on a fresh temporary data folder and reads its
 * standard output until it announces its address. A successful start() fills what baseUrl() and
 * demo() return. query() does not go through the service: it opens the SQLite file in the same
 * folder itself, read-only. A new start() replaces the process, the folder and the values of the
 * one before.
 */
#include "localservice.h"

#include <QDeadlineTimer>
#include <QDebug>
#include <QDir>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>

#ifdef Q_OS_LINUX
#include <csignal>
#include <sys/prctl.h>
#endif

namespace vt::testing {

namespace {
constexpr int kStartTimeoutMs = 30000;
}

LocalService::LocalService() = default;

LocalService::~LocalService()
{
    stop();
}

// Asks the process to end and kills it if it is still there after 5 seconds. The folder stays, so
// dataDir() and query() keep working until the next start().
void LocalService::stop()
{
    if (m_process && m_process->state() != QProcess::NotRunning) {
        m_process->terminate();
        if (!m_process->waitForFinished(5000)) {
            m_process->kill();
            m_process->waitForFinished(5000);
        }
    }
    m_process.reset();
}

bool LocalService::start(const QStringList& extraArgs)
{
    // The old process must be gone before its folder is: assigning m_dir below deletes the
    // previous temporary folder.
    stop();
    m_demo.clear();
    m_baseUrl = QUrl();
    m_dir = std::make_unique<QTemporaryDir>();
    if (!m_dir->isValid()) {
        qWarning() << "LocalService: cannot create a temporary folder:" << m_dir->errorString();
        return false;
    }

    m_process = std::make_unique<QProcess>();
    // The request log goes to the test's own console; stdout carries the start-up lines.
    m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
#ifdef Q_OS_LINUX
    // A test that crashes or times out must not leave its service running.
    m_process->setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
#endif
    QStringList args = {QStringLiteral("--data"), m_dir->path(), QStringLiteral("--seed-demo"),
                        QStringLiteral("--port"), QStringLiteral("0")};
    args += extraArgs;
    m_process->start(QStringLiteral(VT_SERVICE_EXECUTABLE), args);
    if (!m_process->waitForStarted(kStartTimeoutMs)) {
        qWarning() << "LocalService: cannot start" << VT_SERVICE_EXECUTABLE
                   << m_process->errorString();
        return false;
    }

    // A second 30 seconds, counted from the moment the process has started.
    const QDeadlineTimer deadline(kStartTimeoutMs);
    while (!deadline.hasExpired()) {
        while (m_process->canReadLine()) {
            const QString line = QString::fromUtf8(m_process->readLine()).trimmed();
            // "DEMO user Ana Ruiz" is split at the first space after the prefix: key "user", value
            // "Ana Ruiz".
            if (line.startsWith(QLatin1String("DEMO "))) {
                const QString rest = line.mid(5);
                const qsizetype space = rest.indexOf(QLatin1Char(' '));
                if (space > 0)
                    m_demo.insert(rest.left(space), rest.mid(space + 1));
                else
                    m_demo.insert(rest, QString());
            } else if (line.startsWith(QLatin1String("LISTENING "))) {
                m_baseUrl = QUrl(line.mid(10));
                // Returns at once, so DEMO lines printed after this one are not taken in.
                return m_baseUrl.isValid();
            }
        }
        // Checked after the buffered lines are read, so the last output of an ended process still
        // counts.
        if (m_process->state() == QProcess::NotRunning) {
            qWarning() << "LocalService: the service ended before listening, exit code"
                       << m_process->exitCode();
            return false;
        }
        // At least 1 ms, as a negative timeout would wait without limit.
        m_process->waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
    }
    qWarning() << "LocalService: no LISTENING line in time";
    return false;
}

QUrl LocalService::baseUrl() const
{
    return m_baseUrl;
}

QString LocalService::demo(const QString& key) const
{
    return m_demo.value(key);
}

QString LocalService::dataDir() const
{
    return m_dir ? m_dir->path() : QString();
}

// An error gives an empty list, just like a query without rows; only the warning tells them apart.
QList<QVariantMap> LocalService::query(const QString& sql, const QVariantList& binds) const
{
    QList<QVariantMap> rows;
    if (!m_dir)
        return rows;
    // A name of its own for each call, so that no other connection is replaced.
    const QString connection =
        QStringLiteral("vt-localservice-%1").arg(QUuid::createUuid().toString());
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(QDir(m_dir->path()).filePath(QStringLiteral("velmora.sqlite")));
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=5000"));
        if (!db.open()) {
            qWarning() << "LocalService::query: cannot open the database:" << db.lastError();
        } else {
            QSqlQuery q(db);
            q.setForwardOnly(true);
            bool ok = q.prepare(sql);
            if (ok) {
                // Values are bound by position, in the order of the placeholders.
                for (const QVariant& value : binds)
                    q.addBindValue(value);
                ok = q.exec();
            }
            if (!ok) {
                qWarning() << "LocalService::query:" << sql << q.lastError();
            } else {
                while (q.next()) {
                    const QSqlRecord record = q.record();
                    QVariantMap row;
                    // Of two columns with the same name the later one wins; give them aliases in
                    // the SQL.
                    for (int i = 0; i < record.count(); ++i)
                        row.insert(record.fieldName(i), record.value(i));
                    rows.append(row);
                }
            }
        }
        db.close();
    }
    // Only after the block above: the connection must have no QSqlDatabase or QSqlQuery left when
    // it is removed.
    QSqlDatabase::removeDatabase(connection);
    return rows;
}

} // namespace vt::testing
