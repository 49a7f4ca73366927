#include "platform/translations.h"
#include "recorder.h"
#include "service/request.h"
#include "support/scriptedserver.h"

#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

using namespace std::chrono_literals;

using vt::FormFields;
using vt::ServiceClient;
using vt::Script;
using vt::ServiceReply;
using vt::TimeLimit;
using vt::testing::Behaviour;
using vt::testing::ScriptedServer;

namespace {

// The fields of a record upload, value5 always empty.
FormFields recordParts()
{
    // The order matters: partsOnTheWire compares the part names as a list and the bodies by index.
    // value6 mixes a plus sign, a space, a non-ASCII letter, an ampersand, an equals sign and
    // quotes, all of which would change if the values were form-encoded instead of sent as they
    // are.
    return {{"value1", "empresa1"}, {"value2", "-34.6037"}, {"value3", "-58.3816"},
            {"value4", "1"},        {"value5", ""},         {"value6", "a+b ñ&=\"x\""},
            {"value7", "3"},        {"value8", "1"}};
}

// Bytes that would upset a careless multipart writer or reader: every byte value, line breaks,
// boundary-like dashes, and enough of it to be sent in several pieces.
QByteArray photoBytes()
{
    QByteArray bytes("\x89PNG\r\n\x1a\n", 8);
    // Counting from 0 to 255 also puts a zero byte in the middle, so code that treats the body as
    // a C string would cut it short.
    for (int i = 0; i < 256; ++i)
        bytes += char(i);
    bytes += "\r\n--\r\n----boundary\r\n\r\n";
    for (int i = 0; bytes.size() < 300 * 1024; ++i)
        bytes += char((i * 7919) & 0xff);
    return bytes;
}

// The record upload has no time limit.
const Script kUpload{"subir_media.php", TimeLimit::None};

} // namespace

class TestServiceUpload : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void partsOnTheWire();
    void replies_data();
    void replies();
    void refusedStatusInSpanish_data();
    void refusedStatusInSpanish();
    void missingFile();
    void contextDestroyedBeforeReply();
    void sentOnceWhenClosedWithoutAnswer();

private:
    QString writePhoto(const QByteArray& bytes);

    ScriptedServer server_;
    QTemporaryDir dir_;
};

void TestServiceUpload::initTestCase()
{
    // A failure in initTestCase makes Qt Test skip the remaining slots, so they can rely on a
    // listening server and a usable folder.
    QVERIFY(server_.listen());
    QVERIFY(dir_.isValid());
}

QString TestServiceUpload::writePhoto(const QByteArray& bytes)
{
    // The name is the same for each call, so a later photo replaces an earlier one. partsOnTheWire
    // expects exactly this name in the file part.
    const QString path = dir_.filePath(QStringLiteral("captura.png"));
    QFile file(path);
    // A short write counts as a failure too, and callers test for the empty path. The QFile closes
    // on leaving the function, which flushes its buffer before an upload reads the file.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        return {};
    return path;
}

void TestServiceUpload::partsOnTheWire()
{
    const QByteArray bytes = photoBytes();
    const QString path = writePhoto(bytes);
    QVERIFY(!path.isEmpty());
    // Drops what earlier slots sent, so that the count of 1 below belongs to this upload alone.
    server_.clearRequests();
    server_.on("subir_media.php", Behaviour::reply("1"));

    ServiceClient client(server_.baseUrl(), 10s);
    Recorder recorder;
    const FormFields parts = recordParts();
    client.upload(kUpload, parts, path, &recorder.context,
                  recorder.callback());
    // The upload finishes through the event loop, which this macro keeps running while it waits. A
    // plain QCOMPARE here would see no replies yet.
    QTRY_COMPARE(recorder.replies.size(), 1);
    QCOMPARE(recorder.replies.at(0).status, ServiceReply::Status::Ok);
    QCOMPARE(recorder.replies.at(0).text, QStringLiteral("1"));

    QCOMPARE(server_.requests().size(), 1);
    const auto request = server_.lastRequest();
    QCOMPARE(request.method, QByteArray("POST"));
    QCOMPARE(request.path, QStringLiteral("/velmorateam/php/subir_media.php"));
    QVERIFY(request.header("Content-Type").startsWith("multipart/form-data"));
    // The fields come in the order given and the file part comes last.
    QCOMPARE(request.partNames(),
             (QList<QByteArray>{"value1", "value2", "value3", "value4", "value5", "value6",
                                "value7", "value8", "file"}));
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const auto& part = request.parts.at(i);
        // Bodies are compared after decoding as UTF-8, so value6 must arrive with its ñ intact and
        // without percent escapes.
        QCOMPARE(QString::fromUtf8(part.body), parts.at(i).second);
        QVERIFY(!part.hasFilename);
    }
    const auto* value5 = request.part("value5");
    // The lookup gives a pointer, so it is checked before the next line dereferences it.
    QVERIFY(value5);
    QVERIFY(value5->body.isEmpty());

    const auto* file = request.part("file");
    QVERIFY(file);
    QVERIFY(file->hasFilename);
    // Only the last component of the path is sent, not the temporary folder.
    QCOMPARE(file->filename, QByteArray("captura.png"));
    QCOMPARE(file->contentType, QByteArray("application/octet-stream"));
    QCOMPARE(file->body.size(), bytes.size());
    QVERIFY(file->body == bytes);
}

