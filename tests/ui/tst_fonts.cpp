// The packaged fonts are the ones the screens draw with, even on a machine that has other copies
// of the same families installed (the test machines have Roboto and the icon font as system
// packages); tst_startup checks that the sign-in form, as the terminal builds it, opens no
// installed font file at all. The packaged fonts hold only part of the originals
// (assets/generate/make_fonts.py): every icon the screens name and every character of their
// texts must still be in them.
#include "ui/style.h"

#include <QFile>
#include <QGlyphRun>
#include <QRawFont>
#include <QTextLayout>
#include <QtTest>

class TestFonts : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void packagedFontIsUsed_data();
    void packagedFontIsUsed();
    void iconIsOneGlyphOfTheIconFont_data();
    void iconIsOneGlyphOfTheIconFont();
    void textsAreCoveredByThePackagedFonts_data();
    void textsAreCoveredByThePackagedFonts();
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

void TestFonts::iconIsOneGlyphOfTheIconFont_data()
{
    namespace icon = vt::style::icon;
    QTest::addColumn<QString>("name");
    for (const QString& name :
         {icon::shield, icon::lock, icon::calendar, icon::close, icon::person, icon::envelope,
          icon::mobile, icon::phone, icon::globe, icon::building, icon::city, icon::mapPin,
          icon::menu, icon::cameraFront, icon::cameraRear, icon::back, icon::previous, icon::next})
        QTest::addRow("%s", qPrintable(name)) << name;
}

void TestFonts::iconIsOneGlyphOfTheIconFont()
{
    QFETCH(QString, name);
    // The name is a ligature of the packaged icon font: laid out, it is one glyph of that font,
    // not the name's letters.
    QTextLayout layout(name, vt::style::icons(24));
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    const QList<QGlyphRun> runs = layout.glyphRuns();
    QCOMPARE(runs.size(), 1);
    QCOMPARE(runs.first().glyphIndexes().size(), 1);
    QVERIFY(runs.first().glyphIndexes().first() != 0); // not the missing-glyph box
    QCOMPARE(runs.first().rawFont().fontTable("head").toHex(),
             headOf(QStringLiteral("MaterialIcons-Regular.ttf")).toHex());
    QVERIFY(runs.first().boundingRect().width() > 12);
}

void TestFonts::textsAreCoveredByThePackagedFonts_data()
{
    QTest::addColumn<QFont>("font");
    QTest::addRow("rregular") << vt::style::rregular(16);
    QTest::addRow("rmedium") << vt::style::rmedium(16);
}

void TestFonts::textsAreCoveredByThePackagedFonts()
{
    QFETCH(QFont, font);
    // Spanish and the other languages written in Latin letters (names and notices come from
    // the service), the password bullet, the ellipsis, currency and the marks of the records.
    const QString text = QStringLiteral(
        "ABCDEFGHIJKLMNÑOPQRSTUVWXYZ abcdefghijklmnñopqrstuvwxyz 0123456789 "
        "ÁÉÍÓÚÜáéíóúü ¿? ¡! «»“”‘’ … • – — € $ £ ° º ª · % & @ # / \\ | ( ) [ ] { } < > = + - _ "
        "ÀÂÄÃÅÇÈÊËÌÎÏÒÔÖÕØÙÛàâäãåçèêëìîïòôöõøùûÿ ŁłŚśŹźŻżĆćĘęĄąŃńŒœŠšŽžČčŘřĞğİıŞşŐőŰű ẞß "
        "e\u0301");
    const QRawFont used = QRawFont::fromFont(font);
    QVERIFY(used.isValid());
    QString missing;
    for (const QChar c : text) {
        if (!c.isSpace() && !used.supportsCharacter(c))
            missing += c;
    }
    QCOMPARE(missing, QString());
}

QTEST_MAIN(TestFonts)
#include "tst_fonts.moc"
