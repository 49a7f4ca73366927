// The terminal reads the system's font configuration itself before its first text. The
// configuration it makes must be the one fontconfig makes by itself (the same files, folders,
// fonts and choices), and Qt must draw with it instead of reading the configuration again.
//
// Nothing in this process may set up fontconfig before the last test function: the functions
// that must leave it untouched run first, in the order declared.
#include "platform/fontconfiguration.h"

#include <QFontDatabase>
#include <QTemporaryDir>
#include <QtTest>

#include <fontconfig/fontconfig.h>

class TestFontConfiguration : public QObject {
    Q_OBJECT

private slots:
    void configurationFontconfigCannotUseIsLeftToIt_data();
    void configurationFontconfigCannotUseIsLeftToIt();
    void debuggingOutputIsLeftToFontconfig();
    void configurationIsTheOneFontconfigMakesItself();
    void choicesAreTheOnesFontconfigMakesItself_data();
    void choicesAreTheOnesFontconfigMakesItself();

private:
    FcConfig* made_ = nullptr; // the configuration made current, once made
};

namespace {

QStringList texts(FcStrList* list)
{
    QStringList result;
    if (!list)
        return result;
    while (const FcChar8* text = FcStrListNext(list))
        result << QString::fromUtf8(reinterpret_cast<const char*>(text));
    FcStrListDone(list);
    result.sort();
    return result;
}

// A variable set for one scope, as it was afterwards.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const QByteArray& value)
        : name_(name)
        , had_(qEnvironmentVariableIsSet(name))
        , old_(qgetenv(name))
    {
        qputenv(name, value);
    }
    ~ScopedVariable()
    {
        if (had_)
            qputenv(name_, old_);
        else
            qunsetenv(name_);
    }

private:
    const char* name_;
    bool had_;
    QByteArray old_;
};

// The configuration files fontconfig knows of, in use or not: "name (in use)" or "name (not in
// use)".
QStringList knownFiles(FcConfig* config)
{
    QStringList files;
    FcConfigFileInfoIter iter;
    FcConfigFileInfoIterInit(config, &iter);
    do {
        FcChar8* name = nullptr;
        FcChar8* description = nullptr;
        FcBool enabled = FcFalse;
        if (FcConfigFileInfoIterGet(config, &iter, &name, &description, &enabled)) {
            files << QStringLiteral("%1 (%2)").arg(QString::fromUtf8(reinterpret_cast<char*>(name)),
                                                   enabled ? QStringLiteral("in use")
                                                           : QStringLiteral("not in use"));
            FcStrFree(name);
            FcStrFree(description);
        }
    } while (FcConfigFileInfoIterNext(config, &iter));
    files.sort();
    return files;
}

QStringList fontFiles(FcConfig* config)
{
    QStringList files;
    const FcFontSet* fonts = FcConfigGetFonts(config, FcSetSystem);
    for (int i = 0; fonts && i < fonts->nfont; ++i) {
        FcChar8* file = nullptr;
        int index = 0;
        FcPatternGetString(fonts->fonts[i], FC_FILE, 0, &file);
        FcPatternGetInteger(fonts->fonts[i], FC_INDEX, 0, &index);
        files << QStringLiteral("%1#%2")
                     .arg(QString::fromUtf8(reinterpret_cast<char*>(file)))
                     .arg(index);
    }
    files.sort();
    return files;
}

// What the configuration picks for a family: the file and how it is to be drawn.
QString choice(FcConfig* config, const QByteArray& family)
{
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(family.constData()));
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match)
        return QStringLiteral("no match");
    FcChar8* file = nullptr;
    FcBool antialias = FcFalse;
    FcBool hinting = FcFalse;
    int hintStyle = -1;
    FcPatternGetString(match, FC_FILE, 0, &file);
    FcPatternGetBool(match, FC_ANTIALIAS, 0, &antialias);
    FcPatternGetBool(match, FC_HINTING, 0, &hinting);
    FcPatternGetInteger(match, FC_HINT_STYLE, 0, &hintStyle);
    const QString text = QStringLiteral("%1 antialias %2 hinting %3 style %4")
                             .arg(QString::fromUtf8(reinterpret_cast<char*>(file)))
                             .arg(antialias)
                             .arg(hinting)
                             .arg(hintStyle);
    FcPatternDestroy(match);
    return text;
}

} // namespace