void TestServiceUpload::replies_data()
{
    QTest::addColumn<Behaviour>("behaviour");
    QTest::addColumn<ServiceReply::Status>("status");
    QTest::addColumn<QString>("text");  // the reply text when Ok
    QTest::addColumn<QString>("error"); // a piece of the failure description otherwise

    using S = ServiceReply::Status;
    // Each row fills just one of the two text columns: replies() reads "text" for Ok rows and
    // "error" for Failed ones, and this value stands in the other.
    const QString none;
    QTest::newRow("text 1") << Behaviour::reply("1") << S::Ok << "1" << none;
    QTest::newRow("service message") << Behaviour::reply("El trabajador no existe", "text/html")
                                     << S::Ok << "El trabajador no existe" << none;
    // The literal is split after \xb1 because a hex escape takes as many hex digits as follow, and
    // the "a" would become part of it.
    QTest::newRow("utf-8 without declaration")
        << Behaviour::reply("Contrase\xc3\xb1"
                            "a incorrecta",
                            QByteArray())
        << S::Ok << QStringLiteral("Contraseña incorrecta") << none;
    // 0xF1 and 0xF3 are ñ and ó in Latin-1, but neither starts a valid UTF-8 sequence here, so
    // each becomes one U+FFFD and the final n survives.
    QTest::newRow("latin-1 declared, read as utf-8")
        << Behaviour::reply("Pe\xf1\xf3n", "text/html; charset=ISO-8859-1") << S::Ok
        << QStringLiteral("Pe\uFFFD\uFFFDn") << none;
    QTest::newRow("json number 1")
        << Behaviour::reply("1", "application/json") << S::Ok << "1" << none;
    // The JSON quotes are removed, so the string "1" and the number 1 give callers the same text.
    QTest::newRow("json text 1") << Behaviour::reply("\"1\"", "application/json") << S::Ok << "1"
                                 << none;
    QTest::newRow("json text with charset")
        << Behaviour::reply("\"Pe\xc3\xb1\xc3\xb3n\"", "application/json; charset=utf-8") << S::Ok
        << QStringLiteral("Peñón") << none;
    // An object comes back as compact JSON, without the spaces of the original body.
    QTest::newRow("json object") << Behaviour::reply("{ \"a\" : 1 }", "application/json") << S::Ok
                                 << "{\"a\":1}" << none;
    QTest::newRow("json fraction")
        << Behaviour::reply("2.5", "application/json") << S::Ok << "2.5" << none;
    // A body that does not parse as JSON is passed on as plain text despite its declared type, and
    // still counts as Ok.
    QTest::newRow("not json after all")
        << Behaviour::reply("1##x", "application/json") << S::Ok << "1##x" << none;
    QTest::newRow("empty") << Behaviour::reply("") << S::Ok << "" << none;
    QTest::newRow("created 201") << Behaviour::reply("1", "text/plain", 201) << S::Ok << "1"
                                 << none;
    QTest::newRow("500") << Behaviour::reply("fallo", "text/plain", 500) << S::Failed << none
                         << "Internal Server Error";
    QTest::newRow("404") << Behaviour::reply("no", "text/plain", 404) << S::Failed << none
                         << "Not Found";
}

void TestServiceUpload::replies()
{
    QFETCH(Behaviour, behaviour);
    QFETCH(ServiceReply::Status, status);
    QFETCH(QString, text);
    QFETCH(QString, error);

    const QString path = writePhoto("png");
    QVERIFY(!path.isEmpty());
    server_.on("subir_media.php", behaviour);
    ServiceClient client(server_.baseUrl(), 10s);
    Recorder recorder;
    client.upload(kUpload, recordParts(), path, &recorder.context,
                  recorder.callback());
    QTRY_COMPARE(recorder.replies.size(), 1);
    const ServiceReply& reply = recorder.replies.at(0);
    QCOMPARE(reply.status, status);
    if (status == ServiceReply::Status::Ok) {
        QCOMPARE(reply.text, text);
    } else {
        // The row holds only a piece of the description, here the HTTP reason phrase, hence
        // contains() rather than equality.
        QVERIFY2(reply.error.contains(error), qPrintable(reply.error));
        // An error status from a server that did answer must stay distinguishable from a failed
        // connection.
        QVERIFY(reply.error != vt::kHttpConnectionError);
    }
}

