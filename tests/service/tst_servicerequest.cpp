/*
 * Sends real requests through ServiceClient to servers on the local machine and checks what goes
 * over the wire, how the exchange ends and which text is shown for it. Most tests script a
 * Behaviour for one script name, send with a Recorder's callback and let the event loop run until
 * the reply is recorded. They share server_, which listens from initTestCase() on; tests that
 * count connections start a server of their own. BusyClientServer instead serves from a second
 * thread, so that a reply can stream while the client's thread stands still.
 */
#include "recorder.h"
#include "service/request.h"
#include "support/scriptedserver.h"

#include <QElapsedTimer>
#include <QFile>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryFile>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <memory>

using namespace std::chrono_literals;
using vt::FormFields;
using vt::ServiceClient;
using vt::Script;
using vt::ServiceReply;
using vt::TimeLimit;
using vt::testing::Behaviour;
using vt::testing::ScriptedServer;

namespace {

// Where a row of faults() sends its request. For the two targets other than Server the scripted
// behaviour plays no part, since the request does not reach server_.
enum class Target { Server, RefusedPort, UnresolvableHost };

// How a reply tells where its body ends.
enum class Framing { Length, UntilClosed, Chunked };

// A port on which nothing listens.
quint16 closedPort()
{
    // Port 0 lets the system choose a free port, and probe occupies it just until this function
    // returns.
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 1;
    return probe.serverPort(); // closed again when probe goes
}

// A body of that many bytes with dribbleMs set, so that the reply begins but takes long to end:
// faults() sends 100 bytes at 20 ms against a limit of 150 ms.
Behaviour dribbling(int bytes, int everyMs)
{
    Behaviour behaviour = Behaviour::reply(QByteArray(bytes, 'x'));
    behaviour.dribbleMs = everyMs;
    return behaviour;
}

// The resident memory of this process, in bytes; 0 where the system does not tell.
qint64 residentBytes()
{
#ifdef Q_OS_LINUX
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        // The wanted line looks like "VmRSS:    2048 kB". Cutting the six characters of the label,
        // trimming and taking the first word leaves 2048, which times 1024 gives 2097152 bytes.
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("VmRSS:"))
                return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
        }
    }
#endif
    return 0;
}

// A server with a thread of its own, as the service's machine is: it sends one reply of `bytes`
// as fast as the client takes it, whatever the client's own thread is doing meanwhile.
class BusyClientServer : public QThread {
public:
    // The thread starts once all members are initialised, and the constructor returns after run()
    // has stored port_. The semaphore puts that write before any read by baseUrl(), so port_ needs
    // no atomic. A failed listen() releases it as well, so the constructor does not hang.
    BusyClientServer(qint64 bytes, Framing framing)
        : bytes_(bytes)
        , framing_(framing)
    {
        start();
        listening_.acquire();
    }
    // run() uses the members, so the thread must have ended before they are destroyed. Releasing
    // go_ a second time does no harm: the extra permit is simply not taken.
    ~BusyClientServer() override
    {
        go_.release(); // in case the test ended before it let the reply go
        wait();
    }

    QUrl baseUrl() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port_)); }
    // The whole request has arrived; the reply waits for replyWhileBlocked().
    bool requestReceived() const { return requestReceived_; }
    // Starts the reply and blocks the calling thread, the client's, until the client has taken
    // the whole body or has taken nothing for half a second. Returns the body bytes taken.
    qint64 replyWhileBlocked()
    {
        // tryAcquire() blocks without running the event loop, which keeps the client from reading
        // anything meanwhile. After 60 seconds it gives up, and the count reached by then is
        // returned.
        go_.release();
        stuckOrDone_.tryAcquire(1, 60000);
        return taken_;
    }

protected:
    void run() override
    {
        // Server and socket are created inside run(), so they belong to this thread. It has no
        // event loop, and all progress comes from the blocking waitFor calls.
        QTcpServer server;
        const bool listening = server.listen(QHostAddress::LocalHost, 0);
        port_ = server.serverPort();
        listening_.release();
        std::unique_ptr<QTcpSocket> socket;
        if (listening && server.waitForNewConnection(30000))
            socket.reset(server.nextPendingConnection());
        if (socket && readRequest(socket.get())) {
            // Set before waiting on go_: the test polls this flag and calls replyWhileBlocked()
            // only after it is true.
            requestReceived_ = true;
            go_.acquire();
            send(socket.get());
        }
        // Reached without a connection or a full request too, so a waiting replyWhileBlocked()
        // wakes up instead of sitting out its 60 seconds.
        stuck();
    }

