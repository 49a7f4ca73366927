// The local service through real HTTP: every script's replies, uploads with and without a
// photo, refusals and malformed bodies, photos that are stored and never decoded, photos and
// records that stay together when the service is killed, the Latin-1 switch, the colours and
// differences of the history, and a request log without secrets.

#include "exchange.h"
#include "support/localservice.h"
#include "support/pictures.h"

#include <QBuffer>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileSystemWatcher>
#include <QHttpMultiPart>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

namespace {

using namespace servertest;

// Expected values of "colre" and "coldif". The table in registrosColoursAndDifferences pairs green
// with a zero difference, an early arrival or a late departure, and red with a late arrival or an
// early departure.
const QString kGreen = QStringLiteral("#00A000");
const QString kRed = QStringLiteral("#D00000");

// The colour is fixed and only the size varies, so a test can pick the dimensions it expects back
// in photo_width and photo_height. The qualified call reaches the shared helper, not this
// overload.
QByteArray pngBytes(int width, int height)
{
    return vt::testing::pngBytes(QSize(width, height), QColor(0x18, 0xc2, 0xb2));
}

// A picture of one colour written by Qt in another format ("jpeg", "bmp", ...).
QByteArray imageBytes(QSize size, const char* format, QImage::Format pixels = QImage::Format_RGB32)
{
    // `pixels` matters for the large pictures: with Format_Mono a row of 5000 pixels takes 628
    // bytes, so a 5000 x 5000 image needs about 3 MB here instead of the 100 MB of four bytes per
    // pixel.
    QImage image(size, pixels);
    image.fill(0);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

#ifdef Q_OS_UNIX
// A PNG of noise, which compresses badly: as large as a camera photo of that size.
QByteArray noisyPng(QSize size)
{
    // The generator has a fixed seed, so each run uploads the same bytes. Noise matters because a
    // picture of one colour would shrink to almost nothing, and the uploads would be over before a
    // kill could land in the middle of them.
    QImage image(size, QImage::Format_RGB32);
    QRandomGenerator random(20240307);
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<quint32*>(image.scanLine(y));
        // The top byte is set to 0xff because Format_RGB32 expects it; the generator fills the
        // lower 24 bits, being bounded by 0x1000000 (exclusive).
        for (int x = 0; x < size.width(); ++x)
            line[x] = 0xff000000 | random.bounded(0x1000000u);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "png");
    return bytes;
}
#endif

// The CRC-32 that PNG asks for, computed bit by bit without a table: it starts from all ones, uses
// the reflected polynomial and returns the complement. For empty input the loop does nothing and
// the result is 0. The texts are compressed before they get here, so the slow method costs little.
quint32 crc32(QByteArrayView bytes)
{
    quint32 crc = 0xffffffff;
    for (const char c : bytes) {
        // The cast keeps the byte to its eight bits. Where char is signed, a byte such as 0x89
        // would otherwise widen to 0xffffff89 and disturb the upper 24 bits of the register.
        crc ^= quint8(c);
        // Eight shifts consume one byte. `0u - (crc & 1u)` is 0xffffffff when the lowest bit is
        // set and 0 when it is not, so the polynomial is mixed in exactly when a 1 is shifted out,
        // without a branch.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// One PNG chunk: length, type, data and CRC.
QByteArray pngChunk(QByteArrayView type, const QByteArray& data)
{
    // The result is 12 bytes longer than `data`: four for the length, four for the type and four
    // for the CRC. `type` has to be four characters long for the chunk to be readable; nothing
    // here checks it.
    QByteArray chunk(4, Qt::Uninitialized);
    // The length counts the data alone, in big-endian order: 13 bytes of data give 00 00 00 0d.
    // The CRC below covers type and data but not this length, which is why `typed` is built apart.
    qToBigEndian<quint32>(quint32(data.size()), chunk.data());
    const QByteArray typed = type.toByteArray() + data;
    QByteArray crc(4, Qt::Uninitialized);
    qToBigEndian<quint32>(crc32(typed), crc.data());
    return chunk + typed + crc;
}

// A valid 40 x 30 PNG with `chunks` compressed text chunks (zTXt) that each inflate to
// `textBytes` bytes: a few hundred KB that a decoder reading the texts blows up a thousand times.
QByteArray pngWithCompressedTexts(int chunks, qsizetype textBytes)
{
    // A complete small PNG serves as the carrier. The text chunks go between its header and its
    // image data, so width, height and picture stay those of a plain 40 x 30 photo.
    const QByteArray png = vt::testing::pngBytes(QSize(40, 30), Qt::red);
    // qCompress puts the inflated size in front of the zlib stream.
    const QByteArray zlib = qCompress(QByteArray(textBytes, 'a'), 9).mid(4);
    // The explicit length 9 is needed because the text holds two zero bytes: the seven letters of
    // the keyword, the zero that ends it, and the compression method 0. Without the length the
    // array would end at the first zero and the chunk would be malformed.
    const QByteArray text = pngChunk("zTXt", QByteArray("Comment\0\0", 9) + zlib);
    // The sum is 33: 8 bytes of signature, then the header chunk with its length (4), type (4),
    // data (13) and CRC (4). The header has to stay the first chunk of a PNG, so this is the
    // earliest place where others may be inserted.
    constexpr qsizetype ihdrEnd = 8 + 4 + 4 + 13 + 4; // signature, IHDR chunk
    return png.left(ihdrEnd) + text.repeated(chunks) + png.mid(ihdrEnd);
}

// Peak resident memory of a process, in KiB (Linux); -1 when unknown.
qint64 peakMemoryKiB(qint64 pid)
{
    // The value is the high-water mark the kernel keeps for the process. It does not go down when
    // memory is released, so two readings around a request show how far that request pushed the
    // peak, even if the memory was given back before the second one.
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // Files under /proc report a size of 0, so a loop that runs until atEnd() would stop before
    // the first line; readAll() reads what is there.
    for (const QByteArray& line : status.readAll().split('\n')) {
        // A line such as "VmHWM:   20480 kB" loses its first six characters, is trimmed to "20480
        // kB" and split at the space, which leaves 20480.
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    // Also reached on a system that has the file but not this line; the caller treats -1 as
    // "cannot measure" and skips the memory check.
    return -1;
}

// The files of the photos folder, and the photo names the records hold (the test's own
// connection to the database; after a kill it rolls back what was not committed).
struct Photos {
    // Names as they are on disk, temporary files included; the difference `files - named` is what
    // no record refers to.
    QSet<QString> files;
    // A set, so two records naming the same file count once here but twice in `records`. Comparing
    // the two numbers is how a test shows that no file is shared.
    QSet<QString> named;
    qint64 records = 0; // records with a photo
};

// Reads the folder first and the database afterwards, without going through the service, so it
// also works on the folder of a service that has been killed. A database that does not open gives
// the same result as one without photos: an empty `named` and 0 records.
Photos photosOf(const QString& dataDir)
{
    Photos photos;
    // Hidden and system entries are asked for as well, because a leftover temporary file may be of
    // a kind that a plain listing passes over.
    const QDir folder(QDir(dataDir).filePath(QStringLiteral("photos")));
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System))
        photos.files.insert(name);
    // A connection name of its own keeps this apart from the default connection and from those
    // that other code in the test process may have opened.
    const QString connection = QStringLiteral("photos-check");
    {
        // The inner block ends the life of `q` and `db` before removeDatabase() is called. Qt
        // warns that the connection is still in use, and leaves its queries unusable, when either
        // of them outlives the removal.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(QDir(dataDir).filePath(QStringLiteral("velmora.sqlite")));
        if (db.open()) {
            QSqlQuery q(db);
            q.exec(QStringLiteral("SELECT photo_file FROM records WHERE photo_file IS NOT NULL"));
            while (q.next()) {
                photos.named.insert(q.value(0).toString());
                ++photos.records;
            }
        }
    }
    QSqlDatabase::removeDatabase(connection);
    return photos;
}

// Empty parts are dropped so that the newline at the end of the log does not count as a line:
// "a\nb\n" gives two lines, not three.
QStringList logLines(const QString& log)
{
    return log.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// The fields of an "Entrada" of the demo worker at the first branch of the demo company, for a
// service started here or the suite's own.
template <typename Service>
Fields entrada(const Service& service)
{
    // The order is part of the contract: valueN sits at index N - 1, and uploadRefusals changes or
    // removes a field by that index. "value4" is the kind of record (1 arrival, 2 departure),
    // "value6" the worker's password and "value7" the branch.
    return {{"value1", service.demo("company.usuario")},
            {"value2", "19.4"},
            {"value3", "-99.1"},
            {"value4", "1"},
            {"value5", ""},
            {"value6", service.demo("worker.password")},
            {"value7", service.demo("company.branch1.id")},
            {"value8", "1"}};
}

} // namespace

// Tests of the service as a client sees it, run by Qt Test in the order of declaration, with the
// rows of each `_data` slot. Most share `service_`, whose database keeps what earlier tests
// uploaded; they therefore compare record counts before and after, look at the newest row, or
// filter on the seeded records. Tests that kill or restart a service, measure its memory or read
// its log start a ServiceProcess of their own. Requests go through `nam_` when a normal client
// will do, and through a raw socket when the exact bytes matter.
class TestServerHttp : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this before the other slots and runs none of them when it fails, so they can
    // rely on a started service and on the demo values checked here.
    void initTestCase();

    void scriptReplies_data();
    void scriptReplies();
    void branchList();
    void servedFiles();
    void unknownScriptsAndMethods_data();
    void unknownScriptsAndMethods();

    void multipartUpload_data();
    void multipartUpload();
    void formUpload_data();
    void formUpload();
    void uploadRefusals_data();
    void uploadRefusals();
    void photoOfCompressedTextsStoredUndecoded();
    void killedDuringUploads();
    void strayPhotosRemovedAtStart();
    void malformedBodies_data();
    void malformedBodies();
    void brokenHttpKeepsServiceAlive();

    void avisero_data();
    void avisero();
    void datosPerfil_data();
    void datosPerfil();
    void registrosColoursAndDifferences();
    void registrosOfToday();
    void seededHistory_data();
    void seededHistory();
    void failedStartSeedsNothing_data();
    void failedStartSeedsNothing();
    void onlyLoopback_data();
    void onlyLoopback();

    void latin1Switch();
    void passwordsNeverPrinted();
    void requestLog_data();
    void requestLog();

private:
    // Fills in values known only once the service runs, such as its address and the generated
    // passwords; this lets the data rows stay plain text.
    QString expand(QString text) const;
    QUrl scriptUrl(const QString& script) const;
    // Waits for the reply and takes charge of it: the caller must not touch the pointer
    // afterwards.
    HttpReply finish(QNetworkReply* reply);
    HttpReply post(const QString& script, const Fields& fields);
    HttpReply postRaw(const QString& script, const QByteArray& body);
    HttpReply postMultipart(const Fields& fields, const QByteArray& file, const QString& fileName);
    // Starts the upload and returns at once, which lets a test have many under way together. The
    // caller has to pass the reply to finish() or delete it.
    QNetworkReply* sendMultipart(const QUrl& base, const Fields& fields, const QByteArray& file,
                                 const QString& fileName);
    HttpReply get(const QUrl& url);
    qint64 recordCount() const;
    bool serviceAlive();

    // Shared by the suite and not reset between tests, so a test must not assume an empty table or
    // an exact number of records.
    vt::testing::LocalService service_;
    // Works through the event loop of this thread: uploads started with it make progress only
    // while a test waits in a way that runs that loop.
    QNetworkAccessManager nam_;
};

void TestServerHttp::initTestCase()
{
    QVERIFY(service_.start());
    QVERIFY(service_.baseUrl().isValid());
    // Each demo value is checked here so that a missing one is reported by its key, not as a
    // puzzling wrong-password answer in some later test.
    for (const char* key :
         {"company.id", "company.admin", "company.usuario", "solo.id", "solo.admin", "solo.usuario",
          "worker.password", "worker.name", "worker2.password", "worker2.name",
          "soloworker.password", "soloworker.name"})
        QVERIFY2(!service_.demo(QLatin1String(key)).isEmpty(), key);
    // Both ids are fixed because other tests write them out: "idemp=1001" in raw bodies, and the
    // 2002 in the name of the logo.
    QCOMPARE(service_.demo("company.id"), QStringLiteral("1001"));
    QCOMPARE(service_.demo("solo.id"), QStringLiteral("2002"));
    // Other tests lean on the six digits. passwordsNeverPrinted finds passwords in the start-up
    // text by this pattern, and rows such as "000000x" use a letter so that they can never equal a
    // generated password.
    QVERIFY(QRegularExpression(QStringLiteral("^\\d{6}$"))
                .match(service_.demo("worker.password"))
                .hasMatch());
    QCOMPARE(service_.demo("company.admin").size(), 8);
}

QString TestServerHttp::expand(QString text) const
{
    // Built once for all calls. A key is made of lower-case letters, digits and dots, which leaves
    // other text in braces alone.
    static const QRegularExpression placeholder(QStringLiteral("\\{([a-z0-9.]+)\\}"));
    QRegularExpressionMatch match;
    // The text is searched again from its start after each replacement, since the lengths have
    // changed. It also means that a value which itself looked like a placeholder would be replaced
    // in turn. With {base} standing for the service's address, "{base}/imagenes/x.png" takes one
    // pass and a second search that finds nothing.
    while ((match = placeholder.match(text)).hasMatch()) {
        const QString key = match.captured(1);
        // The slash at the end is stripped because the rows write their own after {base};
        // otherwise the expected address would hold two in a row and not match the reply.
        const QString value = key == QLatin1String("base")
                                  ? service_.baseUrl().toString(QUrl::StripTrailingSlash)
                                  : service_.demo(key);
        text.replace(match.capturedStart(), match.capturedLength(), value);
    }
    return text;
}

QUrl TestServerHttp::scriptUrl(const QString& script) const
{
    // The path starts with a slash, so resolving it replaces whatever path the base address has
    // and keeps its host and port.
    return service_.baseUrl().resolved(QUrl(QStringLiteral("/velmorateam/php/") + script));
}

// Turns an asynchronous reply into a result. The status tells three cases apart: -1 when nothing
// finished in time, 0 when the request ended without an HTTP status (a connection that broke, for
// example), and the real code otherwise.
HttpReply TestServerHttp::finish(QNetworkReply* reply)
{
    HttpReply result;
    QSignalSpy finished(reply, &QNetworkReply::finished);
    // isFinished() is asked first because the signal is not sent a second time: for a reply that
    // had already ended, the spy would wait out the whole time limit.
    if (reply->isFinished() || finished.wait(kWaitMs)) {
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        result.status = status.isValid() ? status.toInt() : 0;
        result.contentType = reply->rawHeader("Content-Type");
        result.body = reply->readAll();
    } else {
        // Stops a request that took too long, so that it does not go on in the background during
        // the following tests; the result keeps its -1.
        reply->abort();
    }
    // Deletion is left to the event loop, as Qt asks for replies. An upload's multipart body is a
    // child of its reply and goes with it.
    reply->deleteLater();
    return result;
}

HttpReply TestServerHttp::post(const QString& script, const Fields& fields)
{
    return postRaw(script, formEncode(fields));
}

// Takes a body that is already encoded, for which post() is the usual way in; the content type
// says form whatever the bytes are.
HttpReply TestServerHttp::postRaw(const QString& script, const QByteArray& body)
{
    QNetworkRequest request(scriptUrl(script));
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QByteArrayLiteral("application/x-www-form-urlencoded"));
    return finish(nam_.post(request, body));
}

