#pragma once

// HTTP by hand for the service's tests: form bodies, raw requests over a plain socket (for what
// a client would not send), and a service process of the test's own (for its log and options).

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

#include <memory>
#include <utility>

class QTcpSocket;

namespace servertest {

inline constexpr int kWaitMs = 30000;

struct HttpReply {
    int status = -1; // -1: no reply in time
    QByteArray contentType;
    QByteArray body;
    QString text() const { return QString::fromUtf8(body); }
};

using Fields = QList<std::pair<QString, QString>>;

// application/x-www-form-urlencoded, every name and value percent-encoded.
QByteArray formEncode(const Fields& fields);

// A POST with a Content-Length, and a Content-Type when one is given.
QByteArray rawPost(const QString& path, const QByteArray& contentType, const QByteArray& body);

// One exchange on a new connection.
HttpReply rawExchange(const QUrl& base, const QByteArray& request);

// Connects to the service; false when no connection was made in time.
bool connectTo(QTcpSocket& socket, const QUrl& base);

// velmora-service run by the test itself (rather than through LocalService), when the test
// reads its log or needs options or limits of its own. It starts with --seed-demo --port 0.
class ServiceProcess {
public:
    // `dataDir`: the data folder; a fresh temporary one when empty.
    explicit ServiceProcess(const QString& dataDir = QString());
    ~ServiceProcess();

    bool start(const QStringList& extraArgs = {});
    QUrl baseUrl() const { return baseUrl_; }
    QString demo(const QString& key) const { return demo_.value(key); }
    QString dataDir() const;
    // Standard output up to and with the LISTENING line.
    QStringList startupLines() const { return startup_; }
    bool running() const { return process_.state() == QProcess::Running; }
    qint64 processId() const { return process_.processId(); }
    // Ends the service at once (SIGKILL on Unix), whatever it is doing.
    void kill();
    // Ends the service; everything it wrote on standard error (the request log) and what it
    // wrote on standard output after LISTENING.
    QString finish();

private:
    std::unique_ptr<QTemporaryDir> ownDir_;
    QString dataDir_;
    QProcess process_;
    QUrl baseUrl_;
    QMap<QString, QString> demo_;
    QStringList startup_;
};

} // namespace servertest