private:
    // The head and the body its Content-Length tells.
    static bool readRequest(QTcpSocket* socket)
    {
        QByteArray received;
        for (;;) {
            const qsizetype headEnd = received.indexOf("\r\n\r\n");
            if (headEnd >= 0) {
                // Without a Content-Length header the length stays 0, and the request counts as
                // complete at the blank line.
                qint64 length = 0;
                for (const QByteArray& line : received.left(headEnd).split('\n')) {
                    if (line.toLower().startsWith("content-length:"))
                        length = line.mid(15).trimmed().toLongLong();
                }
                // The 4 is the blank line's "\r\n\r\n". With the head ending at 100 and a
                // Content-Length of 20, the request is whole at 124 bytes.
                if (received.size() >= headEnd + 4 + length)
                    return true;
            }
            if (!socket->waitForReadyRead(30000))
                return false;
            received += socket->readAll();
        }
    }

    void send(QTcpSocket* socket)
    {
        QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: text/plain; charset=UTF-8\r\n";
        // An announced length lets the client know the size before the body. With the other two
        // framings it can find out just by counting what arrives.
        if (framing_ == Framing::Length)
            head += "Content-Length: " + QByteArray::number(bytes_) + "\r\n";
        else if (framing_ == Framing::Chunked)
            head += "Transfer-Encoding: chunked\r\n";
        else
            head += "Connection: close\r\n";
        socket->write(head + "\r\n");
        const QByteArray piece(64 * 1024, 'x');
        // The body goes out in pieces of 64 KiB, the last one possibly shorter, so the 256 MiB of
        // the test are 4096 pieces and are not held in memory at once.
        for (qint64 left = bytes_; left > 0;) {
            const qint64 n = std::min<qint64>(left, piece.size());
            // Chunk sizes are hexadecimal: a full piece of 65536 bytes is announced as "10000".
            if (framing_ == Framing::Chunked)
                socket->write(QByteArray::number(n, 16) + "\r\n");
            socket->write(piece.constData(), n);
            if (framing_ == Framing::Chunked)
                socket->write("\r\n");
            // Each piece into the connection before the next: the socket's own buffer stays
            // small, and what was written is what the client's side took.
            while (socket->bytesToWrite() > 0) {
                // A wait that fails while still connected means that nothing moved for half a
                // second. stuck() then wakes the client's thread, and the loop goes on, because
                // the client reads again once it is awake.
                if (socket->waitForBytesWritten(500))
                    continue;
                if (socket->state() != QAbstractSocket::ConnectedState)
                    return; // the client hung up
                stuck();
            }
            left -= n;
            // Counted after the whole piece has left the socket's buffer. A piece that is stuck
            // halfway is not included, nor are the head and the chunk sizes.
            taken_ += n;
        }
        // The chunk of size zero ends a chunked body; without it the client would go on waiting
        // for more.
        if (framing_ == Framing::Chunked)
            socket->write("0\r\n\r\n");
        socket->waitForBytesWritten(1000);
        // Here the call means done and not stuck: the whole body went out, and replyWhileBlocked()
        // may return. The socket then stays open for up to 30 seconds so that the client can be
        // the one to hang up.
        stuck();
        socket->waitForDisconnected(30000);
    }

    // Wakes the client's thread, once.
    void stuck()
    {
        // A second release would leave a permit over, and a later replyWhileBlocked() would return
        // at once.
        if (!stuckReported_) {
            stuckReported_ = true;
            stuckOrDone_.release();
        }
    }

    const qint64 bytes_;
    const Framing framing_;
    quint16 port_ = 0;
    // The three semaphores hand control back and forth: listening_ from the server to the
    // constructor, go_ from the test to the server, stuckOrDone_ from the server back to the
    // blocked test.
    QSemaphore listening_;
    QSemaphore go_;
    QSemaphore stuckOrDone_;
    bool stuckReported_ = false; // the server's thread only
    // Both atomics are written by the server's thread and read by the client's while the two run
    // side by side.
    std::atomic<bool> requestReceived_{false};
    std::atomic<qint64> taken_{0};
};

// Works on its own copy, so a Behaviour kept by the caller is not changed.
Behaviour delayed(Behaviour behaviour, int delayMs)
{
    behaviour.delayMs = delayMs;
    return behaviour;
}

} // namespace

class TestServiceRequest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void scriptUrl_data();
    void scriptUrl();
    void splitFields_data();
    void splitFields();

    void fieldsOnTheWire_data();
    void fieldsOnTheWire();
    void charset_data();
    void charset();
    void faults_data();
    void faults();
    void noTimeLimit();
    void oversizedReplies_data();
    void oversizedReplies();
    void oversizedReplyWhileTheClientIsBusy_data();
    void oversizedReplyWhileTheClientIsBusy();
    void eachEndingHasItsShownText();
    void contextDestroyedBeforeReply();
    void clientDestroyedBeforeReply();
    void callbackMayDeleteClient();
    void sentOnceWhenClosedWithoutAnswer();
    void timeOutClosesTheConnection();
    void clientOfASharedNetworkDestroyed();

private:
    // One server for all slots. Its behaviours and recorded requests outlast a test, so a test
    // scripts its replies anew before it sends.
    ScriptedServer server_;
};

// Qt Test runs this slot first. If listening fails here, the other tests are not run, which spares
// them from failing one by one.
void TestServiceRequest::initTestCase()
{
    QVERIFY(server_.listen());
}