// The upload as the terminal sends it: value parts in order, then the photo as "file".
HttpReply TestServerHttp::postMultipart(const Fields& fields, const QByteArray& file,
                                    const QString& fileName)
{
    return finish(sendMultipart(service_.baseUrl(), fields, file, fileName));
}

QNetworkReply* TestServerHttp::sendMultipart(const QUrl& base, const Fields& fields,
                                         const QByteArray& file, const QString& fileName)
{
    auto* multipart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    // Parts are appended in the order of the list and the photo comes last, so the service has the
    // text values before the file.
    for (const auto& [name, value] : fields) {
        QHttpPart part;
        part.setHeader(QNetworkRequest::ContentDispositionHeader,
                       QStringLiteral("form-data; name=\"%1\"").arg(name));
        part.setBody(value.toUtf8());
        multipart->append(part);
    }
    QHttpPart filePart;
    // The name goes into the header exactly as given, without escaping. The row with "../" in it
    // depends on that to bring a path to the service.
    filePart.setHeader(QNetworkRequest::ContentDispositionHeader,
                       QStringLiteral("form-data; name=\"file\"; filename=\"%1\"").arg(fileName));
    // Declared as PNG whatever `file` holds. The refusals of JPEG, BMP or SVG photos therefore
    // show that the service judges the content and not this header.
    filePart.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("image/png"));
    filePart.setBody(file);
    multipart->append(filePart);
    QNetworkReply* reply = nam_.post(
        QNetworkRequest(base.resolved(QUrl("/velmorateam/php/subir_media.php"))), multipart);
    // The access manager reads the parts while it sends, so the body has to live as long as the
    // reply. Making it a child ties the two together; deleting it here would pull the data from
    // under the upload.
    multipart->setParent(reply);
    return reply;
}

HttpReply TestServerHttp::get(const QUrl& url)
{
    return finish(nam_.get(QNetworkRequest(url)));
}

qint64 TestServerHttp::recordCount() const
{
    // -1 stands for a query that returned no row. A test that expects one more record than before
    // then fails instead of passing by chance.
    const auto rows = service_.query(QStringLiteral("SELECT COUNT(*) AS n FROM records"));
    return rows.isEmpty() ? -1 : rows.first().value(QStringLiteral("n")).toLongLong();
}

// Probes with a right password, because that has one known answer: status 200 and the single
// character 1. A time-out (-1) or a broken connection (0) gives false.
bool TestServerHttp::serviceAlive()
{
    const HttpReply reply =
        post(QStringLiteral("salir.php"), {{"usuario", service_.demo("company.usuario")},
                                           {"pass", service_.demo("company.admin")}});
    return reply.status == 200 && reply.body == "1";
}

// ---------------------------------------------------------------------------------------------

void TestServerHttp::scriptReplies_data()
{
    QTest::addColumn<QString>("script");
    // Plain strings keep the rows short. scriptReplies splits each one at the first equals sign,
    // so a value may contain further ones while a name may not.
    QTest::addColumn<QStringList>("fields"); // "name=value", values may hold {demo.key}
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("expected");

    const QString badLogin = QStringLiteral("Usuario o contraseña incorrectos");
    // Fields are joined with "##" and each colour begins with a "#" of its own, hence the runs of
    // three. Split at "##", the text gives ten fields: 1, the account, four colours, the login
    // picture, the logo, 1, and an empty last one, because this company has no branches.
    QTest::newRow("ingresar: company without branches")
        << "ingresar.php" << QStringList{"pass={solo.admin}", "idemp={solo.id}"} << 200
        << QStringLiteral("1##{solo.usuario}###5b2c6f###f39c12###000000###ffffff##"
                          "imagenes/login.png##{base}/imagenes/logo-2002.png##1##");
    QTest::newRow("ingresar: wrong password")
        << "ingresar.php" << QStringList{"pass=nope", "idemp={company.id}"} << 200 << badLogin;
    // The password is a real one, but for another company: a check that looked for the password
    // alone, without tying it to the id, would let it in.
    QTest::newRow("ingresar: password of the other company")
        << "ingresar.php" << QStringList{"pass={solo.admin}", "idemp={company.id}"} << 200
        << badLogin;
    // An invisible character in front of the right password must make it wrong. The row fails if a
    // decoding step strips a leading U+FEFF as a byte order mark.
    QTest::newRow("ingresar: password after a U+FEFF")
        << "ingresar.php"
        << QStringList{QStringLiteral("pass=\uFEFF{company.admin}"), "idemp={company.id}"} << 200
        << badLogin;
    QTest::newRow("ingresar: unknown company")
        << "ingresar.php" << QStringList{"pass={company.admin}", "idemp=9999"} << 200 << badLogin;
    QTest::newRow("ingresar: empty fields")
        << "ingresar.php" << QStringList{"pass=", "idemp="} << 200
        << QStringLiteral("Ingresa el Id de Empresa y la contraseña");
    // A missing field and an empty one are different cases: the empty fields above are answered
    // with a prompt and status 200, while a field that was not sent at all is a malformed request,
    // status 400, and is named in the reply.
    QTest::newRow("ingresar: a field missing")
        << "ingresar.php" << QStringList{"pass={company.admin}"} << 400
        << QStringLiteral("Faltan datos en la solicitud: idemp");

    const QString badAdmin = QStringLiteral("Contraseña de administrador incorrecta");
    QTest::newRow("salir: right password")
        << "salir.php" << QStringList{"usuario={company.usuario}", "pass={company.admin}"} << 200
        << "1";
    QTest::newRow("salir: company without branches")
        << "salir.php" << QStringList{"usuario={solo.usuario}", "pass={solo.admin}"} << 200 << "1";
    QTest::newRow("salir: wrong password")
        << "salir.php" << QStringList{"usuario={company.usuario}", "pass=x"} << 200 << badAdmin;
    QTest::newRow("salir: password of the other company")
        << "salir.php" << QStringList{"usuario={company.usuario}", "pass={solo.admin}"} << 200
        << badAdmin;
    // An account that does not exist gets the text of a wrong password, so the reply does not tell
    // which of the two was wrong.
    QTest::newRow("salir: unknown account")
        << "salir.php" << QStringList{"usuario=nadie", "pass={company.admin}"} << 200 << badAdmin;

    const QString badWorker = QStringLiteral("Contraseña de trabajador incorrecta");
    QTest::newRow("confirmar: worker")
        << "confirmar_trabajador.php"
        << QStringList{"trabajador={worker.password}", "empresa={company.usuario}",
                       "sucursal={company.branch1.id}", "configuracion=1"}
        << 200 << "1##{worker.name}";
    QTest::newRow("confirmar: second worker, other branch")
        << "confirmar_trabajador.php"
        << QStringList{"trabajador={worker2.password}", "empresa={company.usuario}",
                       "sucursal={company.branch3.id}", "configuracion=3"}
        << 200 << "1##{worker2.name}";
    // The branch is an empty field, not a missing one; the company without branches has nothing to
    // put there.
    QTest::newRow("confirmar: company without branches")
        << "confirmar_trabajador.php"
        << QStringList{"trabajador={soloworker.password}", "empresa={solo.usuario}",
                       "sucursal=", "configuracion=1"}
        << 200 << "1##{soloworker.name}";
    QTest::newRow("confirmar: worker of the other company")
        << "confirmar_trabajador.php"
        << QStringList{"trabajador={soloworker.password}", "empresa={company.usuario}",
                       "sucursal=", "configuracion=1"}
        << 200 << badWorker;
    QTest::newRow("confirmar: wrong password")
        << "confirmar_trabajador.php"
        << QStringList{"trabajador=000000x", "empresa={company.usuario}",
                       "sucursal=", "configuracion=1"}
        << 200 << badWorker;
    // An empty password must not match a worker, for instance through a comparison that succeeds
    // when there is nothing to compare.
    QTest::newRow("confirmar: empty password")
        << "confirmar_trabajador.php"
        << QStringList{"trabajador=", "empresa={company.usuario}", "sucursal=", "configuracion=1"}
        << 200 << badWorker;
    QTest::newRow("confirmar: unknown company")
        << "confirmar_trabajador.php"
        << QStringList{"trabajador={worker.password}", "empresa=nadie",
                       "sucursal=", "configuracion=1"}
        << 200 << badWorker; // the same answer as for a wrong password

    const QString noWorker = QStringLiteral("El trabajador no existe");
    QTest::newRow("registros: wrong password")
        << "registros.php"
        << QStringList{"usuario={company.usuario}", "fecha=2024-03-07", "passtrabus=x"} << 200
        << noWorker;
    QTest::newRow("registros: empty password")
        << "registros.php"
        << QStringList{"usuario={company.usuario}", "fecha=2024-03-07", "passtrabus="} << 200
        << noWorker;
    QTest::newRow("registros: worker of the other company")
        << "registros.php"
        << QStringList{"usuario={company.usuario}", "fecha=2024-03-07",
                       "passtrabus={soloworker.password}"}
        << 200 << noWorker;
    QTest::newRow("registros: unknown account")
        << "registros.php"
        << QStringList{"usuario=nadie", "fecha=2024-03-07", "passtrabus={worker.password}"} << 200
        << noWorker;
    // The right password on a day without records gives the JSON word null, not an empty list and
    // not the refusal text, so a client has to be ready for all three.
    QTest::newRow("registros: day without records")
        << "registros.php"
        << QStringList{"usuario={company.usuario}", "fecha=2001-01-01",
                       "passtrabus={worker.password}"}
        << 200 << "null";
    // Text that is no date is handled like a day without records: same body, and still status 200.
    QTest::newRow("registros: not a date")
        << "registros.php"
        << QStringList{"usuario={company.usuario}", "fecha=ayer", "passtrabus={worker.password}"}
        << 200 << "null";
}

