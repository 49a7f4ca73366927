// What the service does with hostile or careless traffic: requests that break a limit are
// refused before they have arrived whole, quiet or dripping connections are closed, a flood
// of connections does not stop the service, repeated wrong passwords wait without holding
// anything else up, and the request log keeps secrets and forged lines out.

#include "exchange.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpSocket>
#include <QtTest>

#ifdef Q_OS_UNIX
#include <sys/resource.h>
#endif

using namespace servertest;

namespace {

constexpr int kMaxLogLine = 300;

const QString kBadAdmin = QStringLiteral("Contraseña de administrador incorrecta");

QNetworkReply* postForm(QNetworkAccessManager& nam, const QUrl& base, const QString& script,
                        const Fields& fields)
{
    QNetworkRequest request(base.resolved(QUrl(QStringLiteral("/velmorateam/php/") + script)));
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QByteArrayLiteral("application/x-www-form-urlencoded"));
    return nam.post(request, formEncode(fields));
}

// The reply's text once it has finished ("<none>" when it does not in time).
QString finished(QNetworkReply* reply)
{
    QSignalSpy done(reply, &QNetworkReply::finished);
    if (!reply->isFinished() && !done.wait(kWaitMs))
        return QStringLiteral("<none>");
    reply->deleteLater();
    return QString::fromUtf8(reply->readAll());
}

const QByteArray kScriptHead =
    "POST /velmorateam/php/subir_media.php HTTP/1.1\r\nHost: 127.0.0.1\r\n"
    "Content-Type: application/x-www-form-urlencoded\r\n";

// The service still answers, on a new connection.
bool answers(const QUrl& base, const QString& usuario, const QString& admin)
{
    const HttpReply reply =
        rawExchange(base, rawPost("/velmorateam/php/salir.php", "application/x-www-form-urlencoded",
                                  formEncode({{"usuario", usuario}, {"pass", admin}})));
    return reply.status == 200 && reply.body == "1";
}

QStringList logLines(const QString& log)
{
    return log.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace

class ServerGuard : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void refusedBeforeTheEnd_data();
    void refusedBeforeTheEnd();
    void pipelinedRequestsBeforeARefusal();
    void quietConnectionsClosed_data();
    void quietConnectionsClosed();
    void connectionFlood();

    void repeatedRefusalsWait();
    void waitingCheckOfAClientThatLeft();
    void waitLongerThanTheIdleTimeOut();

    void requestLog_data();
    void requestLog();

private:
    ServiceProcess m_service;   // default options
    ServiceProcess m_shortIdle; // an idle time-out of 400 ms
};

void ServerGuard::initTestCase()
{
    QVERIFY(m_service.start());
    QVERIFY(m_shortIdle.start({QStringLiteral("--idle-timeout"), QStringLiteral("400")}));
}

void ServerGuard::refusedBeforeTheEnd_data()
{
    QTest::addColumn<QByteArray>("first");       // a request answered first on the same connection
    QTest::addColumn<QList<QByteArray>>("head"); // written one piece at a time
    QTest::addColumn<QByteArray>("piece");       // then this, again and again
    QTest::addColumn<int>("status");
    using Pieces = QList<QByteArray>;
    const QByteArray body(64 * 1024, 'a');
    const QByteArray huge = "Content-Length: 400000000\r\n\r\n";
    QTest::newRow("declared body over the limit")
        << QByteArray() << Pieces{kScriptHead + huge} << body << 413;
    QTest::newRow("headers in two writes")
        << QByteArray() << Pieces{kScriptHead + "Content-Le", "ngth: 400000000\r\n\r\n"} << body
        << 413;
    QTest::newRow("bare line feeds")
        << QByteArray()
        << Pieces{"POST /velmorateam/php/subir_media.php HTTP/1.1\nHost: 127.0.0.1\n"
                  "Content-Length: 400000000\n\n"}
        << body << 413;
    QTest::newRow("second request of a kept-alive connection")
        << rawPost("/privacidad.php", "", "").replace("POST", "GET") << Pieces{kScriptHead + huge}
        << body << 413;
    QTest::newRow("chunked body") << QByteArray()
                                  << Pieces{kScriptHead + "Transfer-Encoding: chunked\r\n\r\n"}
                                  << "10000\r\n" + body + "\r\n"
                                  << 411;
    QTest::newRow("endless header line")
        << QByteArray() << Pieces{kScriptHead + "X-Relleno: "} << body << 431;
    QTest::newRow("endless header lines")
        << QByteArray() << Pieces{kScriptHead} << "X-Relleno: " + QByteArray(500, 'b') + "\r\n"
        << 431;
    QTest::newRow("endless blank lines")
        << QByteArray() << Pieces{} << QByteArray(4096, '\n') << 431;
    QTest::newRow("not http") << QByteArray()
                              << Pieces{QByteArray::fromHex("1603010200010001fc0303") + "\r\n"}
                              << body << 400;
}