// A base address with or without its final slash must lead to the same URL, with one slash before
// the path.
void TestServiceRequest::scriptUrl_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("expected");
    QTest::newRow("no slash") << "http://127.0.0.1:8787"
                              << "http://127.0.0.1:8787/velmorateam/php/ingresar.php";
    QTest::newRow("slash") << "http://127.0.0.1:8787/"
                           << "http://127.0.0.1:8787/velmorateam/php/ingresar.php";
    QTest::newRow("https host") << "https://servicio.example.com"
                                << "https://servicio.example.com/velmorateam/php/ingresar.php";
}

void TestServiceRequest::scriptUrl()
{
    QFETCH(QString, base);
    QFETCH(QString, expected);
    QCOMPARE(vt::scriptUrl(QUrl(base), QStringLiteral("ingresar.php")).toString(), expected);
}

// Empty fields are kept, in the middle and at the end: "1####x" gives "1", "" and "x". An empty
// reply gives one empty field, so in each row there is a first field to look at.
void TestServiceRequest::splitFields_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QStringList>("fields");
    QTest::newRow("success") << "1##Empresa##0xff033f75"
                             << QStringList{"1", "Empresa", "0xff033f75"};
    QTest::newRow("trailing empty") << "1##" << QStringList{"1", ""};
    QTest::newRow("inner empty") << "1####x" << QStringList{"1", "", "x"};
    QTest::newRow("message") << "abc" << QStringList{"abc"};
    QTest::newRow("single hash") << "a#b" << QStringList{"a#b"};
    QTest::newRow("empty") << "" << QStringList{""};
}

void TestServiceRequest::splitFields()
{
    QFETCH(QString, reply);
    QFETCH(QStringList, fields);
    QCOMPARE(vt::splitFields(reply), fields);
}

// Values are percent-encoded from their UTF-8 bytes, so é becomes %C3%A9. A space is written %20,
// and a plus sign must be %2B because form decoding reads a bare plus as a space. Fields keep the
// order they were given in.
void TestServiceRequest::fieldsOnTheWire_data()
{
    QTest::addColumn<FormFields>("fields");
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("order kept") << FormFields{{"usuario", "empresa1"},
                                              {"password", "secreto"},
                                              {"es", "1"}}
                                << QByteArray("usuario=empresa1&password=secreto&es=1");
    QTest::newRow("reversed order")
        << FormFields{{"es", "1"}, {"usuario", "empresa1"}} << QByteArray("es=1&usuario=empresa1");
    QTest::newRow("plus ampersand equals")
        << FormFields{{"password", "a+b&c=d"}} << QByteArray("password=a%2Bb%26c%3Dd");
    QTest::newRow("spaces and accents")
        << FormFields{{"nombre", "José Peñón"}, {"clave", " x "}}
        << QByteArray("nombre=Jos%C3%A9%20Pe%C3%B1%C3%B3n&clave=%20x%20");
    QTest::newRow("empty values") << FormFields{{"usuario", ""}, {"passtrabus", ""}}
                                  << QByteArray("usuario=&passtrabus=");
    QTest::newRow("unreserved kept") << FormFields{{"v", "aZ09-._~"}} << QByteArray("v=aZ09-._~");
    QTest::newRow("no fields") << FormFields{} << QByteArray();
}

void TestServiceRequest::fieldsOnTheWire()
{
    QFETCH(FormFields, fields);
    QFETCH(QByteArray, body);
    // server_ still holds the requests of earlier rows; without this the count of one below would
    // fail from the second row on.
    server_.clearRequests();
    server_.on("prueba.php", Behaviour::reply("ok"));
    ServiceClient client(server_.baseUrl(), 10s);
    Recorder recorder;
    client.request("prueba.php", fields, &recorder.context, recorder.callback());
    QTRY_COMPARE(recorder.replies.size(), 1);
    QCOMPARE(recorder.replies.at(0).text, QStringLiteral("ok"));

    QCOMPARE(server_.requests().size(), 1);
    const auto request = server_.lastRequest();
    QCOMPARE(request.method, QByteArray("POST"));
    QCOMPARE(request.path, QStringLiteral("/velmorateam/php/prueba.php"));
    QCOMPARE(request.body, body);
    // The body was compared byte by byte above. This checks the way back: the server decodes it to
    // the same names and values in the same order.
    QCOMPARE(request.form, fields);
    QVERIFY(request.header("Content-Type").startsWith("application/x-www-form-urlencoded"));
    // Only the client's standard headers and the form's own.
    const QList<QByteArray> allowed{"host",       "content-type",    "content-length",
                                    "connection", "accept-encoding", "accept-language",
                                    "user-agent"};
    // Header names do not depend on case, so they are lowered before the lookup. A header the
    // client newly sends fails here until it is added to the list.
    for (const auto& header : request.headers)
        QVERIFY2(allowed.contains(header.first.toLower()), header.first.constData());
}