void TestServerHttp::scriptReplies()
{
    QFETCH(QString, script);
    QFETCH(QStringList, fields);
    QFETCH(int, status);
    QFETCH(QString, expected);
    Fields form;
    for (const QString& field : fields) {
        // Splits at the first equals sign: "pass={solo.admin}" gives the name "pass" and the value
        // "{solo.admin}". Only the value is expanded.
        const qsizetype equals = field.indexOf(QLatin1Char('='));
        form.append({field.left(equals), expand(field.mid(equals + 1))});
    }
    const HttpReply reply = post(script, form);
    QCOMPARE(reply.status, status);
    // Holds for refusals and for the body "null" too: these rows cover the plain-text answers, and
    // tests with JSON replies check their own content type.
    QCOMPARE(reply.contentType, QByteArray("text/plain; charset=utf-8"));
    QCOMPARE(reply.text(), expand(expected));
}

void TestServerHttp::branchList()
{
    const HttpReply reply =
        post(QStringLiteral("ingresar.php"),
             {{"pass", service_.demo("company.admin")}, {"idemp", service_.demo("company.id")}});
    QCOMPARE(reply.status, 200);
    const QStringList fields = reply.text().split(QStringLiteral("##"));
    // The number of fields is checked before their content, because `fields[9]` further down would
    // be out of range in a shorter reply.
    QCOMPARE(fields.size(), 10);
    QCOMPARE(fields.mid(0, 9),
             (QStringList{"1", service_.demo("company.usuario"), "#033f75", "#18c2b2", "#ffffff",
                          "#ffffff", "imagenes/login.png", "", "1"}));
    // Each branch is name, order and code joined by "**", and "---" follows each one, the last
    // included. Four branches therefore split into five entries, the fifth empty, which is why the
    // expected list ends with an empty string.
    const QStringList entries = fields[9].split(QStringLiteral("---"));
    const QStringList expected = {
        QStringLiteral("Sucursal Centro**1**") + service_.demo("company.branch1.id"),
        QStringLiteral("Sucursal Peñón**2**") + service_.demo("company.branch2.id"),
        QStringLiteral("Sucursal Norte**3**") + service_.demo("company.branch3.id"),
        QStringLiteral("Sucursal Sur**4**") + service_.demo("company.branch4.id"), QString()};
    QCOMPARE(entries, expected);

    // The branch ids are those stored for the company.
    const auto rows = service_.query(
        QStringLiteral("SELECT b.code FROM branches b JOIN companies c ON c.id = b.company_id "
                       "WHERE c.idemp = ? ORDER BY b.orden"),
        {QStringLiteral("1001")});
    QCOMPARE(rows.size(), 4);
    // Section 2 of an entry is what follows the second "**", the code. The loop stops at four
    // because the fifth entry is the empty one.
    for (int i = 0; i < 4; ++i)
        QCOMPARE(rows[i].value("code").toString(), entries[i].section(QStringLiteral("**"), 2));
}

void TestServerHttp::servedFiles()
{
    const HttpReply signIn =
        post(QStringLiteral("ingresar.php"),
             {{"pass", service_.demo("solo.admin")}, {"idemp", service_.demo("solo.id")}});
    // Field 7 is the logo. value() gives an empty string when the reply is a short refusal, so the
    // next check fails cleanly instead of reading out of range.
    const QString logoUrl = signIn.text().split(QStringLiteral("##")).value(7);
    QVERIFY(logoUrl.startsWith(QLatin1String("http://")));

    // The address is fetched just as the service gave it. That proves it is complete, port
    // included, and not merely well formed.
    const HttpReply logo = get(QUrl(logoUrl));
    QCOMPARE(logo.status, 200);
    QCOMPARE(logo.contentType, QByteArray("image/png"));
    const QImage logoImage = QImage::fromData(logo.body, "PNG");
    QVERIFY(!logoImage.isNull());
    // The logo is a wide picture; an image served by mistake from another path, such as a square
    // one, would decode just as well but fail here.
    QVERIFY(logoImage.width() > logoImage.height());

    const HttpReply photo = get(service_.baseUrl().resolved(QUrl("/imagenes/foto-perfil.png")));
    QCOMPARE(photo.status, 200);
    QVERIFY(!QImage::fromData(photo.body, "PNG").isNull());

    const HttpReply privacy = get(service_.baseUrl().resolved(QUrl("/privacidad.php")));
    QCOMPARE(privacy.status, 200);
    QCOMPARE(privacy.contentType, QByteArray("text/html; charset=utf-8"));
    QVERIFY(privacy.text().contains(QStringLiteral("<h1>Política de Privacidad</h1>")));

    const HttpReply missing = get(service_.baseUrl().resolved(QUrl("/imagenes/otra.png")));
    QCOMPARE(missing.status, 404);
}

void TestServerHttp::unknownScriptsAndMethods_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    QTest::newRow("unknown script") << QByteArray("POST") << "/velmorateam/php/borrar_todo.php";
    // Guards against a route matched as a regular expression with a bare dot, where the dot would
    // accept the X.
    QTest::newRow("the dot is a dot") << QByteArray("POST") << "/velmorateam/php/ingresarXphp";
    QTest::newRow("suffix") << QByteArray("POST") << "/velmorateam/php/ingresar.php.bak";
    QTest::newRow("other folder") << QByteArray("POST") << "/ingresar.php";
    // A script that exists but is called with the wrong method gets the 404 of an unknown path, so
    // the reply does not reveal that the script is there.
    QTest::newRow("GET of a script") << QByteArray("GET") << "/velmorateam/php/ingresar.php";
    QTest::newRow("PUT of a script") << QByteArray("PUT") << "/velmorateam/php/salir.php";
    QTest::newRow("POST of an image") << QByteArray("POST") << "/imagenes/logo-2002.png";
    QTest::newRow("folder") << QByteArray("GET") << "/velmorateam/php/";
}

void TestServerHttp::unknownScriptsAndMethods()
{
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    const QByteArray body = "pass=x&idemp=1001";
    // Written by hand so that method and path arrive exactly as in the row, with the same body
    // even for GET. The body is a complete sign-in form, which leaves the method or the path as
    // the only reason for the refusal.
    const HttpReply reply = rawExchange(
        service_.baseUrl(),
        method + ' ' + path.toUtf8() +
            " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/x-www-form-urlencoded\r\n"
            "Content-Length: " +
            QByteArray::number(body.size()) + "\r\n\r\n" + body);
    QCOMPARE(reply.status, 404);
    QCOMPARE(reply.text(), QStringLiteral("No encontrado"));
}

// ---------------------------------------------------------------------------------------------

void TestServerHttp::multipartUpload_data()
{
    QTest::addColumn<QString>("latitude");
    QTest::addColumn<QString>("longitude");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("branchKey");
    QTest::addColumn<QString>("clockType");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QSize>("size");
    // Lets one row reach an exact file size while the picture stays small; the other rows send the
    // PNG unchanged.
    QTest::addColumn<int>("padTo"); // bytes of the file, zeros after the PNG; 0: the PNG alone
    QTest::newRow("full: arrival with position") << "19.4326"
                                                 << "-99.1332"
                                                 << "1"
                                                 << "company.branch1.id"
                                                 << "1"
                                                 << "captura.png" << QSize(400, 300) << 0;
    QTest::newRow("without location: departure") << ""
                                                 << ""
                                                 << "2"
                                                 << "company.branch3.id"
                                                 << "3"
                                                 << "captura.png" << QSize(320, 427) << 0;
    // Two odd inputs in one row: a client file name that tries to climb out of the folder, and a
    // longitude in exponent form, which must be kept as the text "1e-7" and still be read as a
    // number.
    QTest::newRow("hostile file name") << "20.0"
                                       << "1e-7"
                                       << "1"
                                       << "company.branch1.id"
                                       << "1"
                                       << "../../../evil.png" << QSize(16, 9) << 0;
    // 2048 x 2048 is 4194304 pixels and is accepted. The matching refusal in uploadRefusals has
    // one row of pixels more.
    QTest::newRow("at the pixel limit") << "19.4"
                                        << "-99.1"
                                        << "1"
                                        << "company.branch1.id"
                                        << "1"
                                        << "captura.png" << QSize(2048, 2048) << 0;
    // 2 * 1024 * 1024 is 2097152 bytes, the largest file accepted; uploadRefusals sends one byte
    // more. The two rows together pin down which side of the limit is inclusive.
    QTest::newRow("at the size limit") << "19.4"
                                       << "-99.1"
                                       << "1"
                                       << "company.branch1.id"
                                       << "1"
                                       << "captura.png" << QSize(40, 30) << 2 * 1024 * 1024;
}

