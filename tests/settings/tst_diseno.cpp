// The design record: defaults, loading from the store, the colour rule, the image rules and
// esperar_diseno.
#include "settings/diseno.h"
#include "settings/store.h"
#include "support/harness.h"

#include <QImage>
#include <QPointer>
#include <QSignalSpy>
#include <QtTest>

using vt::Diseno;
using vt::SettingsStore;
namespace keys = vt::keys;

using Stored = QMap<QString, QString>;

namespace {

// Creates a record over what is stored and lets it load.
struct Loaded {
    // Loading starts by itself once the event loop runs, so the constructor only has to wait for
    // the signal. Tests can then read the fields straight away.
    explicit Loaded(SettingsStore* store)
        : design(store)
        , spy(&design, &Diseno::loaded)
    {
        QTRY_COMPARE(spy.count(), 1);
    }
    // Must stay declared before the spy: members are initialised in declaration order, and the spy
    // connects to this object. Destruction runs the other way, so the spy goes first.
    Diseno design;
    QSignalSpy spy;
};

// Fixes the order in which the expected lists of this test are written: background, button, button
// text, icons, login image, logo.
QStringList fields(const Diseno& d)
{
    return {d.cfondo, d.cboton, d.ctxtboton, d.ciconos, d.imglogin, d.imglogo};
}

// Colours are kept as text, "0x" followed by alpha and six digits, while a missing image is an
// empty string. The packaged images only appear through logoSource() and loginSource().
const QStringList defaults{"0xff033f75", "0xff18c2b2", "0xffffffff", "0xffffffff", "", ""};

} // namespace

// Each slot writes settings, lets a Diseno load them and compares its raw fields or the colours
// and image sources derived from them. Some slots share store_, while verDiseno and imageRules
// open a store of their own after writing the settings.
class TestDiseno : public QObject {
    Q_OBJECT

private slots:
    void init();

    void defaultsUntilLoaded();
    void verDiseno_data();
    void verDiseno();
    void loadedOnce();
    void recordsAreIndependent();
    void colourRule_data();
    void colourRule();
    void imageRules_data();
    void imageRules();
    void esperarDiseno();
    void esperarDisenoOwnerGone();

private:
    SettingsStore store_{vt::testing::openTestSettings()};
};

void TestDiseno::init()
{
    // Qt Test calls init() before each slot and again before each data row, so no row sees the
    // values another one stored.
    vt::testing::clearStoredSettings();
}

void TestDiseno::defaultsUntilLoaded()
{
    // A stored colour that differs from the default makes the check meaningful: had the
    // constructor read the store, cfondo would be 0xff112233.
    vt::testing::storeSettings({{keys::cfondo, "112233"}});
    Diseno design(&store_);
    QCOMPARE(fields(design), defaults); // usable at once, before loading
    QVERIFY(!design.isLoaded());
    QCOMPARE(design.backgroundColor().rgba(), 0xff033f75u);
    QCOMPARE(design.buttonColor().rgba(), 0xff18c2b2u);
    QCOMPARE(design.buttonTextColor().rgba(), 0xffffffffu);
    QCOMPARE(design.iconColor().rgba(), 0xffffffffu);
    // The image fields are empty at this point, and an empty text resolves to the packaged image.
    QCOMPARE(design.logoSource(), QStringLiteral(":/assets/logo.png"));
    QCOMPARE(design.loginSource(), QStringLiteral(":/assets/login.png"));
}

void TestDiseno::verDiseno_data()
{
    QTest::addColumn<Stored>("stored");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("nothing stored") << Stored{} << defaults;
    // For colours each # is dropped and 0xff is put in front with the letter case kept, so
    // "#00A000" becomes "0xff00A000". Image texts are taken as they are.
    QTest::newRow("all six") << Stored{{keys::cfondo, "#00A000"},
                                       {keys::cboton, "112233"},
                                       {keys::ctxtboton, "#000000"},
                                       {keys::ciconos, "FFEE00"},
                                       {keys::imglogin, "http://h/imagenes/login-emp.png"},
                                       {keys::imglogo, "imagenes/logo.png"}}
                             << QStringList{"0xff00A000",
                                            "0xff112233",
                                            "0xff000000",
                                            "0xffFFEE00",
                                            "http://h/imagenes/login-emp.png",
                                            "imagenes/logo.png"};
    QTest::newRow("empty texts count as missing")
        << Stored{{keys::cfondo, ""},  {keys::cboton, ""},   {keys::ctxtboton, ""},
                  {keys::ciconos, ""}, {keys::imglogin, ""}, {keys::imglogo, ""}}
        << defaults;
    // Each key falls back on its own: the two stored ones are used and the other four keep their
    // defaults.
    QTest::newRow("some keys") << Stored{{keys::cboton, "#abcdef"},
                                         {keys::imglogo, "http://h/l.png"}}
                               << QStringList{"0xff033f75", "0xffabcdef", "0xffffffff",
                                              "0xffffffff", "",           "http://h/l.png"};
    // "#12#34#56" loses all three signs, not just a leading one, and becomes "123456".
    QTest::newRow("every # removed")
        << Stored{{keys::ciconos, "#12#34#56"}}
        << QStringList{"0xff033f75", "0xff18c2b2", "0xffffffff", "0xff123456", "", ""};
    // Loading does not validate the digits, so the field holds "0xffzzz". The fallback to the
    // default colour happens only when the text is turned into a colour, as colourRule checks.
    QTest::newRow("not hexadecimal kept as text")
        << Stored{{keys::cfondo, "zzz"}}
        << QStringList{"0xffzzz", "0xff18c2b2", "0xffffffff", "0xffffffff", "", ""};
    QTest::newRow("other keys ignored")
        << Stored{{keys::usuario, "u"}, {keys::tipoChecador, "1"}} << defaults;
}