void TestServiceRequest::charset_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<ServiceReply::Status>("status");
    QTest::addColumn<QString>("shown");

    const QString penon = QStringLiteral("Peñón");
    // In Latin-1 ñ and ó are one byte each, in UTF-8 two. A hex escape in a string literal runs on
    // for as long as hex digits follow; the "n" after it is none, so no split of the literal is
    // needed.
    const QByteArray latin1 = "Pe\xf1\xf3n";
    const QByteArray utf8 = "Pe\xc3\xb1\xc3\xb3n";
    using S = ServiceReply::Status;
    QTest::newRow("utf-8 declared")
        << utf8 << QByteArray("text/html; charset=utf-8") << S::Ok << penon;
    QTest::newRow("utf-8 quoted") << utf8 << QByteArray("text/plain;charset=\"UTF-8\"") << S::Ok
                                  << penon;
    QTest::newRow("latin-1 declared")
        << latin1 << QByteArray("text/html; charset=ISO-8859-1") << S::Ok << penon;
    // Without a charset, without a content type or with an unknown charset, the body is read as
    // Latin-1, where any byte has a character and decoding cannot fail.
    QTest::newRow("no charset: latin-1") << latin1 << QByteArray("text/html") << S::Ok << penon;
    QTest::newRow("no content type: latin-1") << latin1 << QByteArray() << S::Ok << penon;
    QTest::newRow("unknown charset: latin-1")
        << latin1 << QByteArray("text/html; charset=x-no-such-charset") << S::Ok << penon;
    // Each byte becomes a character of its own: C3 B1 is read as Ã and ±, so a reply with an
    // undeclared charset shows garbled accents but still counts as Ok.
    QTest::newRow("utf-8 bytes read as latin-1")
        << utf8 << QByteArray("text/html") << S::Ok << QStringLiteral("PeÃ±Ã³n");
    // F1 opens a longer UTF-8 sequence and F3 cannot continue it. Bytes that contradict the
    // declared charset fail the exchange; they are not replaced or read as Latin-1.
    QTest::newRow("utf-8 declared, invalid bytes")
        << latin1 << QByteArray("text/html; charset=utf-8") << S::Failed
        << vt::kHttpConnectionError;
    // C3 announces a second byte that does not come, so a text cut inside a character fails as
    // well, even though "abc" was readable.
    QTest::newRow("utf-8 declared, cut sequence")
        << QByteArray("abc\xc3") << QByteArray("text/html; charset=utf-8") << S::Failed
        << vt::kHttpConnectionError;
    QTest::newRow("empty body") << QByteArray() << QByteArray("text/html; charset=utf-8") << S::Ok
                                << QString();
    QTest::newRow("json reply as text")
        << QByteArray("{\"respuesta\":\"1\"}") << QByteArray("application/json") << S::Ok
        << QStringLiteral("{\"respuesta\":\"1\"}");
}

void TestServiceRequest::charset()
{
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, contentType);
    QFETCH(ServiceReply::Status, status);
    QFETCH(QString, shown);

    server_.on("charset.php", Behaviour::reply(body, contentType));
    ServiceClient client(server_.baseUrl(), 10s);
    Recorder recorder;
    client.request("charset.php", {}, &recorder.context, recorder.callback());
    QTRY_COMPARE(recorder.replies.size(), 1);
    const ServiceReply& reply = recorder.replies.at(0);
    QCOMPARE(reply.status, status);
    // For the failed rows the shown text is the general connection message, while the cause is in
    // error, which has to be filled.
    QCOMPARE(reply.shownText(), shown);
    if (status == ServiceReply::Status::Failed)
        QVERIFY(!reply.error.isEmpty());
}

void TestServiceRequest::faults_data()
{
    QTest::addColumn<Target>("target");
    QTest::addColumn<Behaviour>("behaviour");
    QTest::addColumn<int>("limitMs");
    QTest::addColumn<ServiceReply::Status>("status");
    QTest::addColumn<QString>("shown");

    using S = ServiceReply::Status;
    const Behaviour never = Behaviour::never();
    const Behaviour closed = Behaviour::hangUp();
    const QString timeout = vt::kConnectionTimeout;
    const QString error = vt::kHttpConnectionError;

    QTest::newRow("never answers") << Target::Server << never << 150 << S::TimedOut << timeout;
    // The answer comes at 600 ms, long after the limit of 150 ms. It must neither replace the
    // time-out nor bring a second callback.
    QTest::newRow("answers after the limit")
        << Target::Server << delayed(Behaviour::reply("1##tarde"), 600) << 150 << S::TimedOut
        << timeout;
    QTest::newRow("answers before the limit")
        << Target::Server << delayed(Behaviour::reply("1##a tiempo"), 50) << 3000 << S::Ok
        << QStringLiteral("1##a tiempo");
    // Bytes keep arriving here, so a limit that started again with each of them would not end the
    // exchange in time. The limit covers the exchange as a whole.
    QTest::newRow("dribbles past the limit")
        << Target::Server << dribbling(100, 20) << 150 << S::TimedOut << timeout;
    // The limit of ten seconds is far off, so the row ends by the closed connection and not by a
    // time-out. The two rows after it use the same limit.
    QTest::newRow("closed without answer")
        << Target::Server << closed << 10000 << S::Failed << error;
    QTest::newRow("refused port") << Target::RefusedPort << Behaviour() << 10000 << S::Failed
                                  << error;
    QTest::newRow("unresolvable host")
        << Target::UnresolvableHost << Behaviour() << 10000 << S::Failed << error;
    // The HTTP status does not decide: a reply with a 500 or a 404 and a body is Ok, and its text
    // reaches the caller.
    QTest::newRow("500 with a body")
        << Target::Server << Behaviour::reply("Error interno", "text/plain", 500) << 10000 << S::Ok
        << QStringLiteral("Error interno");
    QTest::newRow("404 with a body")
        << Target::Server << Behaviour::reply("No existe", "text/plain", 404) << 10000 << S::Ok
        << QStringLiteral("No existe");
}

