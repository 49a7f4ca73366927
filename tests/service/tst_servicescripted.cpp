// The scripted test server itself: requests in pieces, several per connection, multipart parts,
// one-shot answers, and input that must not bring it down.
#include "support/scriptedserver.h"

#include <QSignalSpy>
#include <QTcpSocket>
#include <QtTest>

using vt::testing::Behaviour;
using vt::testing::ReceivedRequest;
using vt::testing::ScriptedServer;

namespace {

// How many whole replies `bytes` holds: each its head and as many bytes after it as its
// Content-Length says.
int wholeReplies(const QByteArray& bytes)
{
    int replies = 0;
    qsizetype at = 0;
    while (true) {
        const qsizetype end = bytes.indexOf("\r\n\r\n", at);
        if (end < 0)
            return replies;
        qint64 length = 0;
        for (const QByteArray& line : bytes.mid(at, end - at).split('\n')) {
            if (line.toLower().startsWith("content-length:"))
                length = line.mid(15).trimmed().toLongLong();
        }
        at = end + 4 + length;
        if (at > bytes.size())
            return replies;
        ++replies;
    }
}

// Writes `chunks` to the server with a pause between them and returns what came back once
// `answers` whole replies have arrived (or the connection was closed).
QByteArray exchange(ScriptedServer& server, const QList<QByteArray>& chunks, int answers)
{
    const int before = server.answeredCount();
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, server.port());
    if (!socket.waitForConnected(3000))
        return "not connected";
    for (const QByteArray& chunk : chunks) {
        socket.write(chunk);
        socket.flush();
        QTest::qWait(15); // so that the server reads the chunks one by one
    }
    QByteArray received;
    QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired() && socket.state() == QAbstractSocket::ConnectedState &&
           (server.answeredCount() < before + answers || wholeReplies(received) < answers)) {
        QTest::qWait(5);
        received += socket.readAll();
    }
    received += socket.readAll();
    return received;
}

} // namespace

class TestScriptedServer : public QObject {
    Q_OBJECT

private slots:
    void init();
    void requestInPieces();
    void severalRequestsOnOneConnection();
    void multipartParts();
    void oneShotAndResponderRules();
    void noContentTypeHeader();
    void malformedInput_data();
    void malformedInput();

private:
    std::unique_ptr<ScriptedServer> server_;
};

void TestScriptedServer::init()
{
    // Runs before each test and each data row, so scripts, counters and connections start afresh
    // and a server upset by one malformed input does not affect the next.
    server_ = std::make_unique<ScriptedServer>();
    QVERIFY(server_->listen());
}

void TestScriptedServer::requestInPieces()
{
    server_->on("ingresar.php", Behaviour::reply("1##ok"));
    QSignalSpy received(server_.get(), &ScriptedServer::requestReceived);
    // The cuts fall inside the path, inside the name of the Content-Length header and inside the
    // body. The length of 29 counts the encoded body over both of its pieces, so the request is
    // complete only with the last chunk.
    const QByteArray reply = exchange(*server_,
                                      {"POST /velmorateam/php/ingre",
                                       "sar.php HTTP/1.1\r\nHost: x\r\nContent-Type: application/"
                                       "x-www-form-urlencoded\r\nContent-Len",
                                       "gth: 29\r\n\r\nusuario=a%20b&pass", "word=c+d%2B"},
                                      1);
    QVERIFY2(reply.startsWith("HTTP/1.1 200 OK\r\n"), reply.constData());
    QVERIFY(reply.endsWith("\r\n\r\n1##ok"));
    QVERIFY(reply.contains("Content-Type: text/html; charset=UTF-8\r\n"));
    // Four chunks make one request: the signal must wait for the whole body.
    QCOMPARE(received.size(), 1);
    const auto request = received.at(0).at(0).value<ReceivedRequest>();
    QCOMPARE(request.path, QStringLiteral("/velmorateam/php/ingresar.php"));
    QCOMPARE(request.body, QByteArray("usuario=a%20b&password=c+d%2B"));
    QCOMPARE(request.fieldNames(), (QStringList{"usuario", "password"}));
    // The body above stays as it was sent, while field() decodes it: the + in "c+d%2B" becomes a
    // space and %2B becomes a plus sign, which gives "c d+".
    QCOMPARE(request.field("password"), QStringLiteral("c d+"));
    QCOMPARE(request.header("content-length"), QByteArray("29"));
}