void TestDiseno::verDiseno()
{
    // The alias is needed here: QFETCH is a macro, and the comma inside QMap<QString, QString>
    // would split its argument.
    QFETCH(Stored, stored);
    QFETCH(QStringList, expected);
    vt::testing::storeSettings(stored);
    // Opened after the row's settings are written, so the record reads them through a fresh store.
    SettingsStore store(vt::testing::openTestSettings());
    Loaded loaded(&store);
    QVERIFY(loaded.design.isLoaded());
    QCOMPARE(fields(loaded.design), expected);
}

void TestDiseno::loadedOnce()
{
    vt::testing::storeSettings({{keys::cfondo, "123456"}});
    Diseno design(&store_);
    // Connecting after construction is early enough, because the signal is emitted from the event
    // loop and not from the constructor.
    QSignalSpy spy(&design, &Diseno::loaded);
    QCOMPARE(spy.count(), 0); // not while it is being created
    QVERIFY(spy.wait(1000));
    QCOMPARE(design.cfondo, QStringLiteral("0xff123456"));
    // An explicit second call must not emit the signal again. Events are processed before counting
    // so that a queued emission would show up too.
    design.ver_diseno();
    QCoreApplication::processEvents();
    QCOMPARE(spy.count(), 1);
}

void TestDiseno::recordsAreIndependent()
{
    QVERIFY(store_.write(keys::cfondo, "111111"));
    QVERIFY(store_.write(keys::imglogo, "http://h/a.png"));
    // The first record has to finish loading before the next lines change the store. From then on
    // it holds its own values, and the second record sees the new ones.
    Loaded first(&store_);
    QVERIFY(store_.write(keys::cfondo, "222222"));
    QVERIFY(store_.remove(keys::imglogo));
    Loaded second(&store_);
    first.design.ver_diseno(); // a loaded record does not load again
    QCOMPARE(first.design.cfondo, QStringLiteral("0xff111111"));
    QCOMPARE(first.design.imglogo, QStringLiteral("http://h/a.png"));
    QCOMPARE(second.design.cfondo, QStringLiteral("0xff222222"));
    // With the key removed, the field falls back to the empty default.
    QCOMPARE(second.design.imglogo, QString());
    QCOMPARE(first.spy.count(), 1);
}