void TestServiceRequest::faults()
{
    QFETCH(Target, target);
    QFETCH(Behaviour, behaviour);
    QFETCH(int, limitMs);
    QFETCH(ServiceReply::Status, status);
    QFETCH(QString, shown);

    QUrl base = server_.baseUrl();
    if (target == Target::RefusedPort)
        base = QUrl(QStringLiteral("http://127.0.0.1:%1").arg(closedPort()));
    else if (target == Target::UnresolvableHost)
        base = QUrl(QStringLiteral("http://nonexistent.invalid"));
    server_.on("falla.php", behaviour);

    ServiceClient client(base, std::chrono::milliseconds(limitMs));
    Recorder recorder;
    QElapsedTimer elapsed;
    elapsed.start();
    client.request("falla.php", {{"usuario", "u"}}, &recorder.context, recorder.callback());
    // The wait of 15 seconds is longer than the largest limit in the table, 10 seconds, so a late
    // ending is reported by the client and not by this line.
    QTRY_COMPARE_WITH_TIMEOUT(recorder.replies.size(), 1, 15000);
    const qint64 took = elapsed.elapsed();
    const ServiceReply reply = recorder.replies.at(0);
    QCOMPARE(reply.status, status);
    QCOMPARE(reply.shownText(), shown);
    if (status != ServiceReply::Status::Ok)
        QVERIFY(!reply.error.isEmpty());
    if (status == ServiceReply::Status::TimedOut) {
        // The whole exchange is limited: a time-out comes at the limit, not later.
        QVERIFY2(took >= limitMs - 20, QByteArray::number(took).constData());
        // The upper bound leaves two seconds for a slow machine, and the lower one above allows 20
        // ms for timers that fire a little early.
        QVERIFY2(took < limitMs + 2000, QByteArray::number(took).constData());
    }
    // Whatever the server does later, the callback has run exactly once.
    QTest::qWait(status == ServiceReply::Status::TimedOut ? 700 : 50);
    // After a time-out at 150 ms, the 700 ms of waiting reach past the 600 ms at which the delayed
    // row's answer is due, so a second callback would have shown up by now.
    QCOMPARE(recorder.replies.size(), 1);
}

// Both replies need longer than the client's 100 ms: one starts after 400 ms, the other drips out
// in steps of 40 ms. TimeLimit::None is given per request and overrides the limit of the client.
void TestServiceRequest::noTimeLimit()
{
    server_.on("lento.php", delayed(Behaviour::reply("1##lento"), 400));
    Behaviour slowDribble = dribbling(10, 40);
    server_.on("goteo.php", slowDribble);
    ServiceClient client(server_.baseUrl(), 100ms);
    Recorder recorder;
    client.request({"lento.php", TimeLimit::None}, {}, &recorder.context, recorder.callback());
    client.request({"goteo.php", TimeLimit::None}, {}, &recorder.context, recorder.callback());
    QTRY_COMPARE_WITH_TIMEOUT(recorder.replies.size(), 2, 10000);
    QStringList texts;
    for (const auto& reply : recorder.replies) {
        QCOMPARE(reply.status, ServiceReply::Status::Ok);
        texts << reply.text;
    }
    // The two requests run at the same time and may end in either order; sorting puts the text
    // that starts with "1" before the one of x.
    texts.sort();
    QCOMPARE(texts, (QStringList{"1##lento", "xxxxxxxxxx"}));
}

void TestServiceRequest::oversizedReplies_data()
{
    QTest::addColumn<bool>("upload");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<Framing>("framing");
    // Shifting a qint64 gives 1073741824 without depending on the width of int.
    const qint64 huge = qint64(1) << 30;
    for (const bool upload : {false, true}) {
        const char* name = upload ? "upload" : "form";
        QTest::addRow("%s, 1 GiB announced", name) << upload << huge << Framing::Length;
        QTest::addRow("%s, 1 GiB until the connection closes", name)
            << upload << huge << Framing::UntilClosed;
        QTest::addRow("%s, 1 GiB chunked", name) << upload << huge << Framing::Chunked;
        // This row and the next mark the edge: kMaxReplyBytes itself is still read whole, one byte
        // more fails. Being chunked, neither tells its size beforehand.
        QTest::addRow("%s, chunked at the bound", name)
            << upload << vt::kMaxReplyBytes << Framing::Chunked;
        QTest::addRow("%s, chunked a byte past the bound", name)
            << upload << vt::kMaxReplyBytes + 1 << Framing::Chunked;
    }
    QTest::newRow("form, at the bound until closed")
        << false << vt::kMaxReplyBytes << Framing::UntilClosed;
    QTest::newRow("upload, at the bound announced")
        << true << vt::kMaxReplyBytes << Framing::Length;
}

