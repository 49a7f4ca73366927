// The log file for IT: every debug line with its date and time, passed on to the console as
// well, in a few files of bounded size.
#include "platform/logfile.h"
#include "support/console.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace vt;
using namespace vt::testing;

Q_LOGGING_CATEGORY(lcLogTest, "vt.logtest", QtDebugMsg)

namespace {
QStringList linesOf(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}
} // namespace

class TestLogFile : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { captureConsole(); }

    void linesCarryDateTimeAndGoOnToTheConsole()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("Velmora/Velmora Team/logs"));
        consoleLines().clear();
        {
            LogFile log(folder);
            QCOMPARE(log.path(), QDir(folder).filePath(QStringLiteral("velmora-terminal.log")));
            qDebug().noquote() << "Liberando cámara existente...";
            qCWarning(lcLogTest) << "a warning";
        }
        qDebug() << "after the log file has gone";
        const QStringList lines = linesOf(QDir(folder).filePath(QStringLiteral("velmora-terminal.log")));
        QCOMPARE(lines.size(), 2);
        const QString stamp = QStringLiteral(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} )");
        QVERIFY2(QRegularExpression(stamp + QStringLiteral("debug: Liberando cámara existente\\.\\.\\.$"))
                     .match(lines.at(0))
                     .hasMatch(),
                 qPrintable(lines.at(0)));
        QVERIFY2(QRegularExpression(stamp + QStringLiteral("warning vt.logtest: a warning$"))
                     .match(lines.at(1))
                     .hasMatch(),
                 qPrintable(lines.at(1)));
        // The console had every line, the one after the log file too.
        QVERIFY(consoleContains(QStringLiteral("Liberando cámara existente...")));
        QVERIFY(consoleContains(QStringLiteral("a warning")));
        QVERIFY(consoleContains(QStringLiteral("after the log file has gone")));
    }

    // Past its size the file moves to .1 (and the older ones up); the folder never holds more
    // than the current file and three older ones, none larger than the bound.
    void rotatesWithinItsBound()
    {
        QTemporaryDir dir;
        LogFile log(dir.path());
        const QString filler(200, QLatin1Char('x'));
        const int lines = int(6 * LogFile::maxBytes / filler.size());
        for (int i = 0; i < lines; ++i)
            qDebug().noquote() << "line" << i << filler;
        const QStringList files = QDir(dir.path()).entryList(QDir::Files, QDir::Name);
        QCOMPARE(files, QStringList({"velmora-terminal.1.log", "velmora-terminal.2.log",
                                     "velmora-terminal.3.log", "velmora-terminal.log"}));
        for (const QString& name : files)
            QVERIFY2(QFileInfo(dir.filePath(name)).size() <= LogFile::maxBytes, qPrintable(name));
        const QStringList newest = linesOf(dir.filePath(QStringLiteral("velmora-terminal.log")));
        QVERIFY(newest.last().contains(QStringLiteral("line %1 ").arg(lines - 1)));
        const QStringList older = linesOf(dir.filePath(QStringLiteral("velmora-terminal.1.log")));
        QVERIFY(!older.isEmpty());
        // The files follow each other without a gap: .1 ends with the line before the newest file.
        const int firstNewest = newest.first().section(QLatin1Char(' '), 4, 4).toInt();
        QVERIFY(older.last().contains(QStringLiteral("line %1 ").arg(firstNewest - 1)));
        QVERIFY(!linesOf(dir.filePath(QStringLiteral("velmora-terminal.3.log")))
                     .first()
                     .contains(QStringLiteral("line 0 ")));
    }

    // A folder that cannot be made: no file, and the lines still reach the console.
    void aFolderThatCannotBeMadeCostsOnlyTheFile()
    {
        QTemporaryDir dir;
        QFile blocker(dir.filePath(QStringLiteral("logs")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        consoleLines().clear();
        LogFile log(blocker.fileName());
        QVERIFY(log.path().isEmpty());
        qDebug() << "still on the console";
        QVERIFY(consoleContains(QStringLiteral("still on the console")));
    }
};

QTEST_GUILESS_MAIN(TestLogFile)
#include "tst_logfile.moc"
