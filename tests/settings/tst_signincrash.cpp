// The sign-in's writes under a crash. A child process runs the sign-in write sequence
// (guardar_preferencias, then guardar_prefs_sucursales_configuracion) over a store that holds an
// earlier sign-in, and kills itself with SIGKILL when it reaches a chosen file-system call inside
// that sequence, just before or just after the call. Every kill point leaves a store that reads
// back, for each key, the value from before or the new one, never a damaged file; since every
// write is persisted before the next, the new values are a prefix of the write order.
//
// The kill points are the calls that change the file system, seen from inside the process:
// write, fdatasync, linkat, rename and unlink, interposed below while the sequence runs.
//
// The executable doubles as the child:
//   tst_signincrash --sign-in-writes count         runs the sequence and prints its calls,
//                                                  one name a line
//   tst_signincrash --sign-in-writes N before|after runs it and dies at call N (1-based)
#include "settings/store.h"
#include "setup/branchsettings.h"
#include "setup/home.h"
#include "support/harness.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QtTest>

#include <cstdio>
#include <cstring>

#ifdef Q_OS_LINUX
#include <csignal>
#include <dlfcn.h>
#include <unistd.h>
#endif

using vt::SettingsStore;
namespace keys = vt::keys;

namespace {

// The keys in the order the sign-in writes them.
const QStringList writeOrder{keys::idempresa,    keys::usuario,  keys::cfondo,   keys::cboton,
                             keys::ctxtboton,    keys::ciconos,  keys::imglogin, keys::imglogo,
                             keys::tipoChecador, keys::sucursal, keys::nsucursal};

// The sign-in before and the one the child writes; every key changes.
const QMap<QString, QString> before{
    {keys::idempresa, "1001"}, {keys::usuario, "comercialaurora"},   {keys::cfondo, "#033f75"},
    {keys::cboton, "ffcc00"},  {keys::ctxtboton, "000000"},          {keys::ciconos, "ffffff"},
    {keys::imglogin, ""},      {keys::imglogo, "imagenes/logo.png"}, {keys::tipoChecador, "1"},
    {keys::sucursal, "S101"},  {keys::nsucursal, "Sucursal Centro"}};
const QMap<QString, QString> after{
    {keys::idempresa, "2002"},
    {keys::usuario, "tallersolano"},
    {keys::cfondo, "#5b2c6f"},
    {keys::cboton, "#00A000"},
    {keys::ctxtboton, "fafafa"},
    {keys::ciconos, "101010"},
    {keys::imglogin, "http://127.0.0.1:8787/imagenes/login 2002.png?a=1&b=2"},
    {keys::imglogo, "imagenes/logo-2002.png"},
    {keys::tipoChecador, "3"},
    {keys::sucursal, "S103"},
    {keys::nsucursal, "Sucursal Peñón; \"Norte\" = [3]"}};

#ifdef Q_OS_LINUX

// ---- The child's side: interposed file-system calls ----------------------------------------

bool armed = false;
int calls = 0;
int dieAt = 0;
bool dieAfter = false;
QList<const char*> seen;

[[noreturn]] void die(const char* name, bool afterCall)
{
    armed = false;
    std::printf("died at %d (%s, %s)\n", calls, name, afterCall ? "after" : "before");
    std::fflush(stdout);
    ::kill(::getpid(), SIGKILL);
    for (;;)
        ::pause();
}

// Counts a call about to be made; dies here when this is the chosen point. Returns the call's
// number, 0 when not counting.
int enter(const char* name)
{
    if (!armed)
        return 0;
    ++calls;
    seen << name;
    if (calls == dieAt && !dieAfter)
        die(name, false);
    return calls;
}

void leave(int call, const char* name)
{
    if (call != 0 && call == dieAt && dieAfter)
        die(name, true);
}

template <class F> F next(const char* name)
{
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

#endif

} // namespace

#ifdef Q_OS_LINUX
// The definitions below take the place of the C library's for every library in this process
// (Qt's included); they pass each call on unchanged.
extern "C" {
ssize_t write(int fd, const void* buffer, size_t size)
{
    static const auto real = next<ssize_t (*)(int, const void*, size_t)>("write");
    const int call = enter("write");
    const ssize_t result = real(fd, buffer, size);
    leave(call, "write");
    return result;
}

int fdatasync(int fd)
{
    static const auto real = next<int (*)(int)>("fdatasync");
    const int call = enter("fdatasync");
    const int result = real(fd);
    leave(call, "fdatasync");
    return result;
}

int linkat(int fromDir, const char* from, int toDir, const char* to, int flags) noexcept
{
    static const auto real = next<int (*)(int, const char*, int, const char*, int)>("linkat");
    const int call = enter("linkat");
    const int result = real(fromDir, from, toDir, to, flags);
    leave(call, "linkat");
    return result;
}

int rename(const char* from, const char* to) noexcept
{
    static const auto real = next<int (*)(const char*, const char*)>("rename");
    const int call = enter("rename");
    const int result = real(from, to);
    leave(call, "rename");
    return result;
}

int unlink(const char* path) noexcept
{
    static const auto real = next<int (*)(const char*)>("unlink");
    const int call = enter("unlink");
    const int result = real(path);
    leave(call, "unlink");
    return result;
}
}

namespace {

int childMain(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const bool counting = args.value(2) == u"count";
    dieAt = counting ? 0 : args.value(2).toInt();
    dieAfter = args.value(3) == u"after";
    SettingsStore store(vt::testing::openTestSettings());
    vt::service::Account account;
    account.usuario = after.value(keys::usuario);
    account.cfondo = after.value(keys::cfondo);
    account.cboton = after.value(keys::cboton);
    account.ctxtboton = after.value(keys::ctxtboton);
    account.ciconos = after.value(keys::ciconos);
    account.imglogin = after.value(keys::imglogin);
    account.imglogo = after.value(keys::imglogo);
    armed = true;
    bool persisted = vt::guardar_preferencias(store, after.value(keys::idempresa), account);
    persisted = vt::guardar_prefs_sucursales_configuracion(store, after.value(keys::tipoChecador),
                                                           after.value(keys::sucursal),
                                                           after.value(keys::nsucursal)) &&
                persisted;
    armed = false;
    if (!persisted)
        return 1;
    if (!counting)
        return 3; // the chosen point was never reached
    for (const char* name : std::as_const(seen))
        std::printf("%s\n", name);
    return 0;
}

} // namespace
#endif

class TestSignInCrash : public QObject {
    Q_OBJECT

private slots:
    void init();
    void killedInTheSignInWrites_data();
    void killedInTheSignInWrites();

private:
    // Puts the earlier sign-in back, with nothing else in the store's folder.
    void restoreBefore();
    QString storeFile() const { return SettingsStore(vt::testing::openTestSettings()).fileName(); }
};

void TestSignInCrash::init()
{
    vt::testing::clearStoredSettings();
    restoreBefore();
}

void TestSignInCrash::restoreBefore()
{
    // A lock left by a killed writer is stale (its process is gone) and taken over here.
    {
        const std::unique_ptr<QSettings> settings = vt::testing::openTestSettings();
        settings->clear();
        for (auto it = before.cbegin(); it != before.cend(); ++it)
            settings->setValue(it.key(), it.value());
        settings->sync();
        QCOMPARE(settings->status(), QSettings::NoError);
    }
    const QFileInfo file(storeFile());
    for (const QString& name : file.dir().entryList(QDir::Files | QDir::Hidden)) {
        if (name != file.fileName())
            QVERIFY(file.dir().remove(name));
    }
}

void TestSignInCrash::killedInTheSignInWrites_data()
{
    QTest::addColumn<int>("call");
    QTest::addColumn<bool>("afterCall");
#ifdef Q_OS_LINUX
    // Every file-system call of the sequence, as a child that runs it to the end makes them.
    vt::testing::clearStoredSettings();
    restoreBefore();
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {"--sign-in-writes", "count"});
    QVERIFY(child.waitForFinished(60000));
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);
    const QList<QByteArray> names = child.readAllStandardOutput().trimmed().split('\n');
    QVERIFY(names.size() >= writeOrder.size() * 3);
    // Dying just after one call leaves the files as dying just before the next one does, so
    // "before" the first call and "after" each call cover every state the files pass through.
    QTest::addRow("call 1 of %d (%s), before", int(names.size()), names.first().constData())
        << 1 << false;
    for (qsizetype i = 0; i < names.size(); ++i) {
        QTest::addRow("call %d of %d (%s), after", int(i + 1), int(names.size()),
                      names.at(i).constData())
            << int(i + 1) << true;
    }