// A reply past the bound ends as a broken connection would, early and with flat memory, however
// its length is told; one at the bound is read whole.
void TestServiceRequest::oversizedReplies()
{
    QFETCH(bool, upload);
    QFETCH(qint64, size);
    QFETCH(Framing, framing);
    Behaviour big = Behaviour::reply({}, "text/plain; charset=UTF-8");
    // The size is given as a number and the body itself stays empty. The server runs in this same
    // process, so a body of 1 GiB held in memory would count in the measurement below.
    big.streamBytes = size;
    big.announceLength = framing == Framing::Length;
    big.chunked = framing == Framing::Chunked;
    server_.on("grande.php", big);
    QTemporaryFile photo;
    QVERIFY(photo.open());
    photo.write("\x89PNG");
    // Closing writes the bytes out before the client opens the file by its name. The file itself
    // stays until photo goes out of scope.
    photo.close();

    ServiceClient client(server_.baseUrl(), 60s);
    Recorder recorder;
    const qint64 before = residentBytes();
    // The server's counter runs on from row to row, so just the difference belongs to this one.
    const qint64 streamedBefore = server_.bytesStreamed();
    if (upload) {
        // The upload runs without a time limit and the form request with 60 seconds, so neither
        // should end as a time-out before the bound is met.
        client.upload({"grande.php", TimeLimit::None}, {}, photo.fileName(), &recorder.context,
                      recorder.callback());
    } else {
        client.request("grande.php", {}, &recorder.context, recorder.callback());
    }
    QTRY_COMPARE_WITH_TIMEOUT(recorder.replies.size(), 1, 60000);
    const ServiceReply reply = recorder.replies.at(0);
    // At the bound, the text has as many characters as the body has bytes, since the filler is
    // plain ASCII. The checks for an early end do not apply, hence the return.
    if (size <= vt::kMaxReplyBytes) {
        QCOMPARE(reply.status, ServiceReply::Status::Ok);
        QCOMPARE(reply.text.size(), size);
        return;
    }
    QCOMPARE(reply.status, ServiceReply::Status::Failed);
    QCOMPARE(reply.shownText(), vt::kHttpConnectionError);
    QCOMPARE(reply.error, vt::kHttpConnectionError);
    // The server writes only as fast as the client takes: what it got out before the client
    // hung up is the bound and what the buffers on the way hold, nowhere near the whole body.
    const qint64 streamed = server_.bytesStreamed() - streamedBefore;
    // 64 MiB is one sixteenth of the 1 GiB offered, which leaves room for socket buffers yet fails
    // if the client reads on after the bound. The row one byte past the bound is held to the same
    // figure.
    QVERIFY2(streamed < 64 * 1024 * 1024, QByteArray::number(streamed).constData());
    // residentBytes() gives 0 where there is no figure to read; the memory check is then left out.
    if (before > 0) {
        const qint64 grown = residentBytes() - before;
        QVERIFY2(grown < 64 * 1024 * 1024, QByteArray::number(grown).constData());
    }
}

void TestServiceRequest::oversizedReplyWhileTheClientIsBusy_data()
{
    QTest::addColumn<bool>("upload");
    QTest::addColumn<Framing>("framing");
    for (const bool upload : {false, true}) {
        const char* name = upload ? "upload" : "form";
        QTest::addRow("%s, announced", name) << upload << Framing::Length;
        QTest::addRow("%s, until the connection closes", name) << upload << Framing::UntilClosed;
        QTest::addRow("%s, chunked", name) << upload << Framing::Chunked;
    }
}

// The terminal's thread may be busy (drawing, or a slow PC) while a reply streams in: the bound
// holds all the same, whether the reply declares its length or not, and the exchange then fails
// as a broken connection would.
void TestServiceRequest::oversizedReplyWhileTheClientIsBusy()
{
    QFETCH(bool, upload);
    QFETCH(Framing, framing);
    // 256 MiB, far more than socket buffers hold, so a server that gets rid of a large part of it
    // shows that the client's side kept reading.
    const qint64 size = qint64(256) << 20;
    BusyClientServer server(size, framing);
    QTemporaryFile photo;
    QVERIFY(photo.open());
    photo.write("\x89PNG");
    photo.close();

    ServiceClient client(server.baseUrl(), 60s);
    Recorder recorder;
    if (upload) {
        client.upload({"grande.php", TimeLimit::None}, {}, photo.fileName(), &recorder.context,
                      recorder.callback());
    } else {
        client.request("grande.php", {}, &recorder.context, recorder.callback());
    }
    // The event loop has to run here for the request to go out. Once it has arrived, nothing may
    // run the loop before replyWhileBlocked(), or the client would no longer count as busy.
    QTRY_VERIFY_WITH_TIMEOUT(server.requestReceived(), 10000);
    // Nothing of the client runs from the first byte of the reply until the server can get no
    // more into the connection: it has taken what Qt reads ahead and what the connection holds
    // on its way (some MiB of socket buffers), nowhere near the whole body.
    const qint64 taken = server.replyWhileBlocked();
    QVERIFY2(taken < size / 4, QByteArray::number(taken).constData());

    // The loop runs again from here on, so the client now sees what piled up, finds the reply too
    // long and reports the failure.
    QTRY_COMPARE_WITH_TIMEOUT(recorder.replies.size(), 1, 60000);
    QCOMPARE(recorder.replies.at(0).status, ServiceReply::Status::Failed);
    QCOMPARE(recorder.replies.at(0).shownText(), vt::kHttpConnectionError);
}

