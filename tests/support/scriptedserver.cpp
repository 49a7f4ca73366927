#include "support/scriptedserver.h"

#include "requestbody.h"

#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <utility>

#include <algorithm>
#include <memory>

namespace vt::testing {

namespace {

constexpr qsizetype kMaxHead = 64 * 1024;
// Compared with the announced length, so a body that is too large is refused before it is
// collected.
constexpr qsizetype kMaxBody = 256 * 1024 * 1024;

using Headers = QList<QPair<QByteArray, QByteArray>>;

// The first match wins. A missing header and an empty one both give an empty result.
QByteArray findHeader(const Headers& headers, const QByteArray& name)
{
    for (const auto& [key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return {};
}

Headers parseHeaderLines(const QList<QByteArray>& lines)
{
    Headers headers;
    for (const QByteArray& line : lines) {
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }
    return headers;
}

// "Text/HTML; charset=UTF-8" becomes "text/html", ready for an exact comparison.
QByteArray mediaTypeOf(const QByteArray& contentType)
{
    const qsizetype semicolon = contentType.indexOf(';');
    return (semicolon < 0 ? contentType : contentType.left(semicolon)).trimmed().toLower();
}

// Form and multipart bodies are read by the local service's own parsers; a body they refuse
// leaves the fields or parts empty.
void parseBody(ReceivedRequest* request)
{
    const QByteArray contentType = request->header("Content-Type");
    if (mediaTypeOf(contentType) == "application/x-www-form-urlencoded") {
        request->form = vtserver::parseFormBody(request->body).fields.list();
        return;
    }
    const auto boundary = vtserver::multipartBoundary(contentType);
    if (!boundary)
        return;
    for (const vtserver::MultipartPart& part :
         vtserver::parseMultipartBody(*boundary, request->body).parts) {
        ReceivedPart received;
        received.name = part.name.toUtf8();
        // Kept apart from the name itself, so that an empty file name can be told from none.
        received.hasFilename = part.fileName.has_value();
        received.filename = part.fileName.value_or(QString()).toUtf8();
        received.contentType = part.contentType;
        received.body = part.data;
        request->parts.append(received);
    }
}

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 204:
        return "No Content";
    case 400:
        return "Bad Request";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    default:
        // Any other code still gets a complete status line.
        return "Status";
    }
}

} // namespace

Behaviour Behaviour::reply(QByteArray body, QByteArray contentType, int status)
{
    Behaviour behaviour;
    behaviour.body = std::move(body);
    behaviour.contentType = std::move(contentType);
    behaviour.status = status;
    return behaviour;
}

Behaviour Behaviour::never()
{
    Behaviour behaviour;
    behaviour.neverAnswer = true;
    return behaviour;
}

Behaviour Behaviour::hangUp()
{
    Behaviour behaviour;
    behaviour.closeWithoutAnswer = true;
    return behaviour;
}

Behaviour Behaviour::garbage(QByteArray bytes)
{
    Behaviour behaviour;
    behaviour.body = std::move(bytes);
    behaviour.notHttp = true;
    return behaviour;
}

// Replaces any delay already set. On never() or hangUp() it has no effect, because answer() looks
// at those first.
Behaviour Behaviour::delayed(int delayMs, Behaviour behaviour)
{
    behaviour.delayMs = delayMs;
    return behaviour;
}

QByteArray ReceivedRequest::header(const QByteArray& name) const
{
    return findHeader(headers, name);
}

// Unlike header(), tells a header sent with an empty value from one not sent.
bool ReceivedRequest::hasHeader(const QByteArray& name) const
{
    for (const auto& entry : headers)
        if (entry.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QString ReceivedRequest::field(const QString& name) const
{
    for (const auto& [key, value] : form)
        if (key == name)
            return value;
    return {};
}

QStringList ReceivedRequest::fieldNames() const
{
    QStringList names;
    for (const auto& entry : form)
        names << entry.first;
    return names;
}

// The pointer leads into `parts`: it is valid only while this request lives and its list is
// unchanged.
const ReceivedPart* ReceivedRequest::part(const QByteArray& name) const
{
    for (const ReceivedPart& p : parts)
        if (p.name == name)
            return &p;
    return nullptr;
}

QList<QByteArray> ReceivedRequest::partNames() const
{
    QList<QByteArray> names;
    for (const ReceivedPart& p : parts)
        names << p.name;
    return names;
}

ScriptedServer::ScriptedServer(QObject* parent)
    : QObject(parent)
    , server_(new QTcpServer(this))
{
    default_ = Behaviour::reply("Not Found", "text/plain", 404);
    connect(server_, &QTcpServer::newConnection, this, &ScriptedServer::onNewConnection);
}

ScriptedServer::~ScriptedServer()
{
    // Cuts the sockets' handlers first, so that deleting the server, which owns the sockets, does
    // not call back into this half-destroyed object.
    closeConnections();
    delete server_;
}

bool ScriptedServer::listen()
{
    // Port 0 lets the system choose. A call while already listening keeps the port.
    if (!server_->isListening() && !server_->listen(QHostAddress::LocalHost, 0))
        return false;
    port_ = server_->serverPort();
    return true;
}

void ScriptedServer::stopListening()
{
    // port_ keeps its value, so baseUrl() stays the same and resumeListening() can take the port
    // again.
    server_->close();
}

bool ScriptedServer::resumeListening()
{
    return server_->isListening() || server_->listen(QHostAddress::LocalHost, port_);
}

quint16 ScriptedServer::port() const
{
    return port_;
}

QUrl ScriptedServer::baseUrl() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port()));
}