// The colour of a stored text for each colour key, through a loaded record.
void TestDiseno::colourRule_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<uint>("argb");
    QTest::addColumn<bool>("isDefault");
    // The number is read from the text with its prefix: "033f75" becomes "0xff033f75", an opaque
    // colour.
    QTest::newRow("six digits") << "033f75" << 0xff033f75u << false;
    QTest::newRow("six digits with #") << "#18C2B2" << 0xff18c2b2u << false;
    QTest::newRow("six digits, other") << "a0b1c2" << 0xffa0b1c2u << false;
    // The prefix is added here as well, giving 0xff80112233. Only the low 32 bits count, so the ff
    // drops out and the stored alpha 80 remains.
    QTest::newRow("eight digits keep alpha") << "80112233" << 0x80112233u << false;
    QTest::newRow("eight digits with #") << "#00ffffff" << 0x00ffffffu << false;
    // Short texts are not expanded as in CSS. "abc" becomes 0xffabc, which is 0x000ffabc: the ff
    // slides into the red and green digits and alpha is 0.
    QTest::newRow("three digits: alpha 0") << "abc" << 0x000ffabcu << false;
    QTest::newRow("three digits with #") << "#fff" << 0x000fffffu << false;
    // 0xff1122334455 keeps its last eight digits, 22334455, so the alpha is 22.
    QTest::newRow("ten digits: low 32 bits") << "1122334455" << 0x22334455u << false;
    // In rows marked as default the argb column is not used, since colourRule() takes the expected
    // value from each field's own default.
    QTest::newRow("not hexadecimal") << "zzz" << 0u << true;
    QTest::newRow("one wrong digit") << "12g456" << 0u << true;
    QTest::newRow("colour name") << "red" << 0u << true;
    QTest::newRow("with spaces") << " 033f75" << 0u << true;
    // The prefix is put in front once more, giving "0xff0x033f75", and the inner x is not a
    // hexadecimal digit.
    QTest::newRow("prefix again") << "0x033f75" << 0u << true;
    // Nothing is left after removing the sign, so the text is just "0xff": the number 255, which
    // is blue with alpha 0 and not the default.
    QTest::newRow("only #") << "#" << 0x000000ffu << false;
    // Digits are the ASCII ones only.
    QTest::newRow("é") << "03é375" << 0u << true;
    QTest::newRow("ÿ") << "ÿÿÿÿÿÿ" << 0u << true;
    QTest::newRow("ª, a letter in Latin-1") << "ªbcdef" << 0u << true;
    QTest::newRow("Latin-1 non-breaking space") << "033f75\u00a0" << 0u << true;
    // Unicode classes these characters as decimal digits, so a check built on QChar::isDigit()
    // would wrongly let them through.
    QTest::newRow("Arabic-Indic digit") << "\u0660\u0663\u0663" << 0u << true;
    QTest::newRow("fullwidth digits") << "\uff10\uff13\uff13\uff46\uff17\uff15" << 0u << true;
    QTest::newRow("š, low byte an a") << "\u0161bcdef" << 0u << true;
    // This character takes two UTF-16 units in a QString, and neither of them may pass as a digit.
    QTest::newRow("outside the BMP") << "03\U0001F600f75" << 0u << true;
}

void TestDiseno::colourRule()
{
    QFETCH(QString, stored);
    QFETCH(uint, argb);
    QFETCH(bool, isDefault);
    // The keys, the defaults below and the list of colours share one order, because the loop pairs
    // them by index.
    const QStringList colourKeys{keys::cfondo, keys::cboton, keys::ctxtboton, keys::ciconos};
    const QList<QRgb> fieldDefaults{0xff033f75u, 0xff18c2b2u, 0xffffffffu, 0xffffffffu};
    // The same text goes under all four keys, so each row covers every colour getter along with
    // its separate default.
    for (const QString& key : colourKeys)
        QVERIFY(store_.write(key, stored));
    Loaded loaded(&store_);
    const Diseno& d = loaded.design;
    const QList<QColor> colours{d.backgroundColor(), d.buttonColor(), d.buttonTextColor(),
                                d.iconColor()};
    for (int i = 0; i < colours.size(); ++i) {
        const QRgb expected = isDefault ? fieldDefaults[i] : argb;
        QVERIFY2(colours[i].rgba() == expected,
                 qPrintable(QStringLiteral("%1: %2 instead of %3")
                                .arg(colourKeys[i])
                                .arg(colours[i].rgba(), 8, 16, QChar(u'0'))
                                .arg(expected, 8, 16, QChar(u'0'))));
    }
    // The same rule for a stored colour text handled directly.
    QCOMPARE(Diseno::storedColor(stored, Qt::magenta).rgba(),
             isDefault ? QColor(Qt::magenta).rgba() : argb);
}

void TestDiseno::imageRules_data()
{
    QTest::addColumn<QString>("imglogo");
    QTest::addColumn<QString>("logo");
    QTest::addColumn<QString>("imglogin");
    QTest::addColumn<QString>("login");
    const QString packagedLogo = ":/assets/logo.png";
    const QString packagedLogin = ":/assets/login.png";
    QTest::newRow("nothing stored") << "" << packagedLogo << "" << packagedLogin;
    // These relative paths stand for the packaged images, but only in their own field; the "each
    // other's default" row shows that swapping them gives an empty source.
    QTest::newRow("service defaults")
        << "imagenes/logo.png" << packagedLogo << "imagenes/login.png" << packagedLogin;
    QTest::newRow("network addresses") << "http://h/velmorateam/imagenes/l1.png"
                                       << "http://h/velmorateam/imagenes/l1.png"
                                       << "https://h/i/login2.jpg"
                                       << "https://h/i/login2.jpg";
    // The scheme is matched without regard to case, and the address is returned as stored, not
    // lower-cased.
    QTest::newRow("upper-case scheme") << "HTTP://h/l.png"
                                       << "HTTP://h/l.png"
                                       << "HTTPS://h/i.png"
                                       << "HTTPS://h/i.png";
    // Anything else is no network address: an empty place, never a file of this computer and
    // never a packaged image other than the default.
    QTest::newRow("each other's default") << "imagenes/login.png"
                                          << ""
                                          << "imagenes/logo.png"
                                          << "";
    // The default paths must match exactly: a leading slash or a trailing space is enough to give
    // an empty source.
    QTest::newRow("near misses") << "/imagenes/logo.png"
                                 << ""
                                 << "imagenes/login.png "
                                 << "";
    QTest::newRow("packaged paths") << ":/assets/login.png"
                                    << ""
                                    << ":/assets/logo.png"
                                    << "";
    QTest::newRow("local files") << "file:///tmp/logo.png"
                                 << ""
                                 << "/tmp/login.png"
                                 << "";
    QTest::newRow("windows share and drive") << "file://servidor/recurso/logo.png"
                                             << ""
                                             << "C:/imagenes/login.png"
                                             << "";
    QTest::newRow("other schemes") << "ftp://h/logo.png"
                                   << ""
                                   << "qrc:/assets/login.png"
                                   << "";
    // A matching scheme is not enough. The first address has no host part at all and the second
    // has an empty one.
    QTest::newRow("scheme without host") << "http:logo.png"
                                         << ""
                                         << "https:///login.png"
                                         << "";
}

