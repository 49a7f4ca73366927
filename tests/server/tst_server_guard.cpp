// What the service does with hostile or careless traffic: the request log keeps secrets and
// forged lines out.

#include "exchange.h"

#include <QtTest>

using namespace servertest;

namespace {

constexpr int kMaxLogLine = 300;

QStringList logLines(const QString& log)
{
    return log.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace

class ServerGuard : public QObject {
    Q_OBJECT

private slots:
    void requestLog_data();
    void requestLog();
};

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