void TestServerHttp::multipartUpload()
{
    QFETCH(QString, latitude);
    QFETCH(QString, longitude);
    QFETCH(QString, kind);
    QFETCH(QString, branchKey);
    QFETCH(QString, clockType);
    QFETCH(QString, fileName);
    QFETCH(QSize, size);
    QFETCH(int, padTo);

    // The padding goes after the PNG's last chunk, so the header still says 40 x 30 while the file
    // grows to the size wanted. The stored size is compared with the padded length further down.
    QByteArray photo = pngBytes(size.width(), size.height());
    if (padTo > 0)
        photo += QByteArray(padTo - photo.size(), '\0');
    const qint64 before = recordCount();
    const Fields fields = {{"value1", service_.demo("company.usuario")},
                           {"value2", latitude},
                           {"value3", longitude},
                           {"value4", kind},
                           {"value5", ""},
                           {"value6", service_.demo("worker.password")},
                           {"value7", service_.demo(branchKey)},
                           {"value8", clockType}};
    const HttpReply reply = postMultipart(fields, photo, fileName);
    QCOMPARE(reply.status, 200);
    QCOMPARE(reply.text(), QStringLiteral("1"));
    QCOMPARE(recordCount(), before + 1);

    // The row with the highest id is the one just inserted: the count rose by exactly one, and
    // uploads of this suite to the shared service follow one another.
    const auto rows = service_.query(
        QStringLiteral("SELECT r.*, w.nombre FROM records r JOIN workers w ON w.id = r.worker_id "
                       "ORDER BY r.id DESC LIMIT 1"));
    QCOMPARE(rows.size(), 1);
    const QVariantMap row = rows.first();
    QCOMPARE(row.value("nombre").toString(), service_.demo("worker.name"));
    QCOMPARE(row.value("kind").toInt(), kind.toInt());
    QCOMPARE(row.value("body_kind").toString(), QStringLiteral("multipart"));
    QCOMPARE(row.value("fecha").toString(), QDate::currentDate().toString(Qt::ISODate));
    QCOMPARE(row.value("branch_code").toString(), service_.demo(branchKey));
    QCOMPARE(row.value("clock_type").toString(), clockType);
    // 6 is left out because value6 is the worker's password, which must not have a column at all;
    // that is checked after the loop. Field N is at index N - 1 of `fields`.
    for (int i : {1, 2, 3, 4, 5, 7, 8}) {
        const QString column = QStringLiteral("value%1").arg(i);
        QCOMPARE(row.value(column).toString(), fields[i - 1].second);
        // An empty value is stored as empty text and not as NULL: the raw columns keep what the
        // client sent, and NULL is left to the parsed columns below.
        QVERIFY(!row.value(column).isNull());
    }
    QVERIFY(!row.contains("value6"));
    // Both forms of the position are kept. An empty "value2" stays in its own column, while the
    // numeric latitude is NULL, so "no position" cannot be mistaken for 0.
    if (latitude.isEmpty()) {
        QVERIFY(row.value("latitude").isNull());
        QVERIFY(row.value("longitude").isNull());
    } else {
        QCOMPARE(row.value("latitude").toDouble(), latitude.toDouble());
        QCOMPARE(row.value("longitude").toDouble(), longitude.toDouble());
    }
    QCOMPARE(row.value("photo_width").toInt(), size.width());
    QCOMPARE(row.value("photo_height").toInt(), size.height());
    QCOMPARE(row.value("photo_format").toString(), QStringLiteral("png"));
    QCOMPARE(row.value("photo_size").toLongLong(), qint64(photo.size()));
    // The client's name is recorded as information only, path and all; the name on disk is checked
    // separately.
    QCOMPARE(row.value("photo_client_name").toString(), fileName);
    QCOMPARE(row.value("photo_content_type").toString(), QStringLiteral("image/png"));

    // The photo is kept under a name of the service's own, never the client's.
    const QString stored = row.value("photo_file").toString();
    // 36 characters of lower-case hexadecimal digits and dashes, the length of a UUID without
    // braces, then the extension. No part of the client's name fits this pattern.
    QVERIFY2(QRegularExpression(QStringLiteral("^[0-9a-f-]{36}\\.png$")).match(stored).hasMatch(),
             qPrintable(stored));
    QFile file(QDir(service_.dataDir()).filePath(QStringLiteral("photos/") + stored));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Compared byte for byte: a service that decoded the picture and saved it again would lose the
    // padding and fail here.
    QCOMPARE(file.readAll(), photo);
    const QDir data(service_.dataDir());
    QVERIFY(!QFile::exists(data.filePath(QStringLiteral("evil.png"))));
    QVERIFY(!QFile::exists(data.filePath(QStringLiteral("../evil.png"))));
    QVERIFY(!QFile::exists(data.filePath(QStringLiteral("photos/captura.png"))));
}

void TestServerHttp::formUpload_data()
{
    QTest::addColumn<QString>("company");
    QTest::addColumn<QString>("workerKey");
    QTest::addColumn<QString>("latitude");
    QTest::addColumn<QString>("longitude");
    QTest::addColumn<QString>("kind");
    // Holds a placeholder or nothing, and passes through expand(), which leaves an empty string
    // empty. That is how the rows without branches send an empty "value7".
    QTest::addColumn<QString>("branch");
    QTest::addColumn<QString>("clockType");
    QTest::newRow("without photo: position") << "company"
                                             << "worker2"
                                             << "19.5"
                                             << "-99.25"
                                             << "1"
                                             << "{company.branch2.id}"
                                             << "2";
    QTest::newRow("without either") << "company"
                                    << "worker2"
                                    << ""
                                    << ""
                                    << "2"
                                    << "{company.branch4.id}"
                                    << "4";
    QTest::newRow("company without branches") << "solo"
                                              << "soloworker"
                                              << "20.0"
                                              << "-103.3"
                                              << "1"
                                              << ""
                                              << "1";
    // A position that cannot be read does not stop the record: "norte" is stored as it came in its
    // raw column, and the numeric latitude stays NULL.
    QTest::newRow("position not a number") << "solo"
                                           << "soloworker"
                                           << "norte"
                                           << ""
                                           << "2"
                                           << ""
                                           << "1";
}

void TestServerHttp::formUpload()
{
    QFETCH(QString, company);
    QFETCH(QString, workerKey);
    QFETCH(QString, latitude);
    QFETCH(QString, longitude);
    QFETCH(QString, kind);
    QFETCH(QString, branch);
    QFETCH(QString, clockType);

    const qint64 before = recordCount();
    const Fields fields = {{"value1", service_.demo(company + ".usuario")},
                           {"value2", latitude},
                           {"value3", longitude},
                           {"value4", kind},
                           {"value5", ""},
                           {"value6", service_.demo(workerKey + ".password")},
                           {"value7", expand(branch)},
                           {"value8", clockType}};
    const HttpReply reply = post(QStringLiteral("subir_media.php"), fields);
    QCOMPARE(reply.status, 200);
    QCOMPARE(reply.text(), QStringLiteral("1"));
    QCOMPARE(recordCount(), before + 1);

    const auto rows = service_.query(
        QStringLiteral("SELECT r.*, w.nombre FROM records r JOIN workers w ON w.id = r.worker_id "
                       "ORDER BY r.id DESC LIMIT 1"));
    const QVariantMap row = rows.value(0);
    QCOMPARE(row.value("nombre").toString(), service_.demo(workerKey + ".name"));
    QCOMPARE(row.value("body_kind").toString(), QStringLiteral("form"));
    QVERIFY(row.value("photo_file").isNull());
    QVERIFY(row.value("photo_width").isNull());
    for (int i : {1, 2, 3, 4, 5, 7, 8})
        QCOMPARE(row.value(QStringLiteral("value%1").arg(i)).toString(), fields[i - 1].second);
    bool isNumber = false;
    latitude.toDouble(&isNumber);
    if (isNumber)
        QCOMPARE(row.value("latitude").toDouble(), latitude.toDouble());
    else
        QVERIFY(row.value("latitude").isNull());
}

void TestServerHttp::uploadRefusals_data()
{
    QTest::addColumn<bool>("multipart");
    // Counted from 1 to match the names value1 to value8. With 0 the fields are all good, and the
    // photo alone must be the reason for the refusal.
    QTest::addColumn<int>("field");     // 1..8 to change, 0 for none
    QTest::addColumn<QString>("value"); // the new value; "<drop>" removes the field
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("expected");
    const QByteArray png = pngBytes(40, 30);
    const QString badWorker = QStringLiteral("Contraseña de trabajador incorrecta");
    QTest::newRow("wrong worker password")
        << false << 6 << "999999x" << QByteArray() << 200 << badWorker;
    QTest::newRow("worker of the other company")
        << true << 6 << "{soloworker.password}" << png << 200 << badWorker;
    QTest::newRow("empty worker password") << false << 6 << "" << QByteArray() << 200 << badWorker;
    // Only 1 and 2 are kinds of record. Like the wrong passwords, this is answered with status 200
    // and a message; 400 is kept for a request whose fields are incomplete.
    QTest::newRow("kind 3") << false << 4 << "3" << QByteArray() << 200
                            << QStringLiteral("Tipo de registro no válido");
    QTest::newRow("empty kind") << true << 4 << "" << png << 200
                                << QStringLiteral("Tipo de registro no válido");
    // The same answer as for a wrong password.
    QTest::newRow("unknown company") << false << 1 << "nadie" << QByteArray() << 200 << badWorker;
    QTest::newRow("value5 left out") << false << 5 << "<drop>" << QByteArray() << 400
                                     << QStringLiteral("Faltan datos en la solicitud: value5");
    QTest::newRow("photo that is not an image")
        << true << 0 << "" << QByteArray("not a picture at all") << 200
        << QStringLiteral("La foto no es una imagen válida");
    // The part named "file" is present but has no bytes. That is not the same as an upload without
    // a photo, which formUpload shows to be accepted.
    QTest::newRow("empty photo") << true << 0 << "" << QByteArray("") << 200
                                 << QStringLiteral("La foto no es una imagen válida");
    // Only PNG photos (what the terminal sends), told by their first bytes, of a bounded size
    // and pixel count (read from the header, never decoded).
    const QString badPhoto = QStringLiteral("La foto no es una imagen válida");
    QTest::newRow("jpeg photo") << true << 0 << "" << imageBytes(QSize(40, 30), "jpeg") << 200
                                << badPhoto;
    // Eight right bytes and nothing behind them: a check of the signature alone would accept this,
    // and reading the width without checking the length would go past the end.
    QTest::newRow("png signature alone")
        << true << 0 << "" << QByteArray("\x89PNG\r\n\x1a\n") << 200 << badPhoto;
    // The width is the four bytes at offset 16, after the signature (8), the length of the header
    // chunk (4) and its type (4). The height after it stays 30.
    QTest::newRow("png of zero width")
        << true << 0 << "" << pngBytes(40, 30).replace(16, 4, QByteArray(4, '\0')) << 200
        << badPhoto;
    // Far more zeros than needed are appended and the result is cut to 2097153 bytes, so the row
    // does not depend on how long the PNG itself is.
    QTest::newRow("photo one byte over 2 MiB")
        << true << 0 << ""
        << (pngBytes(40, 30) + QByteArray(2 * 1024 * 1024, '\0')).left(2 * 1024 * 1024 + 1) << 200
        << QStringLiteral("La foto es demasiado grande");
    QTest::newRow("svg photo")
        << true << 0 << ""
        << QByteArray("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"40\" height=\"30\">"
                      "<rect width=\"40\" height=\"30\" fill=\"red\"/></svg>")
        << 200 << badPhoto;
    QTest::newRow("bmp photo") << true << 0 << "" << imageBytes(QSize(40, 30), "bmp") << 200
                               << badPhoto;
    QTest::newRow("tiff photo") << true << 0 << "" << imageBytes(QSize(40, 30), "tiff") << 200
                                << badPhoto;
    // 5000 x 5000 is 25 million pixels, yet the file is tiny because one colour compresses so
    // well. A limit on the file size would let it through; only the dimensions in the header give
    // it away.
    QTest::newRow("png of 25 megapixels (a few KB)")
        << true << 0 << "" << imageBytes(QSize(5000, 5000), "png", QImage::Format_Mono) << 200
        << badPhoto;
    // 2048 x 2049 is 4196352 pixels, one row of 2048 over the 4194304 that multipartUpload shows
    // to be accepted.
    QTest::newRow("png one pixel over the limit")
        << true << 0 << "" << imageBytes(QSize(2048, 2049), "png", QImage::Format_Mono) << 200
        << badPhoto;
}

