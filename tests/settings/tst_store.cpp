// The per-user store: every key round-trips, missing differs from empty, removal touches one key,
// values survive the process, and a write replaces the file whole.
//
// The executable doubles as the helper process of the tests across processes:
//   tst_store --write KEY VALUE   writes one value and exits
//   tst_store --read KEY          prints the value ("<missing>" when there is none)
//   tst_store --churn BYTES       writes ever new values of BYTES characters to "usuario",
//                                 printing the number of each completed write, until killed
#include "platform/os.h"
#include "settings/store.h"
#include "support/harness.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QtTest>

#include <cstdio>

#ifdef Q_OS_LINUX
#include <sys/stat.h>
#endif

using vt::SettingsStore;
namespace keys = vt::keys;

namespace {

const QStringList allKeys{keys::usuario,      keys::idempresa, keys::cfondo,   keys::cboton,
                          keys::ctxtboton,    keys::ciconos,   keys::imglogin, keys::imglogo,
                          keys::tipoChecador, keys::sucursal,  keys::nsucursal};

// How long a helper process may take. Generous: a writer killed between creating the store's lock
// file and writing its process id into it leaves an empty lock file, which Qt takes for stale
// only after 30 s, so the next writer may wait that long before its first write.
constexpr int kHelperMs = 120000;

// The value written by the n-th step of a churn of `size` characters.
QString churnValue(qint64 n, int size)
{
    const QString head = QString::number(n) + u':';
    return head + QString(size - head.size(), QChar(char16_t(u'a' + n % 26)));
}

int helperMain(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    SettingsStore store(vt::testing::openTestSettings());
    if (args.value(1) == u"--write")
        return store.write(args.value(2), args.value(3)) ? 0 : 1;
    if (args.value(1) == u"--read") {
        const auto value = store.read(args.value(2));
        std::fputs(value ? value->toUtf8().constData() : "<missing>", stdout);
        return 0;
    }
    const int size = args.value(2).toInt();
    for (qint64 n = 1;; ++n) {
        if (!store.write(keys::usuario, churnValue(n, size)))
            return 1;
        std::printf("%lld\n", static_cast<long long>(n));
        std::fflush(stdout);
    }
}

#ifdef Q_OS_LINUX
quint64 inodeOf(const QString& path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? quint64(info.st_ino) : 0;
}
#endif

} // namespace

class TestStore : public QObject {
    Q_OBJECT

private slots:
    void init();

    void everyKeyRoundTrips_data();
    void everyKeyRoundTrips();
    void missingIsNotEmpty();
    void removeTouchesOnlyThatKey();
    void acrossProcesses_data();
    void acrossProcesses();
    void writeReplacesFileWhole();
    void killedWriterLeavesCompleteStore();
    void testsHaveAStoreOfTheirOwn();

private:
    QString runHelper(const QStringList& args);
};

QString TestStore::runHelper(const QStringList& args)
{
    QProcess helper;
    helper.start(QCoreApplication::applicationFilePath(), args);
    if (!helper.waitForFinished(kHelperMs) || helper.exitCode() != 0)
        return QStringLiteral("<failed>");
    return QString::fromUtf8(helper.readAllStandardOutput());
}

void TestStore::init()
{
    vt::testing::clearStoredSettings();
}

void TestStore::everyKeyRoundTrips_data()
{
    QTest::addColumn<QString>("value");
    QTest::newRow("plain") << "AB1234";
    QTest::newRow("empty") << "";
    QTest::newRow("accents") << "Sucursal Peñón, Ñandú";
    QTest::newRow("colour with #") << "#033F75";
    QTest::newRow("address") << "http://example.org/imagenes/logo.png?a=1&b=2";
    QTest::newRow("separators") << "a=b;c,d [e] \"f\" \\g #h";
    QTest::newRow("spaces and lines") << "  dos  espacios\nsegunda línea\t";
    QTest::newRow("looks like a number") << "0012";
    QTest::newRow("looks like a list") << "1,2,3";
    QTest::newRow("long") << QString(5000, u'x');
}

