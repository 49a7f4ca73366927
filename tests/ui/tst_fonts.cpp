// The packaged fonts are the ones the screens draw with, even on a machine that has other copies
// of the same families installed (the test machines have Roboto and the icon font as system
// packages). Debian's Roboto files are the same bytes as the packaged ones, so there only the
// icon font's row tells the copies apart; tst_startup checks that the sign-in form, as the
// terminal builds it, opens no installed font file at all.
#include "ui/style.h"

#include <QFile>
#include <QRawFont>
#include <QtTest>

class TestFonts : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void packagedFontIsUsed_data();
    void packagedFontIsUsed();
};

namespace {
QByteArray headOf(const QString& file)
{
    QFile packaged(QStringLiteral(":/assets/fonts/") + file);
    return packaged.open(QIODevice::ReadOnly) ? QRawFont(packaged.readAll(), 16).fontTable("head")
                                              : QByteArray();
}
} // namespace

void TestFonts::initTestCase()
{
    vt::style::loadFonts();
}

void TestFonts::packagedFontIsUsed_data()
{
    QTest::addColumn<QFont>("font");
    QTest::addColumn<QString>("file");
    QTest::addRow("rregular") << vt::style::rregular(16) << QStringLiteral("Roboto-Regular.ttf");
    QTest::addRow("rregular, large")
        << vt::style::rregular(40) << QStringLiteral("Roboto-Regular.ttf");
    QTest::addRow("rmedium") << vt::style::rmedium(14) << QStringLiteral("Roboto-Medium.ttf");
    QTest::addRow("icons") << vt::style::icons(24) << QStringLiteral("MaterialIcons-Regular.ttf");
}

void TestFonts::packagedFontIsUsed()
{
    QFETCH(QFont, font);
    QFETCH(QString, file);
    // The "head" table holds the font's checksum and dates: it tells one file from another of
    // the same family.
    const QByteArray expected = headOf(file);
    QVERIFY(!expected.isEmpty());
    const QRawFont used = QRawFont::fromFont(font);
    QVERIFY(used.isValid());
    QCOMPARE(used.fontTable("head").toHex(), expected.toHex());
}

QTEST_MAIN(TestFonts)
#include "tst_fonts.moc"
