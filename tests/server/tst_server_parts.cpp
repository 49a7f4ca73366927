// The service's building blocks: PBKDF2 password hashing and the form and multipart body
// parsers.

#include "passwords.h"
#include "requestbody.h"

#include <QElapsedTimer>
#include <QtTest>

using namespace vtserver;

class TestServerParts : public QObject {
    Q_OBJECT

private slots:
    void storedHashesVerify_data();
    void storedHashesVerify();
    void hashAndVerify();
    void verifyRejectsMalformedHashes_data();
    void verifyRejectsMalformedHashes();
    void randomPasswords();

    void formBody_data();
    void formBody();

    void boundary_data();
    void boundary();
    void multipart_data();
    void multipart();
    void multipartKeepsBinaryContent();
    void parsersSurviveMutatedBodies();
};

void TestServerParts::storedHashesVerify_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("password");
    // Hashes stored by earlier versions of the service (the demo data of existing databases):
    // "pbkdf2-sha256$<iterations>$<salt base64>$<key base64>".
    QTest::newRow("accented password, 10000 iterations")
        << "pbkdf2-sha256$10000$AAECAwQFBgcICQoLDA0ODw==$"
           "iiQqqCp75TKoqq3z939liH8Ev6q3dlUi007KRAPMZxs="
        << QStringLiteral("contraseña+1");
    QTest::newRow("worker password") << "pbkdf2-sha256$10000$dmVsbW9yYS1kZW1vLXNhbA==$"
                                        "c1eOFV90S4tm4t6bpRSHvSM83Xb4F7px0wAPvTSW3zw="
                                     << "123456";
    QTest::newRow("one iteration, one-byte salt")
        << "pbkdf2-sha256$1$cw==$Iw9uUpJ8wkEJJjGR3rcONsswOtuGX7TZe8GsNaKCO3I="
        << "x";
}

void TestServerParts::storedHashesVerify()
{
    QFETCH(QString, stored);
    QFETCH(QString, password);
    QVERIFY(passwords::verify(password, stored));
    QVERIFY(!passwords::verify(password + u'x', stored));
    QVERIFY(!passwords::verify(QString(), stored));
}

void TestServerParts::hashAndVerify()
{
    const QString stored = passwords::hash(QStringLiteral("contraseña+1"));
    QVERIFY(stored.startsWith(QLatin1String("pbkdf2-sha256$10000$")));
    QVERIFY(!stored.contains(QLatin1String("contraseña")));
    QVERIFY(passwords::verify(QStringLiteral("contraseña+1"), stored));
    QVERIFY(!passwords::verify(QStringLiteral("contraseña 1"), stored));
    QVERIFY(!passwords::verify(QString(), stored));
    // A fresh salt each time.
    QVERIFY(passwords::hash(QStringLiteral("123456")) != passwords::hash(QStringLiteral("123456")));

    // Fast enough for a test run that checks several workers per request.
    QElapsedTimer timer;
    timer.start();
    QVERIFY(passwords::verify(QStringLiteral("contraseña+1"), stored));
    QVERIFY2(timer.elapsed() < 2000, qPrintable(QString::number(timer.elapsed())));
}

void TestServerParts::verifyRejectsMalformedHashes_data()
{
    QTest::addColumn<QString>("stored");
    const QString good = passwords::hash(QStringLiteral("x"), 10);
    const QStringList parts = good.split(QLatin1Char('$'));
    QTest::newRow("empty") << QString();
    QTest::newRow("plain text") << QStringLiteral("x");
    QTest::newRow("other scheme") << QStringLiteral("md5$10$") + parts[2] + u'$' + parts[3];
    QTest::newRow("zero iterations")
        << parts[0] + QStringLiteral("$0$") + parts[2] + u'$' + parts[3];
    QTest::newRow("huge iterations")
        << parts[0] + QStringLiteral("$999999999$") + parts[2] + u'$' + parts[3];
    QTest::newRow("bad base64") << parts[0] + QStringLiteral("$10$!!$") + parts[3];
    QTest::newRow("empty key") << parts[0] + QStringLiteral("$10$") + parts[2] + u'$';
    QTest::newRow("too many fields") << good + QStringLiteral("$x");
}