void TestServiceRequest::eachEndingHasItsShownText()
{
    server_.on("ingresar.php", Behaviour::reply("1##Empresa##0xff033f75"));
    server_.on("nunca.php", Behaviour::never());
    ServiceClient client(server_.baseUrl(), 150ms);
    // A client of its own, as the address belongs to the client. Its limit of ten seconds keeps
    // the refused connection from ending as a time-out.
    ServiceClient refused(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(closedPort())), 10s);
    QObject context;
    QMap<QString, QString> texts;
    // The returned callback copies key, whose reference may be gone when the reply comes, and
    // refers to texts, which lives as long as the test.
    auto keep = [&texts](const QString& key) {
        return [&texts, key](const ServiceReply& reply) { texts.insert(key, reply.shownText()); };
    };
    client.request("ingresar.php", {{"usuario", "u"}}, &context, keep("ok"));
    client.request("nunca.php", {}, &context, keep("timeout"));
    refused.request("ingresar.php", {}, &context, keep("error"));
    QTRY_COMPARE_WITH_TIMEOUT(texts.size(), 3, 10000);
    QCOMPARE(texts.value("ok"), QStringLiteral("1##Empresa##0xff033f75"));
    QCOMPARE(texts.value("timeout"), vt::kConnectionTimeout);
    QCOMPARE(texts.value("error"), vt::kHttpConnectionError);
}

void TestServiceRequest::contextDestroyedBeforeReply()
{
    server_.on("tarde.php", delayed(Behaviour::reply("1##x"), 200));
    ServiceClient client(server_.baseUrl(), 10s);
    // The spies are set up before the requests are sent, since a spy does not count signals from
    // before its creation.
    QSignalSpy received(&server_, &ScriptedServer::requestReceived);
    QSignalSpy replied(&server_, &ScriptedServer::replied);
    int calls = 0;
    auto context = std::make_unique<QObject>();
    client.request("tarde.php", {}, context.get(), [&calls](const ServiceReply&) { ++calls; });
    client.request("tarde.php", {}, context.get(), [&calls](const ServiceReply&) { ++calls; });
    while (received.size() < 2) // both have gone out
        QVERIFY(received.wait(5000));
    // Both requests are with the server, whose answers are held back for 200 ms, so the context
    // goes while the replies are still due.
    context.reset();
    QTRY_COMPARE_WITH_TIMEOUT(replied.size(), 2, 5000);
    // replied tells that the server has written. The client needs a little more time in the event
    // loop before a wrong callback could show itself.
    QTest::qWait(100);
    QCOMPARE(calls, 0);
    // The client goes on working for others.
    Recorder recorder;
    server_.on("tarde.php", Behaviour::reply("1##y"));
    client.request("tarde.php", {}, &recorder.context, recorder.callback());
    QTRY_COMPARE(recorder.replies.size(), 1);
    QCOMPARE(recorder.replies.at(0).text, QStringLiteral("1##y"));
}

void TestServiceRequest::clientDestroyedBeforeReply()
{
    server_.on("tarde.php", delayed(Behaviour::reply("1##x"), 100));
    server_.on("nunca.php", Behaviour::never());
    QSignalSpy received(&server_, &ScriptedServer::requestReceived);
    QSignalSpy dropped(&server_, &ScriptedServer::replyDropped);
    Recorder recorder;
    auto client = std::make_unique<ServiceClient>(server_.baseUrl(), 250ms);
    client->request("tarde.php", {}, &recorder.context, recorder.callback());
    client->request("nunca.php", {}, &recorder.context, recorder.callback());
    // Without a context there is no object whose end could hold the callback back; it has to fall
    // away with the client itself.
    client->request("nunca.php", {}, nullptr, recorder.callback());
    while (received.size() < 3) // all have gone out
        QVERIFY(received.wait(5000));
    QCOMPARE(recorder.replies.size(), 0);
    client.reset();
    // The late reply finds its connection closed, and neither it nor the client's time limit,
    // past meanwhile, reaches a callback.
    QTRY_COMPARE(dropped.size(), 1);
    // The limit of 250 ms passes during this wait, so a timer that outlived the client would be
    // noticed. The Recorder is still alive and would take any reply.
    QTest::qWait(300);
    QCOMPARE(recorder.replies.size(), 0);
}

