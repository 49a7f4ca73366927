#pragma once

#include "requestframer.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTimer>

class QTcpSocket;

namespace vtserver {

struct ConnectionLimits {
    RequestFramer::Limits request;
    // A connection that neither sends nor receives a byte for this long is closed (with a 408
    // when a request was under way). A request's header block must also arrive within this
    // time of its first byte, and the whole request within kRequestTimeFactor times it.
    int idleTimeoutMs = 10'000;
    // More connections than this: the one quiet for the longest is closed to make room.
    int maxConnections = 32;
    // Refusal texts in Latin-1 without a declared charset.
    bool latin1 = false;
};

class ConnectionGuard;

// The listening socket of the service. Every connection gets a ConnectionGuard, which sees
// each byte before the HTTP server does, and refuses, times out or closes the connection;
// the number of connections is bounded.
class GuardedTcpServer : public QTcpServer {
public:
    GuardedTcpServer(const ConnectionLimits& limits, QObject* parent = nullptr);

protected:
    void incomingConnection(qintptr handle) override;

private:
    qsizetype openConnections();
    void closeQuietest(qsizetype keep);

    ConnectionLimits m_limits;
    QList<QPointer<ConnectionGuard>> m_guards;
};

// Watches one connection. Its readyRead handler runs before the HTTP server's (it is
// connected first) and feeds the new bytes to a RequestFramer without taking them; a second
// handler, connected after the server's, notes how far the server has read. A request that
// breaks a limit gets its refusal (400, 408, 411, 413 or 431) written straight away, once the
// server has answered the complete requests before it; from then on the HTTP server no longer
// reads the connection, and everything that arrives is dropped until the connection is closed
// a moment later (closing with unread data would reset the connection and lose the refusal).
class ConnectionGuard : public QObject {
    Q_OBJECT
public:
    static constexpr int kRequestTimeFactor = 12;
    static constexpr int kMaxDrainMs = 1000;

    // `httpServer`: the object whose handlers read the socket.
    ConnectionGuard(QTcpSocket* socket, const ConnectionLimits& limits, QObject* httpServer);
    // Connects the second handler; call once the HTTP server has connected its own.
    void watchServer();

    // An answer the HTTP server will write later: the connection is not idle meanwhile.
    static void holdOpen(QTcpSocket* socket, bool hold);

    QTcpSocket* socket() const { return m_socket; }
    bool busy() const { return m_held > 0 || m_framer.inRequest(); }
    qint64 lastActivity() const { return m_lastActivity; }
    bool closing() const;

private:
    void beforeServer();
    void afterServer();
    void refuseIfDue();
    void refuse(int status);
    void drain();
    void active();
    void updateDeadlines();
    void idle();

    QTcpSocket* m_socket;
    ConnectionLimits m_limits;
    QPointer<QObject> m_httpServer;
    RequestFramer m_framer;
    qint64 m_seen = 0;     // bytes of the connection handed to the framer
    qint64 m_consumed = 0; // bytes of the connection the HTTP server has read
    qint64 m_timedRequest = -1;
    qint64 m_lastActivity = 0;
    int m_held = 0;
    bool m_draining = false;
    QTimer m_idle;
    QTimer m_headerDeadline;
    QTimer m_requestDeadline;
    QTimer m_drainEnd;
};

} // namespace vtserver