void TestServerHttp::uploadRefusals()
{
    QFETCH(bool, multipart);
    QFETCH(int, field);
    QFETCH(QString, value);
    QFETCH(QByteArray, file);
    QFETCH(int, status);
    QFETCH(QString, expected);

    // Starts from a request that would be accepted and spoils one thing in it, so the reply can be
    // put down to that change.
    Fields fields = entrada(service_);
    if (field > 0) {
        if (value == QLatin1String("<drop>"))
            fields.removeAt(field - 1);
        else
            fields[field - 1].second = expand(value);
    }
    const qint64 before = recordCount();
    // The files are counted as well as the records: a refused upload must not leave its photo
    // behind, even when the refusal comes after the file has been read.
    const qsizetype photos = QDir(service_.dataDir() + "/photos").entryList(QDir::Files).size();
    const HttpReply reply = multipart ? postMultipart(fields, file, QStringLiteral("captura.png"))
                                      : post(QStringLiteral("subir_media.php"), fields);
    QCOMPARE(reply.status, status);
    QCOMPARE(reply.text(), expected);
    QCOMPARE(recordCount(), before);
    QCOMPARE(QDir(service_.dataDir() + "/photos").entryList(QDir::Files).size(), photos);
}

// A PNG whose compressed texts inflate to 700 MiB is a photo like any other: its header is
// read, its bytes are stored, nothing decodes it, and the service's memory hardly grows.
void TestServerHttp::photoOfCompressedTextsStoredUndecoded()
{
    // 100 texts of 7 MiB each make the 700 MiB. Repeated bytes shrink by about a factor of a
    // thousand, so the file stays under the size limit.
    constexpr int texts = 100;
    constexpr qsizetype textBytes = 7 * 1024 * 1024;
    const QByteArray photo = pngWithCompressedTexts(texts, textBytes);
    // Checked before sending: a photo over 2 MiB would be refused for its size, and the test would
    // say nothing about decoding.
    QVERIFY2(photo.size() < 2 * 1024 * 1024, qPrintable(QString::number(photo.size())));

    // A process of its own gives a peak that no earlier upload has raised. On the shared service a
    // previous large request could hide the growth looked for here.
    ServiceProcess service;
    QVERIFY(service.start());
    const qint64 before = peakMemoryKiB(service.processId());
    const Fields fields = entrada(service);
    const HttpReply reply =
        finish(sendMultipart(service.baseUrl(), fields, photo, QStringLiteral("captura.png")));
    QCOMPARE(reply.status, 200);
    QCOMPARE(reply.text(), QStringLiteral("1"));
    const qint64 after = peakMemoryKiB(service.processId());

    const Photos photos = photosOf(service.dataDir());
    QCOMPARE(photos.records, 1);
    // Dereferencing the first name relies on the check above that there is exactly one record with
    // a photo.
    QFile stored(QDir(service.dataDir()).filePath("photos/" + *photos.named.cbegin()));
    QVERIFY(stored.open(QIODevice::ReadOnly));
    QCOMPARE(stored.readAll(), photo);

    // The skip comes after the checks on reply and stored bytes, so those still run on systems
    // where the memory cannot be read.
    if (before < 0 || after < 0)
        QSKIP("the peak memory of a process is read from /proc (Linux)");
    qInfo("photo of %lld bytes (%d texts of %lld bytes once inflated); the service's peak "
          "memory %lld KiB before, %lld KiB after",
          qint64(photo.size()), texts, qint64(textBytes), before, after);
    // The figures are in KiB, so the allowance is 64 MiB: room for handling a request of up to 2
    // MiB, and far less than the 700 MiB that keeping the inflated texts would take.
    QVERIFY2(after - before < 64 * 1024, qPrintable(QString::number(after - before)));
}

// A service killed again and again in the middle of a burst of uploads with photos: every
// upload it confirmed has its record, every record its photo, and after the next start every
// photo has its record (the files that a kill left without one are gone).
void TestServerHttp::killedDuringUploads()
{
#ifndef Q_OS_UNIX
    QSKIP("the service is killed with SIGKILL (Unix)");
#else
    constexpr int rounds = 10;
    constexpr int burst = 12;
    // One data folder for all rounds, owned by the test and not by a service, so it survives each
    // kill and the next round starts on what the last one left.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray photo = noisyPng(QSize(400, 300));
    // Adds up over all rounds, just like the records in the shared folder, which is what allows
    // the two to be compared after each kill.
    qint64 confirmed = 0;
    int strays = 0;
    Fields fields;
    for (int round = 0; round < rounds; ++round) {
        ServiceProcess service(dir.path());
        QVERIFY(service.start());
        // The folder is seeded by round 0 and later starts print no demo values, so the fields are
        // built once and kept; the accounts stay the same because the data does.
        if (round == 0) { // the demo sign-in is printed by the first start only
            fields = entrada(service);
        }
        QList<QNetworkReply*> replies;
        int finished = 0;
        for (int i = 0; i < burst; ++i) {
            replies << sendMultipart(service.baseUrl(), fields, photo, "captura.png");
            // Counts replies that end in any way. The signal also comes when the connection
            // breaks, so after a kill the count can still reach 12.
            connect(replies.last(), &QNetworkReply::finished, this, [&finished] { ++finished; });
        }
        // Killed in the middle of the burst: on even rounds once 1 to 5 of the 12 uploads have
        // been answered, on odd rounds as soon as the photos folder changes for the 1st to 5th
        // time (a photo has just been renamed into place; its record may not be committed).
        QFileSystemWatcher watcher({QDir(dir.path()).filePath(QStringLiteral("photos"))});
        int changes = 0;
        connect(&watcher, &QFileSystemWatcher::directoryChanged, this, [&] {
            // With integer division the odd rounds 1, 3, 5, 7 and 9 give 0 to 4, and the kill
            // comes at change 1 to 5: in round 7, 7 / 2 is 3, so at the fourth change. On even
            // rounds the changes are counted and ignored.
            if (++changes > round / 2 && round % 2 == 1)
                service.kill();
        });
        // Both waits run the event loop, which the uploads, the reply counter and the folder
        // watcher need. Even rounds wait for enough answers, odd rounds for the process to be gone
        // after the watcher's kill.
        if (round % 2 == 0)
            QTRY_VERIFY_WITH_TIMEOUT(finished > round / 2, kWaitMs);
        else
            QTRY_VERIFY_WITH_TIMEOUT(!service.running(), kWaitMs);
        // This is the kill of the even rounds. On odd rounds the process has ended by now, as the
        // wait above made sure.
        service.kill();
        // The replies still open end with an error once the process is gone. Waiting for all
        // twelve makes the count of confirmed uploads final, and no signal can then reach the
        // round's local counters after they are out of scope.
        QTRY_COMPARE_WITH_TIMEOUT(finished, burst, kWaitMs);
        for (QNetworkReply* reply : replies) {
            // Confirmed means that the "1" arrived. An upload stored just before the kill, whose
            // answer was lost, is not counted.
            if (reply->error() == QNetworkReply::NoError && reply->readAll() == "1")
                ++confirmed;
            reply->deleteLater();
        }

        // Before the next start: every record has its photo; files without a record are
        // only counted.
        const Photos photos = photosOf(dir.path());
        // At least, not exactly: a record may have been committed without its answer reaching the
        // client. Fewer would mean that the service said "1" before the record was durable.
        QVERIFY(photos.records >= confirmed);
        for (const QString& name : photos.named)
            QVERIFY2(photos.files.contains(name), qPrintable(name));
        // Files without a record are allowed at this point, since a photo is put in place before
        // its record is committed. Each start clears the leftovers of the round before, so none is
        // counted twice.
        strays += int((photos.files - photos.named).size());
    }

    // One more start, with no uploads after it, does the clearing for the last round; from here on
    // files and records must match exactly.
    ServiceProcess last(dir.path());
    QVERIFY(last.start());
    const Photos photos = photosOf(dir.path());
    qInfo("%d kills, %lld uploads confirmed, %lld records with a photo, %d files left without "
          "a record by the kills",
          rounds, confirmed, photos.records, strays);
    QVERIFY(photos.records >= confirmed);
    // `named` drops duplicates and `records` does not, so equality means that no two records point
    // to the same file.
    QCOMPARE(photos.named.size(), photos.records); // one file per record
    QCOMPARE(photos.files, photos.named);
#endif
}

// What a kill leaves in the photos folder (a temporary file, a photo whose record was never
// committed) is gone after the next start; the photos of records stay.
void TestServerHttp::strayPhotosRemovedAtStart()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    {
        ServiceProcess service(dir.path());
        QVERIFY(service.start());
        const HttpReply reply =
            finish(sendMultipart(service.baseUrl(),
                                 {{"value1", service.demo("company.usuario")},
                                  {"value2", ""},
                                  {"value3", ""},
                                  {"value4", "1"},
                                  {"value5", ""},
                                  {"value6", service.demo("worker.password")},
                                  {"value7", ""},
                                  {"value8", "1"}},
                                 pngBytes(40, 30), QStringLiteral("captura.png")));
        QCOMPARE(reply.text(), QStringLiteral("1"));
    }
    const Photos before = photosOf(dir.path());
    // Exactly one file and one record, with the same name: the base line from which the two
    // planted files are told apart.
    QCOMPARE(before.files.size(), 1);
    QCOMPARE(before.files, before.named);
    const QDir folder(QDir(dir.path()).filePath(QStringLiteral("photos")));
    const QString named = *before.files.cbegin();
    // Two kinds of leftover: a file named like a finished photo that no record knows, and one that
    // carries a real photo's name with a suffix, as a temporary file would. The second must go
    // although the photo it is named after stays.
    for (const QString& stray : {QStringLiteral("0f6c2b1e-8a9d-4c3b-9e1f-2a7d5c4b3e21.png"),
                                 named + QStringLiteral(".Xb3kQz")}) {
        QFile file(folder.filePath(stray));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(pngBytes(40, 30));
    }
    // Makes sure that both files were really planted; otherwise the last check would pass without
    // anything having been removed.
    QCOMPARE(folder.entryList(QDir::Files).size(), 3);

    ServiceProcess again(dir.path());
    QVERIFY(again.start());
    // Compares the whole list, so it fails both when a stray is left and when the clearing takes
    // the record's own photo.
    QCOMPARE(folder.entryList(QDir::Files), QStringList{named});
}