void TestDiseno::imageRules()
{
    QFETCH(QString, imglogo);
    QFETCH(QString, logo);
    QFETCH(QString, imglogin);
    QFETCH(QString, login);
    vt::testing::storeSettings({{keys::imglogo, imglogo}, {keys::imglogin, imglogin}});
    SettingsStore store(vt::testing::openTestSettings());
    Loaded loaded(&store);
    QCOMPARE(loaded.design.imglogo, imglogo); // image keys are taken unchanged
    QCOMPARE(loaded.design.imglogin, imglogin);
    QCOMPARE(loaded.design.logoSource(), logo);
    QCOMPARE(loaded.design.loginSource(), login);
    // The static forms must give the same answer from the bare text as the getters of a loaded
    // record do.
    QCOMPARE(Diseno::logoSource(imglogo), logo);
    QCOMPARE(Diseno::loginSource(imglogin), login);
    for (const QString& source : {logo, login}) {
        // Only resource paths are opened. A null QImage would mean that the image is not in the
        // resources or cannot be decoded. Network addresses and empty sources are left out.
        if (source.startsWith(u":/"))
            QVERIFY(!QImage(source).isNull());
    }
}

void TestDiseno::esperarDiseno()
{
    vt::testing::storeSettings({{keys::cfondo, "#102030"},
                                {keys::ciconos, "000000"},
                                {keys::imglogo, "http://h/logo.png"}});
    QObject owner;
    QList<QStringList> applied;
    // The callback copies out the strings it wants, since the record it is given does not outlive
    // the call for long: it is gone from the owner by the end of this test.
    vt::esperar_diseno(&store_, &owner, [&applied](const Diseno& d) {
        QVERIFY(d.isLoaded());
        applied << QStringList{d.cfondo, d.ciconos, d.logoSource()};
    });
    QVERIFY(applied.isEmpty()); // never before the record loaded
    QTRY_COMPARE(applied.size(), 1);
    QCOMPARE(applied.at(0), (QStringList{"0xff102030", "0xff000000", "http://h/logo.png"}));
    // Gives a pending deletion and any second call the chance to happen before both are checked.
    vt::testing::flushDeletes();
    QCoreApplication::processEvents();
    QCOMPARE(applied.size(), 1);
    QVERIFY(owner.findChildren<Diseno*>().isEmpty()); // the record is not kept

    // What a screen holds until then.
    const vt::DesignCopies copies;
    // Default-constructed copies match the record's defaults, so a screen can draw before loading
    // ends. The logo is already a resolved source here, not the empty imglogo text.
    QCOMPARE(copies.cfondo, QStringLiteral("0xff033f75"));
    QCOMPARE(copies.ciconos, QStringLiteral("0xffffffff"));
    QCOMPARE(copies.logo, QStringLiteral(":/assets/logo.png"));
}

void TestDiseno::esperarDisenoOwnerGone()
{
    auto* owner = new QObject;
    QPointer<QObject> guard(owner);
    int applied = 0;
    vt::esperar_diseno(&store_, owner, [&applied](const Diseno&) { ++applied; });
    // The record is a child of the owner while it waits to load, which is what ties its lifetime
    // to the owner's.
    QPointer<Diseno> record = owner->findChild<Diseno*>();
    // Deleted before the event loop has run, so loading is still pending. The record goes with its
    // parent, and the callback must not run afterwards.
    delete owner;
    QVERIFY(record.isNull());
    vt::testing::flushDeletes();
    QCoreApplication::processEvents();
    QCOMPARE(applied, 0);
}

// Provides the application object and with it the event loop that the deferred loading depends on.
QTEST_MAIN(TestDiseno)
#include "tst_diseno.moc"