void TestStore::everyKeyRoundTrips()
{
    QFETCH(QString, value);
    {
        SettingsStore store(vt::testing::openTestSettings());
        for (const QString& key : allKeys) {
            QVERIFY(store.write(key, key + value));
            QCOMPARE(store.read(key), std::optional<QString>(key + value)); // at once
        }
    }
    SettingsStore fresh(vt::testing::openTestSettings());
    for (const QString& key : allKeys) {
        QCOMPARE(fresh.read(key), std::optional<QString>(key + value));
        QCOMPARE(fresh.text(key), key + value);
    }
}

void TestStore::missingIsNotEmpty()
{
    SettingsStore store(vt::testing::openTestSettings());
    QCOMPARE(store.read(keys::usuario), std::nullopt);
    QCOMPARE(store.text(keys::usuario), QString());
    QVERIFY(store.write(keys::usuario, QString()));
    QCOMPARE(store.read(keys::usuario), std::optional<QString>(QString()));
    QVERIFY(store.read(keys::usuario)->isEmpty());
    SettingsStore fresh(vt::testing::openTestSettings());
    QCOMPARE(fresh.read(keys::usuario), std::optional<QString>(QString()));
    QCOMPARE(fresh.read(keys::sucursal), std::nullopt);
}

void TestStore::removeTouchesOnlyThatKey()
{
    SettingsStore store(vt::testing::openTestSettings());
    for (const QString& key : allKeys)
        QVERIFY(store.write(key, key + "!"));
    QVERIFY(store.remove(keys::usuario));
    QCOMPARE(store.read(keys::usuario), std::nullopt);
    QVERIFY(store.remove(keys::usuario)); // removing a missing key is harmless

    SettingsStore fresh(vt::testing::openTestSettings());
    for (const QString& key : allKeys) {
        QCOMPARE(fresh.read(key),
                 key == keys::usuario ? std::nullopt : std::optional<QString>(key + "!"));
    }
}

void TestStore::acrossProcesses_data()
{
    QTest::addColumn<bool>("childWrites");
    QTest::newRow("written here, read by another process") << false;
    QTest::newRow("written by another process, read here") << true;
}

void TestStore::acrossProcesses()
{
    QFETCH(bool, childWrites);
    const QString value = QStringLiteral("Cliente Señor #%1").arg(childWrites);
    if (childWrites) {
        QCOMPARE(runHelper({"--write", keys::nsucursal, value}), QString());
        QCOMPARE(runHelper({"--write", keys::usuario, ""}), QString());
        SettingsStore store(vt::testing::openTestSettings());
        QCOMPARE(store.read(keys::nsucursal), std::optional<QString>(value));
        QCOMPARE(store.read(keys::usuario), std::optional<QString>(QString()));
        QCOMPARE(store.read(keys::sucursal), std::nullopt);
    } else {
        {
            SettingsStore store(vt::testing::openTestSettings());
            QVERIFY(store.write(keys::nsucursal, value));
            QVERIFY(store.write(keys::usuario, "u1"));
            QVERIFY(store.remove(keys::usuario));
        }
        QCOMPARE(runHelper({"--read", keys::nsucursal}), value);
        QCOMPARE(runHelper({"--read", keys::usuario}), QStringLiteral("<missing>"));
    }
}