void TestServerHttp::malformedBodies_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QByteArray>("body");
    const QByteArray part = "--B\r\nContent-Disposition: form-data; name=\"value1\"\r\n\r\nx\r\n";
    QTest::newRow("multipart without boundary")
        << "subir_media.php" << QByteArray("multipart/form-data") << part + "--B--\r\n";
    // The closing "--B--" is missing, so the body looks as if it had been cut off. Accepting what
    // had arrived would turn a broken upload into a record.
    QTest::newRow("multipart without closing delimiter")
        << "subir_media.php" << QByteArray("multipart/form-data; boundary=B") << part;
    // The header announces C while the body uses B, so the announced delimiter never occurs. The
    // quotes around it are legal and must be taken off first.
    QTest::newRow("multipart with another boundary")
        << "subir_media.php" << QByteArray("multipart/form-data; boundary=\"C\"")
        << part + "--B--\r\n";
    QTest::newRow("multipart headers cut short")
        << "subir_media.php" << QByteArray("multipart/form-data; boundary=B")
        << QByteArray("--B\r\nContent-Disposition: form-data; name=\"value1\"");
    QTest::newRow("multipart part without a name")
        << "subir_media.php" << QByteArray("multipart/form-data; boundary=B")
        << QByteArray("--B\r\nContent-Disposition: form-data\r\n\r\nx\r\n--B--\r\n");
    QTest::newRow("multipart text that is not utf-8")
        << "subir_media.php" << QByteArray("multipart/form-data; boundary=B")
        << QByteArray("--B\r\nContent-Disposition: form-data; name=\"value1\"\r\n\r\n\xff\xfe"
                      "\r\n--B--\r\n");
    // Looks random but is the same on each run: the bytes start 11, 48, 85. As 37 is odd, each
    // stretch of 256 bytes holds all 256 values, zero and line breaks among them.
    QByteArray garbage;
    for (int i = 0; i < 2000; ++i)
        garbage.append(char((i * 37 + 11) % 256));
    QTest::newRow("multipart of random bytes")
        << "subir_media.php" << QByteArray("multipart/form-data; boundary=B") << garbage;
    // "G" is not a hexadecimal digit, so %G1 cannot be decoded; the form must be refused, not read
    // with the escape left as text.
    QTest::newRow("form with a bad escape")
        << "ingresar.php" << QByteArray("application/x-www-form-urlencoded")
        << QByteArray("pass=%G1&idemp=1001");
    // The escapes are well formed, but the bytes are not: C3 opens a two-byte UTF-8 sequence and
    // 28 is a plain parenthesis, not its second byte.
    QTest::newRow("form that is not utf-8")
        << "confirmar_trabajador.php" << QByteArray("application/x-www-form-urlencoded")
        << QByteArray("trabajador=%C3%28&empresa=x&sucursal=&configuracion=1");
    QTest::newRow("form of random bytes, no content type")
        << "registros.php" << QByteArray() << garbage;
    // Legal in size (10 MB), but millions of fields.
    QTest::newRow("form of 3.4 million empty fields")
        << "ingresar.php" << QByteArray("application/x-www-form-urlencoded")
        << QByteArray("a=&").repeated(3'400'000);
    // The two expected fields are there and valid; the size of a third name is what breaks the
    // form.
    QTest::newRow("form with a 9 MB name")
        << "ingresar.php" << QByteArray("application/x-www-form-urlencoded")
        << "pass=x&idemp=1001&" + QByteArray(9'000'000, 'n') + "=1";
    // 8193 is one byte over 8 KiB (8192). The same length is used for the multipart text below, so
    // both ways of sending a field are held to one limit.
    QTest::newRow("form with a value over 8 KiB")
        << "ingresar.php" << QByteArray("application/x-www-form-urlencoded")
        << "idemp=1001&pass=" + QByteArray(8193, 'p');
    QTest::newRow("multipart text part over 8 KiB")
        << "subir_media.php" << QByteArray("multipart/form-data; boundary=B")
        << "--B\r\nContent-Disposition: form-data; name=\"value1\"\r\n\r\n" +
               QByteArray(8193, 'v') + "\r\n--B--\r\n";
}

void TestServerHttp::malformedBodies()
{
    QFETCH(QString, script);
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, body);
    const qint64 before = recordCount();
    // Sent raw so that the bytes and the content type arrive untouched; the row with an empty
    // content type sends no such header at all.
    const HttpReply reply =
        rawExchange(service_.baseUrl(),
                    rawPost(QStringLiteral("/velmorateam/php/") + script, contentType, body));
    QCOMPARE(reply.status, 400);
    // Only the beginning is compared: what follows explains the particular fault and differs from
    // row to row.
    QVERIFY2(reply.text().startsWith(QStringLiteral("Solicitud mal formada: ")),
             qPrintable(reply.text()));
    QCOMPARE(recordCount(), before);
    QVERIFY(serviceAlive());
}

void TestServerHttp::brokenHttpKeepsServiceAlive()
{
    for (const QByteArray& junk :
         {QByteArray("\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03 not http\r\n\r\n"),
          QByteArray("POST /velmorateam/php/ingresar.php HTTP/1.1\r\nContent-Length: 5\r\n\r\nab"),
          QByteArray("GET / HTTP/1.1\r\nHost: \xff\xfe\r\n\r\n")}) {
        QTcpSocket socket;
        QVERIFY(connectTo(socket, service_.baseUrl()));
        socket.write(junk);
        // The bytes must have left this side before the service is probed, or the probe could be
        // answered before the junk was even sent.
        QVERIFY(socket.waitForBytesWritten(kWaitMs));
        // Needs a second connection served while the first is stuck: the POST above announces five
        // bytes and sends two, so its request stays incomplete.
        QVERIFY(serviceAlive()); // with the junk still on its connection
        // Drops the connection at once, without an orderly close, and the service is probed again
        // after the loss.
        socket.abort();
        QVERIFY(serviceAlive());
    }
}

// ---------------------------------------------------------------------------------------------

void TestServerHttp::avisero_data()
{
    QTest::addColumn<QString>("company");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("notice");
    QTest::newRow("arrival") << "company"
                             << "{worker.password}"
                             << "1" << true;
    QTest::newRow("departure, second worker") << "company"
                                              << "{worker2.password}"
                                              << "2" << true;
    QTest::newRow("company without a notice") << "solo"
                                              << "{soloworker.password}"
                                              << "1" << false;
    // Someone who is no worker of this company gets the answer of a company without a notice, not
    // an error, so a client needs no special case.
    QTest::newRow("not a worker of the company") << "company"
                                                 << "{soloworker.password}"
                                                 << "1" << false;
}

void TestServerHttp::avisero()
{
    QFETCH(QString, company);
    QFETCH(QString, password);
    QFETCH(QString, kind);
    QFETCH(bool, notice);
    const HttpReply reply =
        post(QStringLiteral("avisero.php"), {{"usuario", service_.demo(company + ".usuario")},
                                             {"passtra", expand(password)},
                                             {"es", kind}});
    QCOMPARE(reply.status, 200);
    QCOMPARE(reply.contentType, QByteArray("application/json; charset=utf-8"));
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(reply.body, &error);
    QCOMPARE(error.error, QJsonParseError::NoError);
    QVERIFY(document.isObject());
    const QJsonObject object = document.object();
    // QJsonObject::keys() is sorted, so the list can be written alphabetically whatever order the
    // service used. The same five keys are required when there is no notice.
    QCOMPARE(object.keys(), (QStringList{"coltit", "fondotit", "mensaje", "respuesta", "titulo"}));
    for (const QString& key : object.keys())
        QVERIFY2(object.value(key).isString(), qPrintable(key));
    // Without a notice only "respuesta" has a fixed value, the text "0"; the other fields need
    // only be there as strings.
    if (!notice) {
        QCOMPARE(object.value("respuesta").toString(), QStringLiteral("0"));
        return;
    }
    QCOMPARE(object.value("respuesta").toString(), QStringLiteral("1"));
    QCOMPARE(object.value("titulo").toString(), QStringLiteral("Aviso importante"));
    QCOMPARE(object.value("coltit").toString(), QStringLiteral("#ffffff"));
    QCOMPARE(object.value("fondotit").toString(), QStringLiteral("#033f75"));
    const QString html = object.value("mensaje").toString();
    for (const char* tag : {"<p>", "<b>", "<ul>", "<li>"})
        QVERIFY2(html.contains(QLatin1String(tag)), tag);
    // The accented letter shows that the message came through as UTF-8 and was not mangled on its
    // way into JSON.
    QVERIFY(html.contains(QStringLiteral("habrá")));
}

void TestServerHttp::datosPerfil_data()
{
    QTest::addColumn<QString>("company");
    QTest::addColumn<QString>("idvelmora");
    QTest::newRow("company with branches") << "company"
                                           << "VT-1001";
    QTest::newRow("company without branches") << "solo"
                                              << "VT-2002";
}

void TestServerHttp::datosPerfil()
{
    QFETCH(QString, company);
    QFETCH(QString, idvelmora);
    const HttpReply reply = post(QStringLiteral("datos_perfil.php"),
                                 {{"usuario", service_.demo(company + ".usuario")}});
    QCOMPARE(reply.status, 200);
    QCOMPARE(reply.contentType, QByteArray("application/json; charset=utf-8"));
    const QJsonObject object = QJsonDocument::fromJson(reply.body).object();
    QStringList keys = {"imagen",  "nombre", "idvelmora", "puesto", "correo",   "telmovil",
                        "telfijo", "pais",   "estado",    "ciudad", "direccion"};
    // Sorted to match the order of QJsonObject::keys(); the comparison then fails on a missing key
    // as well as on an extra one.
    keys.sort();
    QCOMPARE(object.keys(), keys);
    for (const QString& key : keys) {
        QVERIFY2(object.value(key).isString(), qPrintable(key));
        QVERIFY2(!object.value(key).toString().isEmpty(), qPrintable(key));
    }
    QCOMPARE(object.value("idvelmora").toString(), idvelmora);
    // Long enough to wrap on the profile screen.
    QVERIFY2(object.value("direccion").toString().size() >= 80,
             qPrintable(object.value("direccion").toString()));
    // The address has to be complete, with the port picked at start, because it is fetched from
    // the reply just below.
    QCOMPARE(object.value("imagen").toString(),
             expand(QStringLiteral("{base}/imagenes/foto-perfil.png")));
    const HttpReply photo = get(QUrl(object.value("imagen").toString()));
    QVERIFY(!QImage::fromData(photo.body).isNull());
}