void TestFontConfiguration::configurationFontconfigCannotUseIsLeftToIt_data()
{
    QTest::addColumn<QByteArray>("content"); // null: no file at all

    QTest::newRow("no file") << QByteArray();
    QTest::newRow("not a configuration") << QByteArray("<fontconfig><dir>");
    // Fontconfig adds its own cache folders to such a configuration.
    QTest::newRow("no cache folder")
        << QByteArray("<?xml version=\"1.0\"?>\n<fontconfig><dir>/usr/share/fonts</dir>"
                      "</fontconfig>\n");
}

void TestFontConfiguration::configurationFontconfigCannotUseIsLeftToIt()
{
    QFETCH(QByteArray, content);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString file = folder.filePath(QStringLiteral("fonts.conf"));
    if (!content.isNull()) {
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(content);
    }
    ScopedVariable configuration("FONTCONFIG_FILE", QFile::encodeName(file));
    QVERIFY(!vt::loadSystemFontConfiguration());
}

void TestFontConfiguration::debuggingOutputIsLeftToFontconfig()
{
    ScopedVariable debug("FC_DEBUG", "1024");
    QVERIFY(!vt::loadSystemFontConfiguration());
}

void TestFontConfiguration::configurationIsTheOneFontconfigMakesItself()
{
    QVERIFY(vt::loadSystemFontConfiguration());
    made_ = FcConfigGetCurrent();
    FcConfig* own = FcInitLoadConfigAndFonts(); // as fontconfig makes it at the first text
    QVERIFY(own);
    QCOMPARE(texts(FcConfigGetConfigFiles(made_)), texts(FcConfigGetConfigFiles(own)));
    QCOMPARE(texts(FcConfigGetFontDirs(made_)), texts(FcConfigGetFontDirs(own)));
    QCOMPARE(texts(FcConfigGetCacheDirs(made_)), texts(FcConfigGetCacheDirs(own)));
    QVERIFY(!fontFiles(made_).isEmpty());
    QCOMPARE(fontFiles(made_), fontFiles(own));
    // The files in use are the same; the templates not in use, which fontconfig parses for their
    // descriptions, were not read.
    const QStringList inUse = knownFiles(made_);
    QVERIFY(!inUse.isEmpty());
    QCOMPARE(inUse.filter(QStringLiteral("(not in use)")), QStringList());
    QCOMPARE(knownFiles(own).filter(QStringLiteral("(in use)")), inUse);
    QVERIFY(!knownFiles(own).filter(QStringLiteral("(not in use)")).isEmpty());
    FcConfigDestroy(own);

    // Qt lists the fonts of that configuration instead of making one of its own.
    QVERIFY(!QFontDatabase::families().isEmpty());
    QCOMPARE(FcConfigGetCurrent(), made_);
}

void TestFontConfiguration::choicesAreTheOnesFontconfigMakesItself_data()
{
    QTest::addColumn<QByteArray>("family");
    QTest::newRow("sans-serif") << QByteArray("sans-serif");
    QTest::newRow("serif") << QByteArray("serif");
    QTest::newRow("monospace") << QByteArray("monospace");
    QTest::newRow("an alias by metrics") << QByteArray("Arial");
    QTest::newRow("an installed family, bold") << QByteArray("Roboto:bold");
    QTest::newRow("small text") << QByteArray("DejaVu Sans:pixelsize=9");
    QTest::newRow("for a language") << QByteArray("sans-serif:lang=ja");
}

void TestFontConfiguration::choicesAreTheOnesFontconfigMakesItself()
{
    QFETCH(QByteArray, family);
    if (!made_)
        QSKIP("Needs the configuration made by configurationIsTheOneFontconfigMakesItself");
    FcConfig* own = FcInitLoadConfigAndFonts();
    QVERIFY(own);
    QCOMPARE(choice(made_, family), choice(own, family));
    FcConfigDestroy(own);
}

QTEST_MAIN(TestFontConfiguration)
#include "tst_fontconfiguration.moc"
