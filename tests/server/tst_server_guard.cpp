// What the service does with hostile or careless traffic: repeated wrong passwords wait
// without holding anything else up, and the request log keeps secrets and forged lines out.

#include "exchange.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpSocket>
#include <QtTest>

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

QStringList logLines(const QString& log)
{
    return log.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace

class ServerGuard : public QObject {
    Q_OBJECT

private slots:
    void repeatedRefusalsWait();
    void waitingCheckOfAClientThatLeft();

    void requestLog_data();
    void requestLog();
};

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