void ScriptedServer::on(const QString& script, Behaviour behaviour)
{
    on(script, Responder([behaviour](const ReceivedRequest&) { return behaviour; }));
}

void ScriptedServer::on(const QString& script, Responder responder)
{
    // Each script has one standing rule; setting it again replaces the responder.
    for (auto& rule : rules_) {
        if (rule.first == script) {
            rule.second = std::move(responder);
            return;
        }
    }
    rules_.append({script, std::move(responder)});
}

void ScriptedServer::once(const QString& script, Behaviour behaviour)
{
    onceRules_.append({script, std::move(behaviour)});
}

void ScriptedServer::setDefaultBehaviour(Behaviour behaviour)
{
    default_ = std::move(behaviour);
}

QList<ReceivedRequest> ScriptedServer::requestsFor(const QString& script) const
{
    QList<ReceivedRequest> found;
    for (const ReceivedRequest& request : requests_)
        if (matches(script, request.path))
            found << request;
    return found;
}

ReceivedRequest ScriptedServer::lastRequest() const
{
    return requests_.isEmpty() ? ReceivedRequest() : requests_.constLast();
}

// Resets the count of answers too; the connection and streamed-byte counts run on.
void ScriptedServer::clearRequests()
{
    requests_.clear();
    answered_ = 0;
}

void ScriptedServer::closeConnections()
{
    const QList<QTcpSocket*> sockets = connections_.keys();
    // Emptied before the sockets are aborted, so a delayed reply that comes due later finds no
    // entry and is reported as dropped. Disconnecting from `this` keeps abort() from emitting
    // connectionClosed().
    connections_.clear();
    for (QTcpSocket* socket : sockets) {
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
    }
}

int ScriptedServer::answerHeld(const QString& script, const Behaviour& behaviour)
{
    QList<QPair<QTcpSocket*, QString>> held;
    for (auto it = connections_.begin(); it != connections_.end(); ++it) {
        if (!it->heldPath.isEmpty() && matches(script, it->heldPath))
            held.append({it.key(), std::exchange(it->heldPath, QString())});
    }
    for (const auto& [socket, path] : held) {
        ReceivedRequest request;
        request.path = path;
        answer(socket, request, behaviour);
    }
    return int(held.size());
}

bool ScriptedServer::matches(const QString& script, const QString& path)
{
    if (script.startsWith(QLatin1Char('/')))
        return path == script;
    // "/php/ingresar.php" has its last slash at 4, so "ingresar.php" from 5 on is compared.
    // Without a slash the index is -1 and the whole path is used.
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1) == script;
}

Behaviour ScriptedServer::behaviourFor(const ReceivedRequest& request)
{
    // One-shot rules are tried in the order they were added, whichever form their script has, and
    // come before all standing rules. Taking the rule out of the list uses it up.
    for (qsizetype i = 0; i < onceRules_.size(); ++i) {
        if (matches(onceRules_.at(i).first, request.path)) {
            return onceRules_.takeAt(i).second;
        }
    }
    // A whole-path rule first, then a last-segment rule.
    for (const auto& [script, responder] : rules_)
        if (script.startsWith(QLatin1Char('/')) && matches(script, request.path))
            return responder(request);
    for (const auto& [script, responder] : rules_)
        if (!script.startsWith(QLatin1Char('/')) && matches(script, request.path))
            return responder(request);
    return default_;
}