// A request that breaks a limit is answered (with Connection: close) while the client is
// still sending it, then the connection is closed; nothing of it is kept meanwhile.
void ServerGuard::refusedBeforeTheEnd()
{
    QFETCH(QByteArray, first);
    QFETCH(QList<QByteArray>, head);
    QFETCH(QByteArray, piece);
    QFETCH(int, status);
    ServiceProcess& service = m_service;

    QTcpSocket socket;
    QVERIFY(connectTo(socket, service.baseUrl()));
    if (!first.isEmpty()) {
        socket.write(first);
        QByteArray pending;
        QCOMPARE(readReply(socket, &pending).status, 200);
    }
    for (const QByteArray& part : head) {
        socket.write(part);
        QVERIFY(socket.waitForBytesWritten(kWaitMs));
    }
    // Up to 40 MB, whatever the size of a piece: well over any limit, and more than the
    // connection's buffers can take before the service has read and refused the request, however
    // late the service gets to run.
    const int pieces = int(40 * 1024 * 1024 / piece.size());
    int sent = 0;
    const HttpReply reply = sendUntilAnswered(socket, {}, piece, pieces, &sent);
    QCOMPARE(reply.status, status);
    QCOMPARE(reply.connection, QByteArray("close"));
    QVERIFY(!reply.text().isEmpty());
    QVERIFY2(sent < pieces, "answered before the request was sent whole");
    QVERIFY(socket.state() == QAbstractSocket::UnconnectedState ||
            socket.waitForDisconnected(kWaitMs));
    QVERIFY(
        answers(service.baseUrl(), service.demo("company.usuario"), service.demo("company.admin")));
}

// Requests sent together with a refused one are answered first, in order.
void ServerGuard::pipelinedRequestsBeforeARefusal()
{
    QTcpSocket socket;
    QVERIFY(connectTo(socket, m_service.baseUrl()));
    const QByteArray privacy = rawPost("/privacidad.php", "", "").replace("POST", "GET");
    const QByteArray signOut =
        rawPost("/velmorateam/php/salir.php", "application/x-www-form-urlencoded",
                formEncode({{"usuario", m_service.demo("company.usuario")},
                            {"pass", m_service.demo("company.admin")}}));
    socket.write(privacy + signOut + kScriptHead + "Content-Length: 400000000\r\n\r\nvalue1=");
    QByteArray pending;
    QCOMPARE(readReply(socket, &pending).status, 200);
    const HttpReply second = readReply(socket, &pending);
    QCOMPARE(second.status, 200);
    QCOMPARE(second.text(), QStringLiteral("1"));
    const HttpReply third = readReply(socket, &pending);
    QCOMPARE(third.status, 413);
    QCOMPARE(third.connection, QByteArray("close"));
}

void ServerGuard::quietConnectionsClosed_data()
{
    QTest::addColumn<QByteArray>("first"); // sent at once
    QTest::addColumn<QByteArray>("drip");  // then one byte of it at a time, again and again
    QTest::addColumn<int>("status");       // the answer before closing; 0: none
    const QByteArray started = kScriptHead + "Content-Length: 100\r\n\r\nvalue1=";
    QTest::newRow("silent from the start") << QByteArray() << QByteArray() << 0;
    QTest::newRow("silent after an answer")
        << rawPost("/privacidad.php", "", "").replace("POST", "GET") << QByteArray() << 200;
    QTest::newRow("silent in the middle of a body") << started << QByteArray() << 408;
    QTest::newRow("dripping header block")
        << QByteArray("POST /velmorateam/php/subir_media.php HTTP/1.1\r\n")
        << QByteArray("X-Gota: a\r\n") << 408;
    QTest::newRow("dripping body") << started << QByteArray("a") << 408;
}