void TestServiceRequest::callbackMayDeleteClient()
{
    server_.on("ingresar.php", Behaviour::reply("1##x"));
    QPointer<ServiceClient> client = new ServiceClient(server_.baseUrl(), 10s);
    QString text;
    QObject context;
    // The client is deleted inside its own callback and must not touch its members after the call
    // returns. The lambda sets text first and refers to locals of the test, so it does not depend
    // on the client either.
    client->request("ingresar.php", {}, &context, [&client, &text](const ServiceReply& reply) {
        text = reply.text;
        delete client.data();
    });
    QTRY_COMPARE(text, QStringLiteral("1##x"));
    // QPointer turns null when the object is destroyed, which proves that the callback did delete
    // the client.
    QVERIFY(client.isNull());
}

void TestServiceRequest::sentOnceWhenClosedWithoutAnswer()
{
    // The service reads the whole request and hangs up: the request is not sent again.
    ScriptedServer server;
    QVERIFY(server.listen());
    server.on("ingresar.php", Behaviour::hangUp());
    ServiceClient client(server.baseUrl(), 10s);
    Recorder recorder;
    client.request("ingresar.php", {{"pass", "x"}, {"idemp", "1"}}, &recorder.context,
                   recorder.callback());
    QTRY_COMPARE_WITH_TIMEOUT(recorder.replies.size(), 1, 10000);
    QCOMPARE(recorder.replies.at(0).status, ServiceReply::Status::Failed);
    QCOMPARE(recorder.replies.at(0).shownText(), vt::kHttpConnectionError);
    QCOMPARE(recorder.replies.at(0).error, QStringLiteral("Connection closed"));
    // One request on one connection: the client did not try again by itself. This matters for
    // requests that change something, because the server had already read the whole of it before
    // hanging up.
    QCOMPARE(server.requestsFor("ingresar.php").size(), 1);
    QCOMPARE(server.connectionCount(), 1);

    // A second press sends one request more.
    client.request("ingresar.php", {{"pass", "x"}, {"idemp", "1"}}, &recorder.context,
                   recorder.callback());
    QTRY_COMPARE_WITH_TIMEOUT(recorder.replies.size(), 2, 10000);
    QCOMPARE(recorder.replies.at(1).shownText(), vt::kHttpConnectionError);
    // Two calls make two requests, so a failed request does not block an equal one sent later.
    QCOMPARE(server.requestsFor("ingresar.php").size(), 2);
}

void TestServiceRequest::timeOutClosesTheConnection()
{
    ScriptedServer server;
    QVERIFY(server.listen());
    server.on("nunca.php", Behaviour::never());
    QSignalSpy closed(&server, &ScriptedServer::connectionClosed);
    // The script does not answer, so the client's limit of 150 ms is what ends the exchange, and
    // the connection has to close as a result of it.
    ServiceClient client(server.baseUrl(), 150ms);
    Recorder recorder;
    client.request("nunca.php", {{"usuario", "u"}}, &recorder.context, recorder.callback());
    QTRY_COMPARE_WITH_TIMEOUT(recorder.replies.size(), 1, 10000);
    QCOMPARE(recorder.replies.at(0).status, ServiceReply::Status::TimedOut);
    QCOMPARE(server.requests().size(), 1);
    // The client hangs up its side while it still exists.
    QTRY_COMPARE_WITH_TIMEOUT(server.openConnections(), 0, 10000);
    // openConnections() would also be 0 before a connection was made; the single signal shows that
    // one was open and has closed.
    QCOMPARE(closed.size(), 1);
}

void TestServiceRequest::clientOfASharedNetworkDestroyed()
{
    // The network access manager belongs to someone else: a client that goes drops its pending
    // requests all the same, and hangs up their connections.
    ScriptedServer server;
    QVERIFY(server.listen());
    server.on("nunca.php", Behaviour::never());
    // Declared before the clients that use it, so it is destroyed after them.
    QNetworkAccessManager network;
    Recorder recorder;
    auto client = std::make_unique<ServiceClient>(&network, server.baseUrl(), 10s);
    client->request("nunca.php", {}, &recorder.context, recorder.callback());
    // The request without a context must be dropped like the other, though no object guards its
    // callback.
    client->request("nunca.php", {}, nullptr, recorder.callback());
    QTRY_COMPARE_WITH_TIMEOUT(server.requests().size(), 2, 10000);
    client.reset();
    QTRY_COMPARE_WITH_TIMEOUT(server.openConnections(), 0, 10000);
    // Dropping a request is silent: the callbacks do not get a failure, they are not called.
    QCOMPARE(recorder.replies.size(), 0);

    // The network goes on serving other clients.
    server.on("otra.php", Behaviour::reply("1"));
    ServiceClient other(&network, server.baseUrl(), 10s);
    other.request("otra.php", {}, &recorder.context, recorder.callback());
    // Exactly one reply in the same Recorder: the new client's answer came through the shared
    // manager, and nothing arrived late from the two dropped requests.
    QTRY_COMPARE_WITH_TIMEOUT(recorder.replies.size(), 1, 10000);
    QCOMPARE(recorder.replies.at(0).text, QStringLiteral("1"));
}

// No GUI is needed, but sockets and timers need the event loop, which the QCoreApplication made by
// this macro provides.
QTEST_GUILESS_MAIN(TestServiceRequest)
#include "tst_servicerequest.moc"