void TestScriptedServer::severalRequestsOnOneConnection()
{
    server_->on("a.php", Behaviour::reply("A"));
    Behaviour late = Behaviour::reply("B");
    // The first answer is held back for 50 ms while the two behind it are ready at once. A server
    // that wrote replies as they became ready would put A before B.
    late.delayMs = 50;
    server_->on("b.php", late);
    const QByteArray reply = exchange(*server_,
                                      {"POST /b.php HTTP/1.1\r\nContent-Length: 0\r\n\r\n"
                                       "GET /a.php HTTP/1.1\r\n\r\nGET /nada HTTP/1.1\r\n\r\n"},
                                      3);
    // In order, the late one first.
    const qsizetype b = reply.indexOf("\r\n\r\nB");
    const qsizetype a = reply.indexOf("\r\n\r\nA");
    const qsizetype missing = reply.indexOf("404 Not Found");
    // indexOf gives -1 for a reply that is absent, so the chain of comparisons also fails when one
    // of the three is missing.
    QVERIFY2(b > 0 && a > b && missing > a, reply.constData());
    QCOMPARE(server_->requests().size(), 3);
    QCOMPARE(server_->requestsFor("a.php").size(), 1);
}

void TestScriptedServer::multipartParts()
{
    // The boundary holds a semicolon, which separates parameters in a header, so it has to be
    // quoted there. The file's content includes a line "--b", which resembles the boundary but
    // must not end the part. The literal macro keeps the zero byte, at which a plain C string
    // would stop.
    const QByteArray body =
        QByteArrayLiteral("--b;1\r\n"
                          "Content-Disposition: form-data; name=\"value1\"\r\n\r\n"
                          "uno\r\n"
                          "--b;1\r\n"
                          "Content-Disposition: form-data; name=\"value5\"\r\n\r\n"
                          "\r\n"
                          "--b;1\r\n"
                          "Content-Disposition: form-data; name=\"file\"; "
                          "filename=\"a;b.png\"\r\n"
                          "Content-Type: application/octet-stream\r\n\r\n"
                          "\r\n--b\r\n\x00\xff"
                          "\r\n--b;1--\r\n");
    exchange(*server_,
             {"POST /subir HTTP/1.1\r\nContent-Type: multipart/form-data; boundary=\"b;1\"\r\n"
              "Content-Length: " +
                  QByteArray::number(body.size()) + "\r\n\r\n",
              body},
             1);
    const auto request = server_->lastRequest();
    QCOMPARE(request.partNames(), (QList<QByteArray>{"value1", "value5", "file"}));
    QCOMPARE(request.part("value1")->body, QByteArray("uno"));
    // The line break before a boundary belongs to the boundary and not to the part, so this part
    // is present but empty.
    QVERIFY(request.part("value5")->body.isEmpty());
    QVERIFY(!request.part("value5")->hasFilename);
    QCOMPARE(request.part("file")->filename, QByteArray("a;b.png"));
    QCOMPARE(request.part("file")->contentType, QByteArray("application/octet-stream"));
    // The length is given because of the zero byte: 2 for the first line break, 3 for "--b", 2 for
    // the next break and 2 for the last bytes make 9.
    QCOMPARE(request.part("file")->body, QByteArray("\r\n--b\r\n\x00\xff", 9));
    QVERIFY(!request.part("nothing"));
}

