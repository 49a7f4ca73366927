#pragma once
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QUrl>
#include <functional>

class QTcpServer;
class QTcpSocket;

namespace vt::testing {

// What the server does with one request.
struct Behaviour {
    QByteArray body;
    QByteArray contentType = "text/html; charset=UTF-8"; // empty: no Content-Type header
    int status = 200;
    int delayMs = 0;                 // wait before answering
    bool neverAnswer = false;        // keep the connection open and say nothing
    bool closeWithoutAnswer = false; // close the connection once the request is read
    int dribbleMs = 0;               // > 0: headers at once, then one body byte every dribbleMs
    bool notHttp = false;            // write the body alone: no status line, no headers
    bool closeAfterReply = false;    // "Connection: close", and the connection closed after it
    qint64 streamBytes = 0; // > 0: a body of that many 'x' in place of `body`, written as fast as
                            // the client takes it (a few MiB in flight at most); with
                            // announceLength false, no Content-Length and the connection closes
                            // at its end
    bool announceLength = true;
    bool chunked = false; // with streamBytes: "Transfer-Encoding: chunked", no Content-Length,
                          // the connection kept open
    QList<QPair<QByteArray, QByteArray>> headers; // extra response headers

    // A 200 reply with the given body and Content-Type.
    static Behaviour reply(QByteArray body, QByteArray contentType = "text/html; charset=UTF-8",
                           int status = 200);
    // Reads the request and says nothing, with the connection kept open.
    static Behaviour never();
    // Reads the whole request and closes the connection without a word.
    static Behaviour hangUp();
    // Answers with bytes that are no HTTP reply at all.
    static Behaviour garbage(QByteArray bytes);
    // `behaviour`, started `delayMs` after the request was read.
    static Behaviour delayed(int delayMs, Behaviour behaviour);
};

struct ReceivedPart {
    QByteArray name;
    QByteArray filename; // empty when the part has none
    bool hasFilename = false;
    QByteArray contentType;
    QByteArray body;
};

struct ReceivedRequest {
    QByteArray method;
    QByteArray target;                            // as on the request line
    QString path;                                 // the target without its query, percent-decoded
    QList<QPair<QByteArray, QByteArray>> headers; // in arrival order, names as sent
    QByteArray body;                              // the raw body
    QList<QPair<QString, QString>> form;          // url-encoded fields in order ("+" = space)
    QList<ReceivedPart> parts;                    // multipart/form-data parts in order

    QByteArray header(const QByteArray& name) const; // case-insensitive; empty when missing
    bool hasHeader(const QByteArray& name) const;
    QString field(const QString& name) const; // first form field of that name
    QStringList fieldNames() const;
    const ReceivedPart* part(const QByteArray& name) const; // nullptr when missing
    QList<QByteArray> partNames() const;
};

// A small HTTP/1.1 server on the loopback interface whose answers a test scripts per path.
// Requests may arrive in pieces and several on one connection; every request is recorded. A
// request body needs a Content-Length (a chunked one drops the connection); a reply may come
// chunked. Form and multipart bodies are read by the local service's parsers
// (server/requestbody.h): a body they refuse leaves `form` or `parts` empty.
class ScriptedServer : public QObject {
    Q_OBJECT
public:
    using Responder = std::function<Behaviour(const ReceivedRequest&)>;

    explicit ScriptedServer(QObject* parent = nullptr);
    ~ScriptedServer() override;

    bool listen(); // 127.0.0.1, a free port
    // Stops taking connections: new ones are refused (nobody listens on the port any more);
    // those already open stay.
    void stopListening();
    // Listens again on the port of listen().
    bool resumeListening();
    quint16 port() const;
    QUrl baseUrl() const; // "http://127.0.0.1:<port>"

    // `script` is either a whole path ("/velmorateam/php/ingresar.php") or the last segment of
    // one ("ingresar.php"). A whole-path rule wins over a segment rule.
    void on(const QString& script, Behaviour behaviour);
    void on(const QString& script, Responder responder);
    // One-shot answers, used in order before the standing rule of the same script.
    void once(const QString& script, Behaviour behaviour);
    // Unknown paths: 404 "Not Found" unless set.
    void setDefaultBehaviour(Behaviour behaviour);

    const QList<ReceivedRequest>& requests() const { return requests_; }
    QList<ReceivedRequest> requestsFor(const QString& script) const;
    ReceivedRequest lastRequest() const; // default-constructed when there is none
    int answeredCount() const { return answered_; }
    // Body bytes of streamBytes replies written so far.
    qint64 bytesStreamed() const { return streamed_; }
    void clearRequests();

    // Drops every open connection (as a server that goes away would).
    void closeConnections();
    // Answers now, with `behaviour`, the requests for `script` that a neverAnswer rule is
    // holding; the number of requests answered.
    int answerHeld(const QString& script, const Behaviour& behaviour);
    // Connections accepted so far, and those the client has not closed yet.
    int connectionCount() const { return accepted_; }
    int openConnections() const { return int(connections_.size()); }

signals:
    void requestReceived(const vt::testing::ReceivedRequest& request);
    // A reply was written completely (not emitted for neverAnswer or closeWithoutAnswer).
    void replied(const QString& path, int status);
    // The client closed a connection (not emitted for connections the server drops itself).
    void connectionClosed();
    // A delayed reply was due, but the client had closed its connection meanwhile.
    void replyDropped(const QString& path);

private:
    struct Connection {
        QByteArray buffer;
        bool busy = false;         // a request is waiting for its answer
        bool continueSent = false; // "100 Continue" written for the request in the buffer
        QString heldPath;          // the path of a request that a neverAnswer rule holds
    };
    void onNewConnection();
    void onReadyRead(QTcpSocket* socket);
    void process(QTcpSocket* socket);
    void answer(QTcpSocket* socket, const ReceivedRequest& request, const Behaviour& behaviour);
    void writeReply(QTcpSocket* socket, const QString& path, const Behaviour& behaviour);
    Behaviour behaviourFor(const ReceivedRequest& request);
    static bool matches(const QString& script, const QString& path);

    QTcpServer* server_;
    QHash<QTcpSocket*, Connection> connections_;
    QList<QPair<QString, Responder>> rules_;
    QList<QPair<QString, Behaviour>> onceRules_;
    Behaviour default_;
    QList<ReceivedRequest> requests_;
    int answered_ = 0;
    qint64 streamed_ = 0;
    int accepted_ = 0;
    quint16 port_ = 0;
};

} // namespace vt::testing