void ScriptedServer::onNewConnection()
{
    // One signal may stand for several waiting connections.
    while (QTcpSocket* socket = server_->nextPendingConnection()) {
        connections_.insert(socket, Connection{});
        ++accepted_;
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            connections_.remove(socket);
            socket->disconnect(this);
            // Deleted later, since the socket is still emitting its signal here.
            socket->deleteLater();
            emit connectionClosed();
        });
        // Bytes that came before readyRead was connected would otherwise lie unread until more
        // arrive.
        if (socket->bytesAvailable() > 0)
            onReadyRead(socket);
    }
}

void ScriptedServer::onReadyRead(QTcpSocket* socket)
{
    auto it = connections_.find(socket);
    if (it == connections_.end())
        return;
    it->buffer += socket->readAll();
    process(socket);
}

// Takes requests out of the buffer until one is incomplete or the connection is busy. It can be
// entered again from within, as a finished reply calls it for the next request; so the entry is
// looked up anew in each round.
void ScriptedServer::process(QTcpSocket* socket)
{
    QPointer<QTcpSocket> guard(socket);
    for (;;) {
        auto it = connections_.find(socket);
        if (!guard || it == connections_.end() || it->busy)
            return;
        QByteArray& buffer = it->buffer;
        const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
        if (headEnd < 0) {
            // The limit applies only while the blank line that ends the head has not come.
            if (buffer.size() > kMaxHead)
                socket->abort();
            return;
        }
        QList<QByteArray> lines = buffer.left(headEnd).split('\n');
        // Splitting at '\n' leaves the '\r' on each line; trimming removes it.
        for (QByteArray& line : lines)
            line = line.trimmed();
        // value() gives an empty text for a missing word, so a malformed request line leads to an
        // empty method or target, not to an access out of range.
        const QList<QByteArray> requestLine = lines.value(0).split(' ');
        ReceivedRequest request;
        request.method = requestLine.value(0);
        request.target = requestLine.value(1);
        // For "/a.php?x=1" the question mark is at 6: the path is "/a.php", while `target` keeps
        // the query.
        const qsizetype question = request.target.indexOf('?');
        request.path = QUrl::fromPercentEncoding(question < 0 ? request.target
                                                              : request.target.left(question));
        request.headers = parseHeaderLines(lines.mid(1));

        // The terminal always sends a Content-Length; a chunked body is not read.
        bool ok = true;
        // No Content-Length means no body: what follows the head is then read as the next request.
        // Text that is not a number clears `ok`.
        const QByteArray lengthText = request.header("Content-Length");
        const qlonglong length = lengthText.isEmpty() ? 0 : lengthText.toLongLong(&ok);
        if (!ok || length < 0 || length > kMaxBody || request.hasHeader("Transfer-Encoding")) {
            socket->abort();
            return;
        }
        // Past the "\r\n\r\n". With headEnd 100 and length 20 the request takes 124 bytes.
        const qsizetype bodyStart = headEnd + 4;
        if (buffer.size() < bodyStart + length) {
            // The head stays in the buffer and is parsed again at each arrival until the body is
            // whole; the flag keeps the interim reply from being written each time.
            if (!it->continueSent &&
                request.header("Expect").compare("100-continue", Qt::CaseInsensitive) == 0) {
                it->continueSent = true;
                socket->write("HTTP/1.1 100 Continue\r\n\r\n");
            }
            return;
        }
        request.body = buffer.mid(bodyStart, length);
        // Removed before the answer, because a reply that finishes at once enters process() again
        // and must find the next request at the front.
        buffer.remove(0, bodyStart + length);
        it->continueSent = false;
        parseBody(&request);

        // Recorded before the signal, so a slot already sees it in requests().
        requests_.append(request);
        emit requestReceived(request);
        // A slot may have closed the connections; `it` and `buffer` must not be used from here on.
        if (!guard || !connections_.contains(socket))
            return;
        answer(socket, request, behaviourFor(request));
    }
}