// A connection that sends nothing for the idle time-out is closed, and so is one whose
// request keeps dripping in past its deadline (here with a time-out of 400 ms).
void ServerGuard::quietConnectionsClosed()
{
    QFETCH(QByteArray, first);
    QFETCH(QByteArray, drip);
    QFETCH(int, status);
    ServiceProcess& service = m_shortIdle;

    QTcpSocket socket;
    QVERIFY(connectTo(socket, service.baseUrl()));
    socket.write(first);
    QByteArray received;
    // Dripping: a byte whenever 100 ms pass without the connection being closed; at most
    // 600 of them (a minute), far beyond the deadlines.
    for (int i = 0; socket.state() == QAbstractSocket::ConnectedState; ++i) {
        if (drip.isEmpty()) {
            socket.waitForDisconnected(kWaitMs);
            break;
        }
        QVERIFY2(i < 600, "still open");
        socket.write(drip.mid(i % drip.size(), 1));
        socket.waitForDisconnected(100);
    }
    QCOMPARE(socket.state(), QAbstractSocket::UnconnectedState);
    received += socket.readAll();
    if (status == 0) {
        QCOMPARE(received, QByteArray());
    } else {
        QVERIFY2(received.startsWith("HTTP/1.1 " + QByteArray::number(status)),
                 received.constData());
    }
    QVERIFY(
        answers(service.baseUrl(), service.demo("company.usuario"), service.demo("company.admin")));
}

// Seventy idle connections to a service that may open only 64 files: the quietest ones are
// closed to make room, and a new request is still answered.
void ServerGuard::connectionFlood()
{
#ifdef Q_OS_UNIX
    ServiceProcess service;
    QVERIFY(service.start({}, [] {
        const struct rlimit limit = {64, 64};
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }));
#else
    QSKIP("The limit on open files is a Unix one");
    ServiceProcess service;
#endif
    constexpr int flood = 70;
    std::vector<std::unique_ptr<QTcpSocket>> idle;
    for (int i = 0; i < flood; ++i) {
        idle.push_back(std::make_unique<QTcpSocket>());
        idle.back()->connectToHost(service.baseUrl().host(), quint16(service.baseUrl().port()));
    }
    for (const auto& socket : idle)
        QVERIFY(socket->state() == QAbstractSocket::ConnectedState ||
                socket->waitForConnected(kWaitMs));
    QVERIFY(
        answers(service.baseUrl(), service.demo("company.usuario"), service.demo("company.admin")));
    // The first ones, the quietest, were closed (at most 32 connections with 64 files).
    for (int i = 0; i < flood - 32; ++i)
        QVERIFY2(idle[i]->state() == QAbstractSocket::UnconnectedState ||
                     idle[i]->waitForDisconnected(kWaitMs),
                 qPrintable(QString::number(i)));
    QVERIFY(service.running());
}

// From the sixth wrong password in a row, an address's password checks wait for a while: the
// answer comes later, with the same text, and everything else is answered meanwhile.
void ServerGuard::repeatedRefusalsWait()
{
    ServiceProcess service;
    QVERIFY(service.start({QStringLiteral("--backoff"), QStringLiteral("2000")}));
    QNetworkAccessManager nam;
    const QUrl base = service.baseUrl();
    const Fields wrong = {{"usuario", service.demo("company.usuario")}, {"pass", "Equivocada9"}};
    for (int i = 0; i < 5; ++i)
        QCOMPARE(finished(postForm(nam, base, "salir.php", wrong)), kBadAdmin);

    QNetworkReply* sixth = postForm(nam, base, "salir.php", wrong);
    QNetworkReply* privacy = nam.get(QNetworkRequest(base.resolved(QUrl("/privacidad.php"))));
    QNetworkReply* profile =
        postForm(nam, base, "datos_perfil.php", {{"usuario", service.demo("company.usuario")}});
    QVERIFY(finished(privacy).contains(QStringLiteral("Política de Privacidad")));
    QVERIFY(finished(profile).contains(QStringLiteral("idvelmora")));
    QVERIFY(!sixth->isFinished());
    QCOMPARE(finished(sixth), kBadAdmin);
}