void TestServerParts::verifyRejectsMalformedHashes()
{
    QFETCH(QString, stored);
    QVERIFY(!passwords::verify(QStringLiteral("x"), stored));
}

void TestServerParts::randomPasswords()
{
    const QString digits = passwords::randomDigits(6);
    QCOMPARE(digits.size(), 6);
    for (QChar c : digits)
        QVERIFY(c.isDigit());
    const QString admin = passwords::randomAdminPassword(8);
    QCOMPARE(admin.size(), 8);
    for (QChar c : admin) {
        QVERIFY(c.isLetterOrNumber());
        QVERIFY(!QStringLiteral("0O1lI").contains(c));
    }
}

void TestServerParts::formBody_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("values");
    QTest::newRow("two fields") << QByteArray("pass=abc&idemp=1001") << true
                                << QStringList{"pass", "idemp"} << QStringList{"abc", "1001"};
    QTest::newRow("plus is a space, %2B a plus")
        << QByteArray("pass=a+b%2Bc") << true << QStringList{"pass"} << QStringList{"a b+c"};
    QTest::newRow("utf-8 accents") << QByteArray("n=Pe%C3%B1%C3%B3n") << true << QStringList{"n"}
                                   << QStringList{QStringLiteral("Peñón")};
    QTest::newRow("empty values") << QByteArray("value5=&sucursal=") << true
                                  << QStringList{"value5", "sucursal"} << QStringList{"", ""};
    QTest::newRow("name without =")
        << QByteArray("a&b=1") << true << QStringList{"a", "b"} << QStringList{"", "1"};
    QTest::newRow("first value wins")
        << QByteArray("a=1&a=2") << true << QStringList{"a", "a"} << QStringList{"1", "1"};
    QTest::newRow("empty body") << QByteArray() << true << QStringList{} << QStringList{};
    QTest::newRow("stray ampersands")
        << QByteArray("&&a=1&") << true << QStringList{"a"} << QStringList{"1"};
    QTest::newRow("bad percent") << QByteArray("a=%zz") << false << QStringList{} << QStringList{};
    QTest::newRow("truncated percent")
        << QByteArray("a=1%2") << false << QStringList{} << QStringList{};
    QTest::newRow("not utf-8") << QByteArray("a=%FF%FE") << false << QStringList{} << QStringList{};
    QTest::newRow("raw latin-1 byte")
        << QByteArray("a=Pe\xf1on") << false << QStringList{} << QStringList{};
    // Limits: 64 fields, names of 128 bytes, values of 8 KiB (once decoded).
    QByteArray fields64;
    QStringList names64, values64;
    for (int i = 0; i < 64; ++i) {
        fields64 += (i ? "&f" : "f") + QByteArray::number(i) + "=v";
        names64 << QStringLiteral("f%1").arg(i);
        values64 << QStringLiteral("v");
    }
    QTest::newRow("64 fields") << fields64 << true << names64 << values64;
    QTest::newRow("65 fields") << fields64 + "&x=1" << false << QStringList{} << QStringList{};
    QByteArray emptyFields;
    for (int i = 0; i < 100000; ++i)
        emptyFields += "a=&";
    QTest::newRow("100000 empty fields") << emptyFields << false << QStringList{} << QStringList{};
    QTest::newRow("a million ampersands")
        << QByteArray(1'000'000, '&') + "a=1" << true << QStringList{"a"} << QStringList{"1"};
    QTest::newRow("name of 128 bytes") << QByteArray(128, 'n') + "=1" << true
                                       << QStringList{QString(128, u'n')} << QStringList{"1"};
    QTest::newRow("name of 129 bytes")
        << QByteArray(129, 'n') + "=1" << false << QStringList{} << QStringList{};
    QTest::newRow("name of 129 encoded bytes")
        << QByteArray("%41").repeated(129) + "=1" << false << QStringList{} << QStringList{};
    QTest::newRow("10 MB name") << QByteArray(10'000'000, 'n') + "=1" << false << QStringList{}
                                << QStringList{};
    QTest::newRow("value of 8192 bytes") << "v=" + QByteArray(8192, 'x') << true << QStringList{"v"}
                                         << QStringList{QString(8192, u'x')};
    QTest::newRow("value of 8193 bytes")
        << "v=" + QByteArray(8193, 'x') << false << QStringList{} << QStringList{};
    // A leading U+FEFF is a character of the text, not a byte order mark to drop.
    QTest::newRow("leading U+FEFF kept")
        << QByteArray("%EF%BB%BFpass=%EF%BB%BFabc") << true
        << QStringList{QStringLiteral("\uFEFFpass")} << QStringList{QStringLiteral("\uFEFFabc")};
}

