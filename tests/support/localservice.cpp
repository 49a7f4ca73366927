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

void LocalService::stop()
{
    if (process_ && process_->state() != QProcess::NotRunning) {
        process_->terminate();
        if (!process_->waitForFinished(5000)) {
            process_->kill();
            process_->waitForFinished(5000);
        }
    }
    process_.reset();
    // The broker stops its service when the connection closes.
    broker_.reset();
    brokerDataDir_.clear();
}

bool LocalService::start(const QStringList& extraArgs)
{
    stop();
    demo_.clear();
    baseUrl_ = QUrl();
#ifndef VT_SERVICE_EXECUTABLE
    return startThroughBroker(extraArgs);
#else
    dir_ = std::make_unique<QTemporaryDir>();
    if (!dir_->isValid()) {
        qWarning() << "LocalService: cannot create a temporary folder:" << dir_->errorString();
        return false;
    }

    process_ = std::make_unique<QProcess>();
    // The request log goes to the test's own console; stdout carries the start-up lines.
    process_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
#ifdef Q_OS_LINUX
    // A test that crashes or times out must not leave its service running.
    process_->setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
#endif
    QStringList args = {QStringLiteral("--data"), dir_->path(), QStringLiteral("--seed-demo"),
                        QStringLiteral("--port"), QStringLiteral("0")};
    args += extraArgs;
    process_->start(QStringLiteral(VT_SERVICE_EXECUTABLE), args);
    if (!process_->waitForStarted(kStartTimeoutMs)) {
        qWarning() << "LocalService: cannot start" << VT_SERVICE_EXECUTABLE
                   << process_->errorString();
        return false;
    }
    return readStart(*process_, [this] {
        if (process_->state() != QProcess::NotRunning)
            return false;
        qWarning() << "LocalService: the service ended before listening, exit code"
                   << process_->exitCode();
        return true;
    });
#endif
}

bool LocalService::startThroughBroker(const QStringList& extraArgs)
{
    const QString broker = qEnvironmentVariable("VT_SERVICE_BROKER");
    const qsizetype colon = broker.lastIndexOf(QLatin1Char(':'));
    if (colon < 0) {
        qWarning() << "LocalService: this build has no local service, and VT_SERVICE_BROKER "
                      "(host:port of the Linux build's broker) is not set";
        return false;
    }
    broker_ = std::make_unique<QTcpSocket>();
    broker_->connectToHost(broker.left(colon), quint16(broker.mid(colon + 1).toUInt()));
    if (!broker_->waitForConnected(kStartTimeoutMs)) {
        qWarning() << "LocalService: cannot reach the broker at" << broker
                   << broker_->errorString();
        return false;
    }
    broker_->write(extraArgs.join(QLatin1Char('\t')).toUtf8() + '\n');
    return readStart(*broker_, [this] {
        if (broker_->state() == QAbstractSocket::ConnectedState)
            return false;
        qWarning() << "LocalService: the broker closed the connection";
        return true;
    });
}

bool readServiceStart(QIODevice& from, int timeoutMs, const std::function<bool()>& ended,
                      ServiceStart& start, const std::function<bool(const QString&)>& otherLine)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        while (from.canReadLine()) {
            const QString line = QString::fromUtf8(from.readLine()).trimmed();
            start.lines << line;
            if (line.startsWith(QLatin1String("DEMO "))) {
                const QString rest = line.mid(5);
                const qsizetype space = rest.indexOf(QLatin1Char(' '));
                if (space > 0)
                    start.demo.insert(rest.left(space), rest.mid(space + 1));
                else
                    start.demo.insert(rest, QString());
            } else if (line.startsWith(QLatin1String("LISTENING "))) {
                start.baseUrl = QUrl(line.mid(10));
                return start.baseUrl.isValid();
            } else if (otherLine && !otherLine(line)) {
                return false;
            }
        }
        if (ended())
            return false;
        from.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
    }
    qWarning() << "the service wrote no LISTENING line in time";
    return false;
}

bool LocalService::readStart(QIODevice& from, const std::function<bool()>& ended)
{
    ServiceStart start;
    const bool listening =
        readServiceStart(from, kStartTimeoutMs, ended, start, [this](const QString& line) {
            if (line.startsWith(QLatin1String("DATA "))) {
                // The broker's folder on the Linux side; Wine shows the Linux root as Z:.
                brokerDataDir_ = QStringLiteral("Z:") + line.mid(5);
            } else if (line.startsWith(QLatin1String("ENDED "))) {
                qWarning() << "LocalService: the service ended before listening, exit code"
                           << line.mid(6);
                return false;
            }
            return true;
        });
    demo_ = start.demo;
    baseUrl_ = start.baseUrl;
    return listening;
}

QUrl LocalService::baseUrl() const
{
    return baseUrl_;
}

QString LocalService::demo(const QString& key) const
{
    return demo_.value(key);
}

QString LocalService::dataDir() const
{
    if (!brokerDataDir_.isEmpty())
        return brokerDataDir_;
    return dir_ ? dir_->path() : QString();
}

QList<QVariantMap> LocalService::query(const QString& sql, const QVariantList& binds) const
{
    QList<QVariantMap> rows;
    if (dataDir().isEmpty())
        return rows;
    const QString connection =
        QStringLiteral("vt-localservice-%1").arg(QUuid::createUuid().toString());
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(QDir(dataDir()).filePath(QStringLiteral("velmora.sqlite")));
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=5000"));
        if (!db.open()) {
            qWarning() << "LocalService::query: cannot open the database:" << db.lastError();
        } else {
            QSqlQuery q(db);
            q.setForwardOnly(true);
            bool ok = q.prepare(sql);
            if (ok) {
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
                    for (int i = 0; i < record.count(); ++i)
                        row.insert(record.fieldName(i), record.value(i));
                    rows.append(row);
                }
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
    return rows;
}

} // namespace vt::testing