void TestServerHttp::registrosColoursAndDifferences()
{
    // The seeded days of the first worker (schedule 09:00 to 18:00).
    const auto days = service_.query(
        QStringLiteral("SELECT r.fecha, COUNT(*) AS n, GROUP_CONCAT(r.id) AS ids FROM records r "
                       "JOIN workers w ON w.id = r.worker_id "
                       "WHERE w.nombre = ? AND r.body_kind = 'demo' GROUP BY r.fecha "
                       "ORDER BY r.fecha"),
        {service_.demo("worker.name")});
    // Today has one record and the other three days two each, which makes the seven entries of the
    // table below. The query keeps to seeded rows, so uploads by earlier tests do not add to it.
    QCOMPARE(days.size(), 4); // today and the three weekdays before it
    QCOMPARE(days.last().value("fecha").toString(), QDate::currentDate().toString(Qt::ISODate));

    struct Expected {
        QString difference;
        QString colour;
        QString branch;
    };
    // Kind and time together identify a record. The difference is the actual time minus the
    // scheduled one: 08:57 against 09:00 is -00:03. The same sign means opposite things: a minus
    // is green on arrival but red on departure, where 17:40 against 18:00 gives -00:20.
    const QHash<QString, Expected> expected = {
        {"Entrada 08:57:00", {"-00:03", kGreen, "Sucursal Centro"}},              // today
        {"Entrada 08:55:00", {"-00:05", kGreen, "Sucursal Centro"}},              // early arrival
        {"Salida 18:02:00", {"+00:02", kGreen, "Sucursal Centro"}},               // stayed later
        {"Entrada 09:12:00", {"+00:12", kRed, QStringLiteral("Sucursal Peñón")}}, // late
        {"Salida 17:40:00", {"-00:20", kRed, QStringLiteral("Sucursal Peñón")}},  // left early
        {"Entrada 09:00:00", {"+00:00", kGreen, "Sucursal Centro"}},
        {"Salida 18:00:00", {"+00:00", kGreen, "Sucursal Centro"}},
    };
    QStringList keys = {"id",   "nombre", "fecha",      "colre",    "registro",
                        "hora", "coldif", "diferencia", "sucursal", "direccion"};
    keys.sort();
    int seen = 0;
    for (const QVariantMap& day : days) {
        const QString fecha = day.value("fecha").toString();
        const HttpReply reply = post(QStringLiteral("registros.php"),
                                     {{"usuario", service_.demo("company.usuario")},
                                      {"fecha", fecha},
                                      {"passtrabus", service_.demo("worker.password")}});
        QCOMPARE(reply.status, 200);
        QCOMPARE(reply.contentType, QByteArray("application/json; charset=utf-8"));
        const QJsonDocument document = QJsonDocument::fromJson(reply.body);
        QVERIFY(document.isArray());
        const QJsonArray list = document.array();
        // Today's list also holds what other tests uploaded: only the seeded records count.
        const QStringList seeded = day.value("ids").toString().split(u',');
        QVERIFY(list.size() >= day.value("n").toInt());
        QString previous;
        int seenThisDay = 0;
        for (const QJsonValue& value : list) {
            const QJsonObject record = value.toObject();
            // The ids arrive from SQL as one text such as "3,4" and from JSON as strings, so they
            // are compared as strings; records from other tests are passed over.
            if (!seeded.contains(record.value("id").toString()))
                continue;
            ++seenThisDay;
            QCOMPARE(record.keys(), keys);
            for (const QString& key : keys)
                QVERIFY2(record.value(key).isString(), qPrintable(key));
            QCOMPARE(record.value("nombre").toString(), service_.demo("worker.name"));
            // The request takes the date as yyyy-MM-dd and the reply gives it as dd/MM/yyyy, so
            // the two forms are converted before they are compared.
            QCOMPARE(record.value("fecha").toString(),
                     QDate::fromString(fecha, Qt::ISODate).toString(QStringLiteral("dd/MM/yyyy")));
            const QString hora = record.value("hora").toString();
            // Times are written with two digits throughout, so comparing them as text orders them
            // by time. `previous` starts empty, which sorts before any time, and is reset for each
            // day.
            QVERIFY2(previous < hora, "records in time order");
            previous = hora;
            const QString key = record.value("registro").toString() + u' ' + hora;
            QVERIFY2(expected.contains(key), qPrintable(key));
            const Expected& e = expected[key];
            QCOMPARE(record.value("diferencia").toString(), e.difference);
            QCOMPARE(record.value("colre").toString(), e.colour);
            QCOMPARE(record.value("coldif").toString(), e.colour);
            QCOMPARE(record.value("sucursal").toString(), e.branch);
            QVERIFY(!record.value("direccion").toString().isEmpty());
            ++seen;
        }
        // Without this count a seeded record missing from the reply would go unnoticed, since the
        // loop looks only at what is there.
        QCOMPARE(seenThisDay, day.value("n").toInt());
    }
    QCOMPARE(seen, expected.size());
}

void TestServerHttp::registrosOfToday()
{
    // A departure of the company without branches, now.
    const HttpReply upload =
        post(QStringLiteral("subir_media.php"), {{"value1", service_.demo("solo.usuario")},
                                                 {"value2", ""},
                                                 {"value3", ""},
                                                 {"value4", "2"},
                                                 {"value5", ""},
                                                 {"value6", service_.demo("soloworker.password")},
                                                 {"value7", ""},
                                                 {"value8", "1"}});
    QCOMPARE(upload.text(), QStringLiteral("1"));
    const auto stored = service_.query(
        QStringLiteral("SELECT r.fecha, r.hora, w.salida FROM records r "
                       "JOIN workers w ON w.id = r.worker_id ORDER BY r.id DESC LIMIT 1"));
    QCOMPARE(stored.size(), 1);

    const HttpReply reply = post(QStringLiteral("registros.php"),
                                 {{"usuario", service_.demo("solo.usuario")},
                                  {"fecha", stored[0].value("fecha").toString()},
                                  {"passtrabus", service_.demo("soloworker.password")}});
    const QJsonArray list = QJsonDocument::fromJson(reply.body).array();
    QVERIFY(!list.isEmpty());
    QJsonObject last;
    // The uploaded record is found by its stored time, because the day's list also holds seeded
    // records and may hold earlier uploads. If none matches, `last` stays empty and the next check
    // fails.
    for (const QJsonValue& value : list) {
        if (value.toObject().value("hora").toString() == stored[0].value("hora").toString())
            last = value.toObject();
    }
    QCOMPARE(last.value("registro").toString(), QStringLiteral("Salida"));
    QCOMPARE(last.value("sucursal").toString(), QStringLiteral("Sin sucursal"));
    const QTime scheduled = QTime::fromString(stored[0].value("salida").toString(), "HH:mm");
    const QTime at = QTime::fromString(stored[0].value("hora").toString(), "HH:mm:ss");
    // Whole minutes, cut towards zero. Leaving at 16:25:10 on an 18:00 schedule is -5690 seconds,
    // so -94 minutes: "-01:34" in red. Leaving at 17:59:30 is -30 seconds, so 0 minutes: "+00:00"
    // in green.
    const int minutes = scheduled.secsTo(at) / 60;
    const QString sign = minutes < 0 ? "-" : "+";
    // The sign is written apart and the parts come from the absolute value; formatting -94
    // directly would put a minus into both the hours and the minutes.
    QCOMPARE(last.value("diferencia").toString(),
             sign + QStringLiteral("%1:%2")
                        .arg(std::abs(minutes) / 60, 2, 10, QLatin1Char('0'))
                        .arg(std::abs(minutes) % 60, 2, 10, QLatin1Char('0')));
    QCOMPARE(last.value("coldif").toString(), minutes < 0 ? kRed : kGreen);
}

void TestServerHttp::seededHistory_data()
{
    QTest::addColumn<QString>("company");
    QTest::addColumn<QString>("worker");
    QTest::newRow("first worker") << "company"
                                  << "worker";
    QTest::newRow("second worker") << "company"
                                   << "worker2";
    QTest::newRow("worker of the company without branches") << "solo"
                                                            << "soloworker";
}

// Every demo worker has records on several days, today among them (the day of the seeding).
void TestServerHttp::seededHistory()
{
    QFETCH(QString, company);
    QFETCH(QString, worker);
    const auto days = service_.query(
        QStringLiteral("SELECT DISTINCT r.fecha FROM records r JOIN workers w ON w.id = "
                       "r.worker_id WHERE w.nombre = ? AND r.body_kind = 'demo' ORDER BY r.fecha"),
        {service_.demo(worker + ".name")});
    QVERIFY(days.size() >= 3);
    const QString today = QDate::currentDate().toString(Qt::ISODate);
    QCOMPARE(days.last().value("fecha").toString(), today);

    // Each day found in the database is asked for through the service, so the stored history and
    // the history a worker can see are shown to agree.
    for (const QVariantMap& day : days) {
        const HttpReply reply = post(QStringLiteral("registros.php"),
                                     {{"usuario", service_.demo(company + ".usuario")},
                                      {"fecha", day.value("fecha").toString()},
                                      {"passtrabus", service_.demo(worker + ".password")}});
        const QJsonArray list = QJsonDocument::fromJson(reply.body).array();
        QVERIFY2(!list.isEmpty(), qPrintable(reply.text()));
        // Records come in time order, so the day must open with an arrival.
        QCOMPARE(list.first().toObject().value("registro").toString(), QStringLiteral("Entrada"));
        QCOMPARE(list.first().toObject().value("nombre").toString(),
                 service_.demo(worker + ".name"));
    }
}

// ---------------------------------------------------------------------------------------------

void TestServerHttp::failedStartSeedsNothing_data()
{
    QTest::addColumn<QString>("why");
    QTest::newRow("port in use") << "port";
    QTest::newRow("unknown option") << "option";
}

// A start that fails (a port already taken, an unknown option) leaves the data folder unseeded: the
// next start that succeeds seeds it and prints the demo sign-in.
void TestServerHttp::failedStartSeedsNothing()
{
    QFETCH(QString, why);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Holds a port for the whole test, which makes the "port in use" case certain instead of
    // depending on what else runs on the machine.
    QTcpServer taken;
    QVERIFY(taken.listen(QHostAddress::LocalHost));
    {
        ServiceProcess failing(dir.path());
        const QStringList args = why == QLatin1String("port")
                                     ? QStringList{"--port", QString::number(taken.serverPort())}
                                     : QStringList{"--no-such-option"};
        QVERIFY(!failing.start(args));
        // The demo lines are printed by the start that seeds. One of them here would mean
        // credentials handed out by a service that never came up.
        QVERIFY(failing.startupLines().filter(QStringLiteral("DEMO ")).isEmpty());
    }
    // Same folder, now with the port free to choose. Finding demo values proves that this start
    // did the seeding: on a folder already seeded they would not be printed again.
    ServiceProcess service(dir.path());
    QVERIFY(service.start());
    QVERIFY(!service.demo(QStringLiteral("company.admin")).isEmpty());
    QVERIFY(!service.demo(QStringLiteral("company.id")).isEmpty());
}

void TestServerHttp::onlyLoopback_data()
{
    QTest::addColumn<QString>("address");
    QTest::newRow("every IPv4 address") << "0.0.0.0";
    QTest::newRow("every IPv6 address") << "::";
    // Taken from a block reserved for documentation, so it should not belong to the machine
    // running the test.
    QTest::newRow("a network card's") << "192.0.2.10";
}