// A check still waiting when its client goes away is dropped; the next one is answered.
void ServerGuard::waitingCheckOfAClientThatLeft()
{
    ServiceProcess service;
    QVERIFY(service.start({QStringLiteral("--backoff"), QStringLiteral("300")}));
    const QByteArray wrong =
        rawPost("/velmorateam/php/salir.php", "application/x-www-form-urlencoded",
                formEncode({{"usuario", service.demo("company.usuario")}, {"pass", "Mala1"}}));
    for (int i = 0; i < 5; ++i)
        QCOMPARE(rawExchange(service.baseUrl(), wrong).text(), kBadAdmin);
    {
        QTcpSocket leaving;
        QVERIFY(connectTo(leaving, service.baseUrl()));
        leaving.write(wrong);
        QVERIFY(leaving.waitForBytesWritten(kWaitMs));
        leaving.abort();
    }
    QCOMPARE(rawExchange(service.baseUrl(), wrong).text(), kBadAdmin);
    QVERIFY(service.running());
}

// A connection whose check waits is not idle: it stays open until the answer is written.
void ServerGuard::waitLongerThanTheIdleTimeOut()
{
    ServiceProcess service;
    QVERIFY(service.start({QStringLiteral("--backoff"), QStringLiteral("1500"),
                           QStringLiteral("--idle-timeout"), QStringLiteral("200")}));
    const QByteArray wrong =
        rawPost("/velmorateam/php/salir.php", "application/x-www-form-urlencoded",
                formEncode({{"usuario", service.demo("company.usuario")}, {"pass", "Mala1"}}));
    for (int i = 0; i < 5; ++i)
        QCOMPARE(rawExchange(service.baseUrl(), wrong).text(), kBadAdmin);
    const HttpReply sixth = rawExchange(service.baseUrl(), wrong);
    QCOMPARE(sixth.status, 200);
    QCOMPARE(sixth.text(), kBadAdmin);
}

void ServerGuard::requestLog_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QString>("secret"); // must not reach the log
    QTest::addColumn<QString>("line");   // the request's log line; "" when not checked

    const QString signIn = QStringLiteral("/velmorateam/php/ingresar.php");
    QTest::newRow("json body with a password")
        << rawPost(signIn, "application/json", R"({"pass":"Clave-JSON-4821","idemp":"1001"})")
        << "Clave-JSON-4821"
        << "POST /velmorateam/php/ingresar.php [+1 other] -> 400";
    QTest::newRow("unexpected field")
        << rawPost(signIn, "application/x-www-form-urlencoded",
                   "pass=x&idemp=1001&Clave-Campo-7781=1")
        << "Clave-Campo-7781"
        << "POST /velmorateam/php/ingresar.php [pass, idemp, +1 other] -> 200";
    QTest::newRow("line break in a field name")
        << rawPost(signIn, "application/x-www-form-urlencoded",
                   "pass=x&idemp=1001&x%0AGET%20/forged%20-%3E%20200=1")
        << "forged"
        << "POST /velmorateam/php/ingresar.php [pass, idemp, +1 other] -> 200";
    QTest::newRow("line break in the path")
        << rawPost("/velmorateam/php/ingresar.php%0AGET%20/forged", "", "") << ""
        << "POST /velmorateam/php/ingresar.php%0AGET%20/forged -> 404";
    QTest::newRow("terminal escape in the path")
        << rawPost("/velmorateam/php/%1B%5B2Jingresar.php", "", "") << ""
        << "POST /velmorateam/php/%1B%5B2Jingresar.php -> 404";
    QTest::newRow("10 MB field name")
        << rawPost(signIn, "application/x-www-form-urlencoded",
                   "pass=x&idemp=1001&" + QByteArray(10'000'000, 'n') + "=1")
        << QString(100, QLatin1Char('n')) << "";
}

void ServerGuard::requestLog()
{
    QFETCH(QByteArray, request);
    QFETCH(QString, secret);
    QFETCH(QString, line);
    ServiceProcess service;
    QVERIFY(service.start());
    QVERIFY(rawExchange(service.baseUrl(), request).status > 0);
    const QString log = service.finish();

    if (!line.isEmpty())
        QVERIFY2(logLines(log).contains(line), qPrintable(log));
    if (!secret.isEmpty())
        QVERIFY2(!log.contains(secret), qPrintable(log.left(2000)));
    for (const QString& logLine : logLines(log)) {
        QVERIFY2(logLine.size() <= kMaxLogLine, qPrintable(logLine.left(kMaxLogLine)));
        QVERIFY2(!logLine.startsWith(QLatin1String("GET /forged")), qPrintable(log));
        for (const QChar c : logLine)
            QVERIFY2(c.unicode() >= 0x20 && c.unicode() != 0x7f, qPrintable(logLine));
    }
}

QTEST_GUILESS_MAIN(ServerGuard)
#include "tst_server_guard.moc"