#endif
}

void TestSignInCrash::killedInTheSignInWrites()
{
#ifndef Q_OS_LINUX
    QSKIP("Interposes the C library's file-system calls of Linux");
#else
    QFETCH(int, call);
    QFETCH(bool, afterCall);
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(),
                {"--sign-in-writes", QString::number(call), afterCall ? "after" : "before"});
    QVERIFY(child.waitForFinished(60000));
    const QString said = QString::fromUtf8(child.readAllStandardOutput()).trimmed();
    QVERIFY2(said.startsWith(QStringLiteral("died at %1 ").arg(call)), qPrintable(said));
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);
    QCOMPARE(child.exitCode(), SIGKILL);

    // The store parses and holds exactly the sign-in keys...
    const QString file = storeFile();
    QSettings check(file, QSettings::IniFormat);
    QCOMPARE(check.status(), QSettings::NoError);
    QStringList stored = check.allKeys();
    stored.sort();
    QStringList expected = writeOrder;
    expected.sort();
    QCOMPARE(stored, expected);
    // ...each with its earlier or its new value, the new ones first in the write order.
    SettingsStore store(vt::testing::openTestSettings());
    int written = 0;
    for (const QString& key : writeOrder) {
        const std::optional<QString> value = store.read(key);
        QVERIFY2(value == after.value(key) || value == before.value(key),
                 qPrintable(key + QStringLiteral(" = ") + value.value_or("<missing>")));
        if (value == after.value(key)) {
            QVERIFY2(written == writeOrder.indexOf(key),
                     qPrintable(key + QStringLiteral(" is new, an earlier key is not")));
            ++written;
        }
    }
    // What else the killed writer left beside the store: its lock (taken over by the next
    // writer) or a complete copy of the store on its way to replace it.
    const QFileInfo info(file);
    for (const QString& name : info.dir().entryList(QDir::Files | QDir::Hidden)) {
        if (name == info.fileName() || name == info.fileName() + QStringLiteral(".lock"))
            continue;
        QVERIFY2(name.startsWith(info.fileName() + u'.'), qPrintable(name));
        QSettings copy(info.dir().filePath(name), QSettings::IniFormat);
        QCOMPARE(copy.status(), QSettings::NoError);
        qInfo().noquote() << "left beside the store:" << name << "with" << copy.allKeys().size()
                          << "keys";
    }
    qInfo().noquote() << said << "->" << written << "of" << writeOrder.size() << "keys new";

    // The next writer is not held up by anything the killed one left.
    restoreBefore();
    QVERIFY(store.write(keys::usuario, QStringLiteral("después")));
    QCOMPARE(SettingsStore(vt::testing::openTestSettings()).read(keys::usuario), std::optional<QString>("después"));
#endif
}

int main(int argc, char** argv)
{
#ifdef Q_OS_LINUX
    if (argc > 2 && !std::strcmp(argv[1], "--sign-in-writes"))
        return childMain(argc, argv);
#endif
    QCoreApplication app(argc, argv);
    TestSignInCrash test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_signincrash.moc"