void TestScriptedServer::oneShotAndResponderRules()
{
    server_->on("x.php", [](const ReceivedRequest& request) {
        return Behaviour::reply("eco:" + request.body, "text/plain");
    });
    // A one-shot answer goes before the lasting one although it was added later, and is used up by
    // the first request. The second request then gets the responder's "eco:2".
    server_->once("x.php", Behaviour::reply("primero"));
    // A bare name matches in whatever directory the script is asked for, as /a/x.php shows. A full
    // path is more specific and wins over the name, so the third request does not reach the
    // responder.
    server_->on("/otra/x.php", Behaviour::reply("ruta completa"));
    const QByteArray reply = exchange(*server_,
                                      {"POST /a/x.php HTTP/1.1\r\nContent-Length: 1\r\n\r\n1"
                                       "POST /a/x.php HTTP/1.1\r\nContent-Length: 1\r\n\r\n2"
                                       "POST /otra/x.php HTTP/1.1\r\nContent-Length: 1\r\n\r\n3"},
                                      3);
    const qsizetype first = reply.indexOf("primero");
    const qsizetype echo = reply.indexOf("eco:2");
    const qsizetype whole = reply.indexOf("ruta completa");
    QVERIFY2(first > 0 && echo > first && whole > echo, reply.constData());
}

void TestScriptedServer::noContentTypeHeader()
{
    // An empty content type leaves the header out altogether instead of falling back to the
    // default of HTML in UTF-8. Tests of a client's charset handling need such a reply.
    server_->on("x.php", Behaviour::reply("z", QByteArray(), 500));
    const QByteArray reply = exchange(*server_, {"GET /x.php HTTP/1.1\r\n\r\n"}, 1);
    QVERIFY(reply.startsWith("HTTP/1.1 500 Internal Server Error\r\n"));
    QVERIFY(!reply.contains("Content-Type"));
}

void TestScriptedServer::malformedInput_data()
{
    QTest::addColumn<QByteArray>("input");
    // The length of 11 is passed because the data begins with a zero byte, at which a plain C
    // string would end and leave nothing to send.
    QTest::newRow("binary junk") << QByteArray("\x00\xff\x01junk\r\n\r\n", 11);
    QTest::newRow("empty request line") << QByteArray("\r\n\r\n");
    QTest::newRow("negative length") << QByteArray("POST / HTTP/1.1\r\nContent-Length: -5\r\n\r\n");
    QTest::newRow("length not a number")
        << QByteArray("POST / HTTP/1.1\r\nContent-Length: zz\r\n\r\n");
    QTest::newRow("chunked body") << QByteArray(
        "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n4\r\nWiki\r\n"
        "0\r\n\r\n");
    // Promises 100 bytes and sends 3, so the server is left waiting for a body when the socket
    // goes away.
    QTest::newRow("body cut short")
        << QByteArray("POST / HTTP/1.1\r\nContent-Length: 100\r\n\r\nabc");
    // Sends 71680 bytes without a single line break, so the end of the head does not come.
    QTest::newRow("endless head") << QByteArray(70 * 1024, 'h');
    QTest::newRow("multipart without boundary")
        << QByteArray("POST / HTTP/1.1\r\nContent-Type: multipart/form-data\r\n"
                      "Content-Length: 5\r\n\r\n--x\r\n");
    QTest::newRow("multipart cut")
        << QByteArray("POST / HTTP/1.1\r\nContent-Type: multipart/form-data; boundary=q\r\n"
                      "Content-Length: 30\r\n\r\n--q\r\nContent-Disposition: fo");
}

void TestScriptedServer::malformedInput()
{
    QFETCH(QByteArray, input);
    // No answer is expected, since the server may reply, hang up or keep waiting. The socket
    // closes when exchange() returns, so the next request comes over a new connection. That one
    // must get a 404, because this fresh server has no scripts.
    exchange(*server_, {input}, 0);
    // Still serving.
    const QByteArray reply = exchange(*server_, {"GET /x HTTP/1.1\r\n\r\n"}, 1);
    QVERIFY(reply.startsWith("HTTP/1.1 404"));
    server_->closeConnections();
}

QTEST_GUILESS_MAIN(TestScriptedServer)
#include "tst_servicescripted.moc"