void TestServerParts::formBody()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, ok);
    QFETCH(QStringList, names);
    QFETCH(QStringList, values);
    const FormParseResult result = parseFormBody(body);
    QCOMPARE(result.ok(), ok);
    if (!ok) {
        QVERIFY(!result.error.isEmpty());
        QCOMPARE(result.fields.size(), 0);
        return;
    }
    QCOMPARE(result.fields.names(), names);
    for (int i = 0; i < names.size(); ++i)
        QCOMPARE(result.fields.value(names[i]).value_or(QStringLiteral("<none>")), values[i]);
}

void TestServerParts::boundary_data()
{
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QByteArray>("expected"); // empty: none
    QTest::newRow("plain") << QByteArray("multipart/form-data; boundary=abc123")
                           << QByteArray("abc123");
    QTest::newRow("quoted") << QByteArray("multipart/form-data; boundary=\"boundary_.oOo._MTE=\"")
                            << QByteArray("boundary_.oOo._MTE=");
    QTest::newRow("upper case, other params")
        << QByteArray("Multipart/Form-Data; charset=utf-8; BOUNDARY=xyz") << QByteArray("xyz");
    QTest::newRow("missing") << QByteArray("multipart/form-data") << QByteArray();
    QTest::newRow("empty") << QByteArray("multipart/form-data; boundary=") << QByteArray();
    QTest::newRow("too long") << QByteArray("multipart/form-data; boundary=" + QByteArray(71, 'a'))
                              << QByteArray();
    QTest::newRow("not multipart")
        << QByteArray("application/x-www-form-urlencoded") << QByteArray();
}

void TestServerParts::boundary()
{
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, expected);
    const auto boundary = multipartBoundary(contentType);
    QCOMPARE(boundary.value_or(QByteArray()), expected);
}