void ScriptedServer::answer(QTcpSocket* socket, const ReceivedRequest& request,
                            const Behaviour& behaviour)
{
    if (behaviour.closeWithoutAnswer) {
        connections_.remove(socket);
        socket->disconnect(this);
        socket->disconnectFromHost();
        socket->deleteLater();
        return;
    }
    Connection& connection = connections_[socket];
    if (behaviour.neverAnswer) {
        connection.busy = true;
        connection.heldPath = request.path;
        return;
    }
    if (behaviour.delayMs > 0 || behaviour.dribbleMs > 0) {
        connection.busy = true;
        const QString path = request.path;
        QTimer::singleShot(behaviour.delayMs, this,
                           [this, guard = QPointer<QTcpSocket>(socket), path, behaviour] {
                               if (!guard || !connections_.contains(guard))
                                   emit replyDropped(path);
                               else
                                   writeReply(guard, path, behaviour);
                           });
        return;
    }
    writeReply(socket, request.path, behaviour);
}

void ScriptedServer::writeReply(QTcpSocket* socket, const QString& path, const Behaviour& behaviour)
{
    if (!connections_.contains(socket))
        return; // dropped meanwhile
    if (behaviour.notHttp) {
        socket->write(behaviour.body);
        ++answered_;
        connections_[socket].busy = false;
        emit replied(path, 0);
        return;
    }
    QByteArray head = "HTTP/1.1 " + QByteArray::number(behaviour.status) + ' ' +
                      reasonPhrase(behaviour.status) + "\r\n";
    const bool stream = behaviour.streamBytes > 0;
    const bool chunked = stream && behaviour.chunked;
    if (chunked) {
        head += "Transfer-Encoding: chunked\r\n";
    } else if (!stream || behaviour.announceLength) {
        head += "Content-Length: " +
                QByteArray::number(stream ? behaviour.streamBytes : behaviour.body.size()) + "\r\n";
    }
    if (!behaviour.contentType.isEmpty())
        head += "Content-Type: " + behaviour.contentType + "\r\n";
    for (const auto& [name, value] : behaviour.headers)
        head += name + ": " + value + "\r\n";
    const bool close =
        behaviour.closeAfterReply || (stream && !chunked && !behaviour.announceLength);
    head += close ? "Connection: close\r\n\r\n" : "Connection: keep-alive\r\n\r\n";

    auto finish = [this, socket, path, status = behaviour.status, close] {
        ++answered_;
        auto it = connections_.find(socket);
        if (it != connections_.end())
            it->busy = false;
        if (close && it != connections_.end()) {
            // Closed once the reply has gone out: deleting the socket earlier would drop it.
            connections_.erase(it);
            socket->disconnect(this);
            connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
            socket->disconnectFromHost();
            emit replied(path, status);
            return;
        }
        emit replied(path, status);
        process(socket);
    };

    if (stream) {
        // A chunk more whenever little is left to write: the body is never held whole.
        socket->write(head);
        const QByteArray chunk(256 * 1024, 'x');
        auto left = std::make_shared<qint64>(behaviour.streamBytes);
        auto more = [this, socket, chunk, left, chunked, finish] {
            while (*left > 0 && socket->bytesToWrite() < 4 * chunk.size()) {
                const qint64 n = std::min<qint64>(*left, chunk.size());
                if (chunked)
                    socket->write(QByteArray::number(n, 16) + "\r\n");
                socket->write(chunk.constData(), n);
                if (chunked)
                    socket->write("\r\n");
                *left -= n;
                streamed_ += n;
            }
            if (*left == 0) {
                *left = -1;
                if (chunked)
                    socket->write("0\r\n\r\n");
                finish();
            }
        };
        connect(socket, &QTcpSocket::bytesWritten, socket, more);
        more();
        return;
    }
    if (behaviour.dribbleMs <= 0 || behaviour.body.isEmpty()) {
        socket->write(head + behaviour.body);
        finish();
        return;
    }
    socket->write(head);
    auto* timer = new QTimer(socket);
    auto sent = std::make_shared<qsizetype>(0);
    connect(timer, &QTimer::timeout, socket, [socket, timer, sent, body = behaviour.body, finish] {
        socket->write(body.mid(*sent, 1));
        ++*sent;
        if (*sent >= body.size()) {
            timer->stop();
            timer->deleteLater();
            finish();
        }
    });
    timer->start(behaviour.dribbleMs);
}

} // namespace vt::testing
