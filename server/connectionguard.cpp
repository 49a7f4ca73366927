#include "connectionguard.h"

#include <QDebug>
#include <QMetaMethod>
#include <QTcpSocket>

#include <algorithm>

namespace vtserver {

namespace {

// Room left in a socket's buffer beyond the largest request: the next bytes a read brings.
constexpr qint64 kReadAhead = 64 * 1024;

qint64 monotonicMs()
{
    static const QElapsedTimer clock = [] {
        QElapsedTimer timer;
        timer.start();
        return timer;
    }();
    return clock.elapsed();
}

struct Refusal {
    const char* reason; // HTTP reason phrase
    const char* log;
    QString text; // the reply's body
};

Refusal refusalFor(int status)
{
    switch (status) {
    case 408:
        return {"Request Timeout", "too slow",
                QStringLiteral("La solicitud tardó demasiado en llegar")};
    case 411:
        return {"Length Required", "a transfer coding instead of a length",
                QStringLiteral("La solicitud debe indicar su longitud (Content-Length)")};
    case 413:
        return {"Payload Too Large", "body over the limit",
                QStringLiteral("La solicitud es demasiado grande")};
    case 431:
        return {"Request Header Fields Too Large", "header block over the limit",
                QStringLiteral("Los encabezados de la solicitud son demasiado grandes")};
    default:
        return {"Bad Request", "malformed request line or header",
                QStringLiteral("Solicitud mal formada: encabezados no válidos")};
    }
}

QByteArray refusalReply(int status, bool latin1)
{
    const Refusal refusal = refusalFor(status);
    const QByteArray body = latin1 ? refusal.text.toLatin1() : refusal.text.toUtf8();
    return "HTTP/1.1 " + QByteArray::number(status) + ' ' + refusal.reason +
           "\r\nContent-Type: " + (latin1 ? "text/plain" : "text/plain; charset=utf-8") +
           "\r\nContent-Length: " + QByteArray::number(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body;
}

} // namespace

GuardedTcpServer::GuardedTcpServer(const ConnectionLimits& limits, QObject* parent)
    : QTcpServer(parent)
    , m_limits(limits)
{
    // Out of descriptors, say: make room and try again shortly, rather than give up or spin.
    connect(this, &QTcpServer::acceptError, this, [this](QAbstractSocket::SocketError error) {
        qWarning().noquote() << "cannot accept a connection:" << error;
        pauseAccepting();
        closeQuietest(openConnections() - 1);
        QTimer::singleShot(100, this, [this] { resumeAccepting(); });
    });
}

void GuardedTcpServer::incomingConnection(qintptr handle)
{
    closeQuietest(m_limits.maxConnections - 1);
    auto* socket = new QTcpSocket(this);
    if (!socket->setSocketDescriptor(handle)) {
        delete socket;
        return;
    }
    // The largest request, and what one read brings beyond it: a whole request fits while
    // the HTTP server holds it, and nothing piles up behind it.
    socket->setReadBufferSize(m_limits.request.maxHeaderBytes + m_limits.request.maxBodyBytes +
                              kReadAhead);
    auto* guard = new ConnectionGuard(socket, m_limits, parent());
    m_guards.append(guard);
    addPendingConnection(socket); // the HTTP server connects its handlers here
    guard->watchServer();
}

qsizetype GuardedTcpServer::openConnections()
{
    m_guards.removeIf(
        [](const QPointer<ConnectionGuard>& guard) { return guard.isNull() || guard->closing(); });
    return m_guards.size();
}

// Closes connections until at most `keep` are open: the one quiet for the longest first,
// preferably one between requests.
void GuardedTcpServer::closeQuietest(qsizetype keep)
{
    while (openConnections() > std::max<qsizetype>(keep, 0)) {
        const auto victim = std::min_element(
            m_guards.begin(), m_guards.end(),
            [](const QPointer<ConnectionGuard>& a, const QPointer<ConnectionGuard>& b) {
                if (a->busy() != b->busy())
                    return !a->busy();
                return a->lastActivity() < b->lastActivity();
            });
        QTcpSocket* socket = (*victim)->socket();
        m_guards.erase(victim);
        qInfo().noquote() << "connection closed to make room for a new one";
        socket->abort();
    }
}

ConnectionGuard::ConnectionGuard(QTcpSocket* socket, const ConnectionLimits& limits,
                                 QObject* httpServer)
    : QObject(socket)
    , m_socket(socket)
    , m_limits(limits)
    , m_httpServer(httpServer)
    , m_framer(limits.request)
    , m_lastActivity(monotonicMs())
{
    for (QTimer* timer : {&m_idle, &m_headerDeadline, &m_requestDeadline, &m_drainEnd})
        timer->setSingleShot(true);
    m_idle.setInterval(m_limits.idleTimeoutMs);
    m_headerDeadline.setInterval(m_limits.idleTimeoutMs);
    m_requestDeadline.setInterval(m_limits.idleTimeoutMs * kRequestTimeFactor);
    m_drainEnd.setInterval(std::min(kMaxDrainMs, m_limits.idleTimeoutMs));
    connect(&m_idle, &QTimer::timeout, this, &ConnectionGuard::idle);
    connect(&m_headerDeadline, &QTimer::timeout, this, [this] { refuse(408); });
    connect(&m_requestDeadline, &QTimer::timeout, this, [this] { refuse(408); });
    connect(&m_drainEnd, &QTimer::timeout, this, [this] {
        // Written out, then closed; a peer that reads nothing is cut off later.
        m_socket->disconnectFromHost();
        QTimer::singleShot(m_limits.idleTimeoutMs, m_socket,
                           [socket = m_socket] { socket->abort(); });
    });
    connect(socket, &QTcpSocket::readyRead, this, &ConnectionGuard::beforeServer);
    connect(socket, &QTcpSocket::bytesWritten, this, &ConnectionGuard::active);
    m_idle.start();
}

void ConnectionGuard::watchServer()
{
    connect(m_socket, &QTcpSocket::readyRead, this, &ConnectionGuard::afterServer);
}

void ConnectionGuard::holdOpen(QTcpSocket* socket, bool hold)
{
    auto* guard = socket->findChild<ConnectionGuard*>(QString(), Qt::FindDirectChildrenOnly);
    if (!guard)
        return;
    guard->m_held = std::max(0, guard->m_held + (hold ? 1 : -1));
    guard->active();
}

bool ConnectionGuard::closing() const
{
    return m_draining || m_socket->state() != QAbstractSocket::ConnectedState;
}

void ConnectionGuard::beforeServer()
{
    if (m_draining)
        return drain();
    // What the HTTP server has not read yet: what the framer has seen of it, then new bytes.
    const qint64 seenUnread = m_seen - m_consumed;
    if (m_socket->bytesAvailable() > seenUnread) {
        const QByteArray unread = m_socket->peek(m_socket->bytesAvailable());
        const qint64 unseen = unread.size() - seenUnread;
        if (unseen > 0) {
            m_framer.feed(QByteArrayView(unread).last(unseen));
            m_seen += unseen;
            active();
            updateDeadlines();
        }
    }
    refuseIfDue();
}

void ConnectionGuard::afterServer()
{
    if (m_draining)
        return;
    m_consumed = m_seen - m_socket->bytesAvailable();
    refuseIfDue();
}

// A refused request is answered once the HTTP server has read every request before it (it
// reads one request at a time and is called again for the next one).
void ConnectionGuard::refuseIfDue()
{
    if (m_framer.verdict() != RequestFramer::Verdict::Fine && m_framer.requestStart() <= m_consumed)
        refuse(RequestFramer::status(m_framer.verdict()));
}

void ConnectionGuard::refuse(int status)
{
    if (m_draining)
        return;
    m_draining = true;
    m_idle.stop();
    m_headerDeadline.stop();
    m_requestDeadline.stop();
    qInfo().noquote() << QStringLiteral("request refused: %1 -> %2")
                             .arg(QLatin1String(refusalFor(status).log))
                             .arg(status);
    if (m_httpServer)
        disconnect(m_socket, QMetaMethod::fromSignal(&QTcpSocket::readyRead), m_httpServer,
                   QMetaMethod());
    m_socket->write(refusalReply(status, m_limits.latin1));
    drain();
    m_drainEnd.start();
}

// Drops what has arrived, including what the HTTP server had started to read.
void ConnectionGuard::drain()
{
    if (m_socket->isTransactionStarted())
        m_socket->commitTransaction();
    m_socket->skip(m_socket->bytesAvailable());
}

void ConnectionGuard::active()
{
    m_lastActivity = monotonicMs();
    if (!m_draining)
        m_idle.start();
}

// The header block and the whole request have deadlines from the request's first byte: a
// request dripping in a byte at a time does not hold the connection for ever.
void ConnectionGuard::updateDeadlines()
{
    if (!m_framer.inRequest()) {
        m_headerDeadline.stop();
        m_requestDeadline.stop();
        m_timedRequest = -1;
        return;
    }
    if (m_framer.requestStart() != m_timedRequest) {
        m_timedRequest = m_framer.requestStart();
        m_headerDeadline.start();
        m_requestDeadline.start();
    }
    if (!m_framer.inHeaders())
        m_headerDeadline.stop();
}

void ConnectionGuard::idle()
{
    if (m_held > 0)
        return m_idle.start();
    if (m_framer.inRequest())
        return refuse(408);
    m_socket->disconnectFromHost();
}

} // namespace vtserver