void TestServerParts::multipart_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("contents");
    QTest::addColumn<QString>("fileName"); // of the last part; "<none>" without one

    const QByteArray crlf =
        "preamble\r\n"
        "--XyZ\r\n"
        "Content-Disposition: form-data; name=\"value1\"\r\n\r\n"
        "aurora\r\n"
        "--XyZ\r\n"
        "Content-Disposition: form-data; name=\"value5\"\r\n\r\n"
        "\r\n"
        "--XyZ\r\n"
        "content-disposition: form-data; name=\"file\"; filename=\"captura.png\"\r\n"
        "Content-Type: image/png\r\n\r\n"
        "PNGDATA\r\n"
        "--XyZ--\r\n"
        "epilogue";
    QTest::newRow("crlf") << crlf << true << QStringList{"value1", "value5", "file"}
                          << QStringList{"aurora", "", "PNGDATA"} << QStringLiteral("captura.png");
    QByteArray lf = crlf;
    lf.replace("\r\n", "\n");
    QTest::newRow("bare lf") << lf << true << QStringList{"value1", "value5", "file"}
                             << QStringList{"aurora", "", "PNGDATA"}
                             << QStringLiteral("captura.png");
    QTest::newRow("empty part right after the headers")
        << QByteArray("--XyZ\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\n--XyZ--") << true
        << QStringList{"a"} << QStringList{""} << QStringLiteral("<none>");
    QTest::newRow("padding after delimiter")
        << QByteArray("--XyZ  \r\nContent-Disposition: form-data; name=a\r\n\r\nv\r\n--XyZ--")
        << true << QStringList{"a"} << QStringList{"v"} << QStringLiteral("<none>");
    QTest::newRow("path and quote in file name")
        << QByteArray("--XyZ\r\nContent-Disposition: form-data; name=\"file\"; "
                      "filename=\"../../a\\\"b.png\"\r\n\r\nx\r\n--XyZ--\r\n")
        << true << QStringList{"file"} << QStringList{"x"} << QStringLiteral("../../a\"b.png");
    QTest::newRow("no closing delimiter")
        << QByteArray("--XyZ\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\nvalue\r\n")
        << false << QStringList{} << QStringList{} << QString();
    QTest::newRow("no delimiter at all")
        << QByteArray("value1=aurora") << false << QStringList{} << QStringList{} << QString();
    QTest::newRow("headers never end")
        << QByteArray("--XyZ\r\nContent-Disposition: form-data; name=\"a\"") << false
        << QStringList{} << QStringList{} << QString();
    QTest::newRow("part without name")
        << QByteArray("--XyZ\r\nContent-Disposition: form-data\r\n\r\nv\r\n--XyZ--") << false
        << QStringList{} << QStringList{} << QString();
    QTest::newRow("not form-data")
        << QByteArray("--XyZ\r\nContent-Disposition: attachment; name=a\r\n\r\nv\r\n--XyZ--")
        << false << QStringList{} << QStringList{} << QString();
    QTest::newRow("header without colon")
        << QByteArray("--XyZ\r\nContent-Disposition form-data\r\n\r\nv\r\n--XyZ--") << false
        << QStringList{} << QStringList{} << QString();
    QTest::newRow("garbage after delimiter")
        << QByteArray("--XyZjunk\r\nContent-Disposition: form-data; name=a\r\n\r\nv\r\n--XyZ--")
        << false << QStringList{} << QStringList{} << QString();
    QByteArray many;
    for (int i = 0; i < 65; ++i)
        many += "--XyZ\r\nContent-Disposition: form-data; name=\"p\"\r\n\r\nv\r\n";
    many += "--XyZ--";
    QTest::newRow("too many parts") << many << false << QStringList{} << QStringList{} << QString();
    const QByteArray longValue = "--XyZ\r\nContent-Disposition: form-data; name=\"v\"\r\n\r\n" +
                                 QByteArray(8193, 'x') + "\r\n--XyZ--";
    QTest::newRow("text part over 8 KiB")
        << longValue << false << QStringList{} << QStringList{} << QString();
    QTest::newRow("file part over 8 KiB")
        << "--XyZ\r\nContent-Disposition: form-data; name=\"file\"; filename=\"f\"\r\n\r\n" +
               QByteArray(100000, 'x') + "\r\n--XyZ--"
        << true << QStringList{"file"} << QStringList{QString(100000, u'x')} << QStringLiteral("f");
    QTest::newRow("part name over 128 bytes")
        << "--XyZ\r\nContent-Disposition: form-data; name=\"" + QByteArray(129, 'n') +
               "\"\r\n\r\nv\r\n--XyZ--"
        << false << QStringList{} << QStringList{} << QString();
}

void TestServerParts::multipart()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, ok);
    QFETCH(QStringList, names);
    QFETCH(QStringList, contents);
    QFETCH(QString, fileName);
    const MultipartParseResult result = parseMultipartBody("XyZ", body);
    QCOMPARE(result.ok(), ok);
    if (!ok) {
        QVERIFY(result.parts.isEmpty());
        return;
    }
    QCOMPARE(result.parts.size(), names.size());
    for (int i = 0; i < names.size(); ++i) {
        QCOMPARE(result.parts[i].name, names[i]);
        QCOMPARE(QString::fromUtf8(result.parts[i].data), contents[i]);
    }
    QCOMPARE(result.parts.last().fileName.value_or(QStringLiteral("<none>")), fileName);
}