void TestServiceUpload::refusedStatusInSpanish_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("phrase");
    QTest::newRow("503") << 503 << "Service Unavailable";
    QTest::newRow("500") << 500 << "Internal Server Error";
    QTest::newRow("404") << 404 << "Not Found";
    QTest::newRow("403") << 403 << "Forbidden";
    // Not a failure for Qt, but for the upload: described in the same words.
    QTest::newRow("300") << 300 << "Status";
}

// With Qt's Spanish texts installed, as the terminal installs them at start, a status outside
// 200-299 is described in the catalogue's Spanish words; the phrase is the server's own.
void TestServiceUpload::refusedStatusInSpanish()
{
    QFETCH(int, status);
    QFETCH(QString, phrase);
    QTranslator* spanish = vt::installQtTranslations();
    if (!spanish)
        QSKIP("Qt's Spanish translation is not installed here");
    auto removed = qScopeGuard([spanish] {
        QCoreApplication::removeTranslator(spanish);
        delete spanish;
    });

    const QString path = writePhoto("png");
    QVERIFY(!path.isEmpty());
    server_.on("subir_media.php", Behaviour::reply("fuera de servicio", "text/plain", status));
    ServiceClient client(server_.baseUrl(), 10s);
    Recorder recorder;
    client.upload(kUpload, recordParts(), path, &recorder.context, recorder.callback());
    QTRY_COMPARE(recorder.replies.size(), 1);
    QCOMPARE(recorder.replies.at(0).status, ServiceReply::Status::Failed);
    const QString address = vt::scriptUrl(server_.baseUrl(), "subir_media.php").toString();
    const QString expected = QStringLiteral("Error transfiriendo %1- el servidor respondió: %2");
    QCOMPARE(recorder.replies.at(0).error, expected.arg(address, phrase));
}

void TestServiceUpload::missingFile()
{
    const QString path = dir_.filePath(QStringLiteral("no-existe/captura.png"));
    // Opening the same path here yields the system's own message, so the expected text follows the
    // platform instead of being written out.
    QFile probe(path);
    QVERIFY(!probe.open(QIODevice::ReadOnly));
    const QString expected = probe.errorString();
    QVERIFY(!expected.isEmpty());

    server_.clearRequests();
    ServiceClient client(server_.baseUrl(), 10s);
    Recorder recorder;
    client.upload(kUpload, recordParts(), path, &recorder.context,
                  recorder.callback());
    QCOMPARE(recorder.replies.size(), 0); // never called before upload() returns
    QTRY_COMPARE(recorder.replies.size(), 1);
    QCOMPARE(recorder.replies.at(0).status, ServiceReply::Status::Failed);
    QCOMPARE(recorder.replies.at(0).error, expected);
    // Leaves time for a stray request to reach the server before asserting that there was none.
    QTest::qWait(100);
    QCOMPARE(server_.requests().size(), 0);
}

void TestServiceUpload::contextDestroyedBeforeReply()
{
    const QString path = writePhoto("png");
    QVERIFY(!path.isEmpty());
    Behaviour late = Behaviour::reply("1");
    late.delayMs = 150;
    server_.on("subir_media.php", late);
    QSignalSpy received(&server_, &ScriptedServer::requestReceived);
    QSignalSpy replied(&server_, &ScriptedServer::replied);
    ServiceClient client(server_.baseUrl(), 10s);
    int calls = 0;
    auto context = std::make_unique<QObject>();
    client.upload(kUpload, recordParts(), path, context.get(),
                  [&calls](const ServiceReply&) { ++calls; });
    QVERIFY(received.wait(5000)); // the upload has gone out
    context.reset();
    QTRY_COMPARE(replied.size(), 1);
    QTest::qWait(100);
    QCOMPARE(calls, 0);
}

void TestServiceUpload::sentOnceWhenClosedWithoutAnswer()
{
    const QString path = writePhoto(photoBytes());
    QVERIFY(!path.isEmpty());
    ScriptedServer server;
    QVERIFY(server.listen());
    server.on("subir_media.php", Behaviour::hangUp());
    ServiceClient client(server.baseUrl(), 10s);
    Recorder recorder;
    client.upload(kUpload, recordParts(), path, &recorder.context,
                  recorder.callback());
    QTRY_COMPARE_WITH_TIMEOUT(recorder.replies.size(), 1, 10000);
    QCOMPARE(recorder.replies.at(0).status, ServiceReply::Status::Failed);
    QCOMPARE(recorder.replies.at(0).error, QStringLiteral("Connection closed"));
    // HTTP stacks may resend a request when a connection closes without an answer, which could
    // store a record twice, so exactly one must arrive.
    QCOMPARE(server.requestsFor("subir_media.php").size(), 1);
    QCOMPARE(server.requests().at(0).partNames().size(), 9); // the whole request arrived
}

QTEST_GUILESS_MAIN(TestServiceUpload)
#include "tst_serviceupload.moc"
