// The request layer against the local service on the loopback interface.
#include "service/request.h"
#include "service/subir_media.h"
#include "support/localservice.h"

#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

using namespace std::chrono_literals;
using vt::ServiceReply;

class TestServiceLocal : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void signIn_data();
    void signIn();
    void upload();

private:
    vt::testing::LocalService service_;
};

void TestServiceLocal::initTestCase()
{
    // The tests below take the address, the demo values and the stored records from the started
    // service.
    QVERIFY(service_.start());
}

void TestServiceLocal::signIn_data()
{
    // Holds the name of a demo value, not the password itself; an empty name selects a fixed wrong
    // password in signIn().
    QTest::addColumn<QString>("passKey");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("administrator password") << "company.admin" << true;
    QTest::newRow("wrong password") << QString() << false;
}

void TestServiceLocal::signIn()
{
    QFETCH(QString, passKey);
    QFETCH(bool, accepted);
    vt::ServiceClient client(service_.baseUrl(), 10s);
    QObject context;
    QString reply;
    const QString pass = passKey.isEmpty() ? QStringLiteral("a+b&c=d") : service_.demo(passKey);
    // The company id is valid in both rows, so the password alone decides the outcome.
    client.request("ingresar.php", {{"pass", pass}, {"idemp", service_.demo("company.id")}},
                   &context, [&reply](const vt::ServiceReply& r) { reply = r.shownText(); });
    // An empty text stands for "not arrived yet", which also ensures that there is a first field
    // to read below.
    QTRY_VERIFY_WITH_TIMEOUT(!reply.isEmpty(), 10000);
    const QStringList fields = vt::splitFields(reply);
    QCOMPARE(fields.at(0) == QLatin1String("1"), accepted);
    if (accepted) {
        // The prefix proves that a second field exists before it is read.
        QVERIFY2(reply.startsWith(QLatin1String("1##")), qPrintable(reply));
        QCOMPARE(fields.at(1), service_.demo("company.usuario"));
    } else {
        // The refusal has to come from the service: a timeout or a connection error would also
        // lack the leading "1" and pass for one.
        QVERIFY(reply != vt::kConnectionTimeout && reply != vt::kHttpConnectionError);
    }
}

void TestServiceLocal::upload()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("captura.png"));
    // Width and height differ, so swapping them would show in the stored record.
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QVERIFY(image.save(path, "PNG"));

    vt::ServiceClient client(service_.baseUrl(), 10s);
    QObject context;
    QList<ServiceReply> replies;
    const vt::FormFields parts{{"value1", service_.demo("company.usuario")},
                               {"value2", vt::positionText(-34.6037)},
                               {"value3", vt::positionText(-58.3816)},
                               {"value4", "1"},
                               {"value5", ""},
                               {"value6", service_.demo("worker.password")},
                               {"value7", service_.demo("company.branch1.id")},
                               {"value8", "1"}};
    // Goes through the request layer directly, so the parts are spelled out here instead of being
    // built by subir_media().
    client.upload("subir_media.php", parts, path, &context,
                  [&replies](const ServiceReply& reply) { replies << reply; });
    QTRY_COMPARE_WITH_TIMEOUT(replies.size(), 1, 10000);
    QVERIFY2(replies.at(0).ok(), qPrintable(replies.at(0).error));
    QCOMPARE(replies.at(0).text, QStringLiteral("1"));

    const auto rows = service_.query(
        "SELECT photo_client_name, photo_width, photo_height, value5, latitude, longitude "
        "FROM records WHERE body_kind = 'multipart'");
    // Expects this upload to be the only multipart record, so a second one in this class would
    // need a narrower query.
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.at(0).value("photo_client_name").toString(), QStringLiteral("captura.png"));
    QCOMPARE(rows.at(0).value("photo_width").toInt(), 40);
    QCOMPARE(rows.at(0).value("photo_height").toInt(), 30);
    // A null QString equals an empty one, so this accepts either an empty value or NULL.
    QCOMPARE(rows.at(0).value("value5").toString(), QString());
    // QCOMPARE on doubles allows a tiny relative difference, so rounding in the last digits does
    // not fail the test.
    QCOMPARE(rows.at(0).value("latitude").toDouble(), -34.6037);
    QCOMPARE(rows.at(0).value("longitude").toDouble(), -58.3816);
}

// No GUI application is needed: QImage can be filled and saved without one.
QTEST_GUILESS_MAIN(TestServiceLocal)
#include "tst_servicelocal.moc"