void TestServerParts::multipartKeepsBinaryContent()
{
    QByteArray binary;
    for (int i = 0; i < 4096; ++i)
        binary.append(char(i * 7 % 256));
    binary += "\r\n--XyZ-not-quite\r\n\n--"; // looks like a delimiter, but is not one
    const QByteArray body = "--XyZ\r\nContent-Disposition: form-data; name=\"file\"; "
                            "filename=\"f.bin\"\r\nContent-Type: application/octet-stream\r\n\r\n" +
                            binary + "\r\n--XyZ--\r\n";
    const MultipartParseResult result = parseMultipartBody("XyZ", body);
    // "\r\n--XyZ-not-quite" starts like a delimiter: it is found, and then rejected as a
    // malformed delimiter line, because boundaries must not occur inside a part.
    QVERIFY(!result.ok());

    QByteArray clean;
    for (int i = 0; i < 4096; ++i)
        clean.append(char(i * 13 % 256));
    const QByteArray body2 = "--XyZ\r\nContent-Disposition: form-data; name=\"file\"; "
                             "filename=\"f.bin\"\r\n\r\n" +
                             clean + "\r\n--XyZ--\r\n";
    const MultipartParseResult result2 = parseMultipartBody("XyZ", body2);
    QVERIFY(result2.ok());
    QCOMPARE(result2.parts.size(), 1);
    QCOMPARE(result2.parts[0].data, clean);
    QCOMPARE(result2.parts[0].contentType, QByteArray());
}

// Random cuts, flips and insertions on valid bodies: every result is either parsed or refused,
// never a crash or an out-of-bounds read (run under the sanitizers too).
void TestServerParts::parsersSurviveMutatedBodies()
{
    const QByteArray multipartBody =
        "--XyZ\r\nContent-Disposition: form-data; name=\"value1\"\r\n\r\naurora\r\n"
        "--XyZ\r\nContent-Disposition: form-data; name=\"file\"; filename=\"c.png\"\r\n"
        "Content-Type: image/png\r\n\r\n\x89PNG\r\n\x1a\n\r\n--XyZ--\r\n";
    const QByteArray formBody = "value1=aurora&value2=19.4&value6=12%2B34&n=Pe%C3%B1%C3%B3n";
    QRandomGenerator random(20240307);
    const QByteArray alphabet = "-\r\n\";=%:+&XyZ\"a\xc3\xff";
    int parsed = 0;
    for (int round = 0; round < 3000; ++round) {
        QByteArray body = round % 2 ? multipartBody : formBody;
        const int edits = 1 + int(random.bounded(4));
        for (int e = 0; e < edits && !body.isEmpty(); ++e) {
            const qsizetype at = qsizetype(random.bounded(quint32(body.size())));
            switch (random.bounded(3)) {
            case 0:
                body.truncate(at);
                break;
            case 1:
                body[at] = alphabet.at(qsizetype(random.bounded(quint32(alphabet.size()))));
                break;
            default:
                body.insert(at, alphabet.at(qsizetype(random.bounded(quint32(alphabet.size())))));
                break;
            }
        }
        if (round % 2) {
            const MultipartParseResult result = parseMultipartBody("XyZ", body);
            QVERIFY(result.ok() || result.parts.isEmpty());
            parsed += result.ok();
        } else {
            const FormParseResult result = parseFormBody(body);
            QVERIFY(result.ok() || result.fields.size() == 0);
            parsed += result.ok();
        }
    }
    QVERIFY(parsed > 0);
}

QTEST_GUILESS_MAIN(TestServerParts)
#include "tst_server_parts.moc"