// The service is a stand-in for one machine: an address another machine could reach is refused
// with a message, before anything is opened.
void TestServerHttp::onlyLoopback()
{
    QFETCH(QString, address);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Started directly and not through ServiceProcess, because the exit code and both output
    // streams are what is being checked.
    QProcess process;
    process.start(QStringLiteral(VT_SERVICE_EXECUTABLE),
                  {"--data", dir.path(), "--seed-demo", "--port", "0", "--listen", address});
    // A service that accepted the address would go on running, so the failure would show here as a
    // time-out.
    QVERIFY(process.waitForFinished(30000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 1);
    const QString error = QString::fromUtf8(process.readAllStandardError());
    QVERIFY2(error.contains(QStringLiteral("is not a loopback address")), qPrintable(error));
    QVERIFY(process.readAllStandardOutput().isEmpty()); // no demo sign-in, no LISTENING line
}

void TestServerHttp::latin1Switch()
{
    // The switch is an option given at start, so it needs a service of its own; `service_` stays
    // on UTF-8 and is used for the comparison at the end.
    vt::testing::LocalService latin1;
    QVERIFY(latin1.start({QStringLiteral("--latin1")}));
    const QByteArray signIn =
        formEncode({{"pass", latin1.demo("company.admin")}, {"idemp", latin1.demo("company.id")}});

    HttpReply reply =
        rawExchange(latin1.baseUrl(), rawPost("/velmorateam/php/ingresar.php",
                                              "application/x-www-form-urlencoded", signIn));
    QCOMPARE(reply.status, 200);
    QCOMPARE(reply.contentType, QByteArray("text/plain"));
    // In Latin-1 each accented letter is one byte, f1 and f3; in UTF-8 they would be the pairs c3
    // b1 and c3 b3. The next check rules out the first pair.
    QVERIFY(reply.body.contains("Sucursal Pe\xf1\xf3n**2**"));
    QVERIFY(!reply.body.contains("Pe\xc3\xb1"));

    reply = rawExchange(latin1.baseUrl(),
                        rawPost("/velmorateam/php/datos_perfil.php",
                                "application/x-www-form-urlencoded",
                                formEncode({{"usuario", latin1.demo("company.usuario")}})));
    QCOMPARE(reply.contentType, QByteArray("application/json"));
    // QJsonDocument reads UTF-8 only. The Latin-1 bytes are therefore turned into a QString and
    // back into UTF-8 before parsing; given directly, the accented letters would make the text
    // invalid.
    const QJsonObject profile =
        QJsonDocument::fromJson(QString::fromLatin1(reply.body).toUtf8()).object();
    QCOMPARE(profile.value("pais").toString(), QStringLiteral("México"));
    QVERIFY(reply.body.contains("M\xe9xico"));

    reply = rawExchange(
        latin1.baseUrl(),
        rawPost("/velmorateam/php/salir.php", "application/x-www-form-urlencoded",
                formEncode({{"usuario", latin1.demo("company.usuario")}, {"pass", "x"}})));
    // The literal is split after \xf1 because a hexadecimal escape takes in as many digits as
    // follow, and the next letter, "a", is one.
    QCOMPARE(reply.body, QByteArray("Contrase\xf1"
                                    "a de administrador incorrecta"));

    // The default service declares UTF-8 and sends it.
    reply =
        rawExchange(service_.baseUrl(),
                    rawPost("/velmorateam/php/ingresar.php", "application/x-www-form-urlencoded",
                            formEncode({{"pass", service_.demo("company.admin")},
                                        {"idemp", service_.demo("company.id")}})));
    QCOMPARE(reply.contentType, QByteArray("text/plain; charset=utf-8"));
    QVERIFY(reply.body.contains("Sucursal Pe\xc3\xb1\xc3\xb3n**2**"));
}

void TestServerHttp::passwordsNeverPrinted()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    ServiceProcess service(dir.path());
    QVERIFY(service.start());

    QStringList secrets;
    static const QRegularExpression summaryPassword(QStringLiteral("contraseña (\\d{6})"));
    // Passwords are gathered from two kinds of line: "DEMO key value", where the third word is the
    // secret when the key ends in .password or .admin, and the readable summary, where six digits
    // follow the word for password.
    for (const QString& line : service.startupLines()) {
        const QStringList words = line.split(QLatin1Char(' '));
        if (words.size() >= 3 && words[0] == QLatin1String("DEMO") &&
            (words[1].endsWith(QLatin1String(".password")) ||
             words[1].endsWith(QLatin1String(".admin"))))
            secrets << words[2];
        const auto match = summaryPassword.match(line);
        if (match.hasMatch())
            secrets << match.captured(1);
    }
    // A password may appear in both kinds of line; the count below is of different secrets.
    secrets.removeDuplicates();
    QCOMPARE(secrets.size(), 8); // two administrators, six workers
    const QString wrong = QStringLiteral("Clave-Secreta-917");

    // Not const because `send` holds it by reference: giving it a new value after the second start
    // points the same lambda at the new service.
    QUrl base = service.baseUrl();
    const auto demo = [&service](const char* key) { return service.demo(QLatin1String(key)); };
    const auto send = [&](const QString& script, const Fields& fields) {
        QNetworkRequest request(base.resolved(QUrl("/velmorateam/php/" + script)));
        request.setHeader(QNetworkRequest::ContentTypeHeader,
                          QByteArrayLiteral("application/x-www-form-urlencoded"));
        return finish(nam_.post(request, formEncode(fields))).text();
    };
    QVERIFY(send("ingresar.php", {{"pass", demo("company.admin")}, {"idemp", "1001"}})
                .startsWith(QLatin1String("1##")));
    send("ingresar.php", {{"pass", wrong}, {"idemp", "1001"}});
    QVERIFY(send("confirmar_trabajador.php", {{"trabajador", demo("worker.password")},
                                              {"empresa", demo("company.usuario")},
                                              {"sucursal", ""},
                                              {"configuracion", "1"}})
                .startsWith(QLatin1String("1##")));
    QCOMPARE(send("subir_media.php", {{"value1", demo("company.usuario")},
                                      {"value2", ""},
                                      {"value3", ""},
                                      {"value4", "1"},
                                      {"value5", ""},
                                      {"value6", demo("worker.password")},
                                      {"value7", ""},
                                      {"value8", "4"}}),
             QStringLiteral("1"));
    // An incomplete request on purpose, with a wrong password in it: what is refused must stay out
    // of the log just like what is accepted.
    send("subir_media.php", {{"value1", demo("company.usuario")}, {"value6", wrong}});
    send("avisero.php",
         {{"usuario", demo("company.usuario")}, {"passtra", demo("worker.password")}, {"es", "1"}});
    send("registros.php", {{"usuario", demo("company.usuario")},
                           {"fecha", "2024-01-01"},
                           {"passtrabus", demo("worker2.password")}});
    QCOMPARE(send("salir.php", {{"usuario", demo("solo.usuario")}, {"pass", demo("solo.admin")}}),
             QStringLiteral("1"));

    const QString after = service.finish();
    // Shows that the log does record requests, with the names of the fields; without this an empty
    // log would pass the search for secrets.
    QVERIFY2(after.contains(QStringLiteral("/velmorateam/php/ingresar.php [pass, idemp]")),
             qPrintable(after));
    for (const QString& secret : secrets + QStringList{wrong})
        QVERIFY2(!after.contains(secret), qPrintable(secret));

    // Stored as PBKDF2 only.
    const QString dbPath = QDir(dir.path()).filePath(QStringLiteral("velmora.sqlite"));
    // The file is searched as raw bytes, not through SQL, so a password left in any table, index
    // or freed page of it would be found. The service has ended by then.
    QFile dbFile(dbPath);
    QVERIFY(dbFile.open(QIODevice::ReadOnly));
    const QByteArray bytes = dbFile.readAll();
    for (const QString& secret : secrets + QStringList{wrong})
        QVERIFY2(!bytes.contains(secret.toUtf8()), qPrintable(secret));

    // A second start on the same data neither seeds nor prints credentials again, and the
    // accounts still work.
    ServiceProcess again(dir.path());
    QVERIFY(again.start());
    // A single line, the LISTENING one, leaves no room for demo values or a summary.
    QCOMPARE(again.startupLines().size(), 1);
    QVERIFY(again.startupLines().first().startsWith(QLatin1String("LISTENING ")));
    base = again.baseUrl();
    // The password comes from the first start, since the second printed none, and it has to work
    // against the stored data.
    QVERIFY(send("ingresar.php", {{"pass", demo("company.admin")}, {"idemp", "1001"}})
                .startsWith(QLatin1String("1##")));
}

void TestServerHttp::requestLog_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QString>("secret"); // must not reach the log
    QTest::addColumn<QString>("line");   // the request's log line; "" when not checked

    const QString signIn = QStringLiteral("/velmorateam/php/ingresar.php");
    // The body has no "&" or "=", and the expected line counts it as a single other name. The
    // count is logged, the text is not, as it may hold a password.
    QTest::newRow("json body with a password")
        << rawPost(signIn, "application/json", R"({"pass":"Clave-JSON-4821","idemp":"1001"})")
        << "Clave-JSON-4821"
        << "POST /velmorateam/php/ingresar.php [+1 other] -> 400";
    QTest::newRow("unexpected field")
        << rawPost(signIn, "application/x-www-form-urlencoded",
                   "pass=x&idemp=1001&Clave-Campo-7781=1")
        << "Clave-Campo-7781"
        << "POST /velmorateam/php/ingresar.php [pass, idemp, +1 other] -> 200";
    // Decoded, the name holds a line feed followed by text shaped like a log line. Written out as
    // it is, it would add a forged request to the log.
    QTest::newRow("line break in a field name")
        << rawPost(signIn, "application/x-www-form-urlencoded",
                   "pass=x&idemp=1001&x%0AGET%20/forged%20-%3E%20200=1")
        << "forged"
        << "POST /velmorateam/php/ingresar.php [pass, idemp, +1 other] -> 200";
    // The path is logged in its encoded form: %0A stays three characters, so the line is not
    // broken and the request can still be recognised.
    QTest::newRow("line break in the path")
        << rawPost("/velmorateam/php/ingresar.php%0AGET%20/forged", "", "") << ""
        << "POST /velmorateam/php/ingresar.php%0AGET%20/forged -> 404";
    QTest::newRow("terminal escape in the path")
        << rawPost("/velmorateam/php/%1B%5B2Jingresar.php", "", "") << ""
        << "POST /velmorateam/php/%1B%5B2Jingresar.php -> 404";
    // The secret is only 100 of the letters, so a log that printed a shortened piece of the name
    // would be caught as well. The line itself is not checked.
    QTest::newRow("10 MB field name")
        << rawPost(signIn, "application/x-www-form-urlencoded",
                   "pass=x&idemp=1001&" + QByteArray(10'000'000, 'n') + "=1")
        << QString(100, QLatin1Char('n')) << "";
}

// One line per request, at most 300 characters, without values, unexpected names or control
// characters.
void TestServerHttp::requestLog()
{
    QFETCH(QByteArray, request);
    QFETCH(QString, secret);
    QFETCH(QString, line);
    // A new service for each row, because reading the log ends the process and because the log
    // should hold nothing of other rows.
    ServiceProcess service;
    QVERIFY(service.start());
    // Any HTTP status will do; having the reply in hand means the request was dealt with before
    // the service is ended.
    QVERIFY(rawExchange(service.baseUrl(), request).status > 0);
    const QString log = service.finish();

    // Compares whole lines, not parts of them, so extra text before or after the expected line is
    // a failure too.
    if (!line.isEmpty())
        QVERIFY2(logLines(log).contains(line), qPrintable(log));
    if (!secret.isEmpty())
        QVERIFY2(!log.contains(secret), qPrintable(log.left(2000)));
    // Applies to the whole log and not just to the request's own line, so a second line caused by
    // a line break in the input is checked as well. The last test refuses characters below 0x20
    // and 0x7f, the escape character among them.
    for (const QString& logLine : logLines(log)) {
        QVERIFY2(logLine.size() <= 300, qPrintable(logLine.left(300)));
        QVERIFY2(!logLine.startsWith(QLatin1String("GET /forged")), qPrintable(log));
        for (const QChar c : logLine)
            QVERIFY2(c.unicode() >= 0x20 && c.unicode() != 0x7f, qPrintable(logLine));
    }
}

// Runs without a window system: QImage needs none, and the application object this macro creates
// supplies the event loop that network replies and signal spies wait on. The generated moc file is
// included after it because the class is declared in a source file.
QTEST_GUILESS_MAIN(TestServerHttp)
#include "tst_server_http.moc"