void TestStore::writeReplacesFileWhole()
{
#ifndef Q_OS_LINUX
    QSKIP("Checks the file replacement of the Linux store");
#else
    SettingsStore store(vt::testing::openTestSettings());
    QVERIFY(store.write(keys::idempresa, "empresa"));
    const QString file = store.fileName();
    const QDir folder = QFileInfo(file).dir();
    quint64 inode = inodeOf(file);
    QVERIFY(inode != 0);
    for (int i = 0; i < 6; ++i) {
        const QString value = QStringLiteral("valor-%1").arg(i);
        if (i % 3 == 2)
            QVERIFY(store.remove(keys::usuario));
        else
            QVERIFY(store.write(keys::usuario, value));
        // A new file took the old one's place, already holding the change...
        const quint64 now = inodeOf(file);
        QVERIFY2(now != inode, "the store file was rewritten in place");
        inode = now;
        QFile raw(file);
        QVERIFY(raw.open(QIODevice::ReadOnly));
        const QByteArray text = raw.readAll();
        QCOMPARE(text.contains("usuario=" + value.toUtf8()), i % 3 != 2);
        QVERIFY(text.contains("idempresa=empresa"));
        // ...and nothing else is left beside it.
        QCOMPARE(folder.entryList(QDir::Files | QDir::Hidden),
                 QStringList{QFileInfo(file).fileName()});
    }
#endif
}

void TestStore::killedWriterLeavesCompleteStore()
{
#ifndef Q_OS_UNIX
    QSKIP("Kills the writer with a signal");
#else
    constexpr int size = 400000;
    SettingsStore store(vt::testing::openTestSettings());
    const QString file = store.fileName();
    QVERIFY(store.write(keys::idempresa, "empresa"));
    for (int round = 0; round < 6; ++round) {
        QProcess writer;
        writer.start(QCoreApplication::applicationFilePath(), {"--churn", QString::number(size)});
        // Let it complete a few writes, then kill it in the middle of the next ones.
        qint64 done = 0;
        while (done < 2 + round) {
            QVERIFY(writer.waitForReadyRead(kHelperMs));
            while (writer.canReadLine())
                done = writer.readLine().trimmed().toLongLong();
        }
        writer.kill();
        QVERIFY(writer.waitForFinished(kHelperMs));
        done = qMax(done, writer.readAllStandardOutput().trimmed().split('\n').last().toLongLong());

        // The file parses and holds a complete value: the last reported or the one after it.
        QSettings check(file, QSettings::IniFormat);
        QCOMPARE(check.status(), QSettings::NoError);
        QCOMPARE(check.value(keys::idempresa).toString(), QStringLiteral("empresa"));
        const QString value = check.value(keys::usuario).toString();
        const qint64 n = value.section(u':', 0, 0).toLongLong();
        QVERIFY2(n == done || n == done + 1,
                 qPrintable(QStringLiteral("%1 vs %2").arg(n).arg(done)));
        QCOMPARE(value, churnValue(n, size));
    }
#endif
}

int main(int argc, char** argv)
{
    if (argc > 1 && argv[1][0] == '-' && argv[1][1] == '-' &&
        (!strcmp(argv[1], "--write") || !strcmp(argv[1], "--read") || !strcmp(argv[1], "--churn")))
        return helperMain(argc, argv);
    QCoreApplication app(argc, argv);
    TestStore test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

// The tests' store is an INI file in the test's own temporary folder (the terminal a test builds
// is given that store): a test run on a branch PC leaves the terminal's own store alone.
void TestStore::testsHaveAStoreOfTheirOwn()
{
    const std::unique_ptr<QSettings> settings = vt::testing::openTestSettings();
    QCOMPARE(settings->format(), QSettings::IniFormat);
    QVERIFY(settings->fileName().startsWith(QDir::tempPath() + QLatin1Char('/')));
    QVERIFY(settings->fileName() != vt::settingsStoreLocation(vt::runningOs()));
    SettingsStore store(vt::testing::openTestSettings());
    QVERIFY(store.write(vt::keys::usuario, QStringLiteral("prueba")));
    QVERIFY(QFileInfo::exists(settings->fileName()));
    settings->sync();
    QCOMPARE(settings->value(vt::keys::usuario).toString(), QStringLiteral("prueba"));
}

#include "tst_store.moc"
