/*
 * Talks HTTP to the service over a plain socket and runs that service as a child process, so a
 * test controls the exact bytes it sends. A test starts the process, takes the base URL read from
 * its output and hands it to rawExchange with a request, for instance one built by rawPost. Waits
 * block for up to kWaitMs and need no running event loop. Failure shows as false or as a default
 * HttpReply.
 */
#include "exchange.h"

#include "support/localservice.h"

#include <QDeadlineTimer>
#include <QDebug>
#include <QTcpSocket>

namespace servertest {

namespace {

// Takes one whole reply from the front of `data`, if there is one.
std::optional<HttpReply> takeReply(QByteArray* data)
{
    // Until a whole reply is there the buffer stays untouched, so the caller can append more bytes
    // and ask again.
    const qsizetype headerEnd = data->indexOf("\r\n\r\n");
    if (headerEnd < 0)
        return std::nullopt;
    const QList<QByteArray> lines = data->left(headerEnd).split('\n');
    // -1 marks a missing Content-Length, while 0 is a valid empty body. Without the header a reply
    // never counts as whole.
    qsizetype length = -1;
    HttpReply reply;
    for (const QByteArray& line : lines.mid(1)) {
        const qsizetype colon = line.indexOf(':');
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (name == "content-length")
            length = value.toLongLong();
        else if (name == "content-type")
            reply.contentType = value;
    }
    // The 4 is the blank line's "\r\n\r\n". With headerEnd at 60 and a length of 5, the buffer
    // must hold 69 bytes.
    if (length < 0 || data->size() - headerEnd - 4 < length)
        return std::nullopt;
    const QList<QByteArray> statusLine = lines.first().split(' ');
    reply.status = statusLine.size() > 1 ? statusLine[1].toInt() : 0;
    reply.body = data->mid(headerEnd + 4, length);
    // Bytes after this reply stay in the buffer for the next call.
    data->remove(0, headerEnd + 4 + length);
    return reply;
}

// Waits for one whole reply (with a Content-Length) on the socket.
HttpReply readReply(QTcpSocket& socket, QByteArray* pending)
{
    // One deadline covers the whole reply, so data trickling in cannot extend the wait.
    const QDeadlineTimer deadline(kWaitMs);
    while (true) {
        *pending += socket.readAll();
        // Parsing comes before the checks for giving up, so a reply that arrives just as the peer
        // closes is still returned.
        if (auto reply = takeReply(pending))
            return *reply;
        if (deadline.hasExpired() ||
            (socket.state() != QAbstractSocket::ConnectedState && socket.bytesAvailable() == 0))
            return {};
        socket.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
    }
}

} // namespace

QByteArray formEncode(const Fields& fields)
{
    QByteArray body;
    for (const auto& [name, value] : fields) {
        // Encoding each part keeps separators unambiguous: a = "x y" and b = "&" give
        // a=x%20y&b=%26.
        if (!body.isEmpty())
            body += '&';
        body += QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value);
    }
    return body;
}

QByteArray rawPost(const QString& path, const QByteArray& contentType, const QByteArray& body)
{
    QByteArray request = "POST " + path.toUtf8() + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    if (!contentType.isEmpty())
        request += "Content-Type: " + contentType + "\r\n";
    // The length counts bytes, not characters, because the body is already encoded.
    request += "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
    return request;
}

bool connectTo(QTcpSocket& socket, const QUrl& base)
{
    socket.connectToHost(base.host(), quint16(base.port()));
    return socket.waitForConnected(kWaitMs);
}

HttpReply rawExchange(const QUrl& base, const QByteArray& request)
{
    QTcpSocket socket;
    if (!connectTo(socket, base))
        return {};
    socket.write(request);
    QByteArray pending;
    return readReply(socket, &pending);
}

ServiceProcess::ServiceProcess(const QString& dataDir)
    : dataDir_(dataDir)
{
    // A temporary folder made here lasts as long as this object; a folder passed in is left in
    // place.
    if (dataDir_.isEmpty()) {
        ownDir_ = std::make_unique<QTemporaryDir>();
        dataDir_ = ownDir_->path();
    }
}

ServiceProcess::~ServiceProcess()
{
    finish();
}

QString ServiceProcess::dataDir() const
{
    return dataDir_;
}

bool ServiceProcess::start(const QStringList& extraArgs)
{
    process_.start(QStringLiteral(VT_SERVICE_EXECUTABLE),
                   QStringList{"--data", dataDir_, "--seed-demo", "--port", "0"} + extraArgs);
    if (!process_.waitForStarted(kWaitMs))
        return false;
    vt::testing::ServiceStart start;
    const bool listening = vt::testing::readServiceStart(
        process_, kWaitMs, [this] { return process_.state() == QProcess::NotRunning; }, start);
    // Kept even when the start failed, so a test can look at what was printed.
    startup_ = start.lines;
    demo_ = start.demo;
    baseUrl_ = start.baseUrl;
    if (listening)
        return true;
    qWarning() << "the service did not start:" << process_.readAllStandardError();
    return false;
}

void ServiceProcess::kill()
{
    // Gives the service no chance to shut down in order. The data folder remains, so start() can
    // run on it again.
    process_.kill();
    process_.waitForFinished(kWaitMs);
}

QString ServiceProcess::finish()
{
    // Asks first and forces the end only after kWaitMs. A second call skips this and returns just
    // output not yet read.
    if (process_.state() != QProcess::NotRunning) {
        process_.terminate();
        if (!process_.waitForFinished(kWaitMs)) {
            process_.kill();
            process_.waitForFinished(kWaitMs);
        }
    }
    return QString::fromUtf8(process_.readAllStandardError() + process_.readAllStandardOutput());
}

} // namespace servertest
