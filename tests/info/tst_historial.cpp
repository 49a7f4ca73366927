// The history of a day: the request, the reply kinds and what each shows, failures, the record
// cards (texts, colours, look, what a screen reader reads), keys and scrolling, a long day, late
// replies.
#include "infotest.h"

#include "info/historial.h"
#include "info/recordlist.h"
#include "info/wraplabel.h"
#include "settings/diseno.h"
#include "ui/appbar.h"
#include "ui/images.h"
#include "ui/style.h"

#include <QAccessible>
#include <QNetworkAccessManager>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTextLayout>
#include <QToolButton>
#include <QtTest>

#include <cmath>

using namespace infotest;
using vt::Historial;
using vt::RecordCard;
using vt::RecordList;
using vt::testing::Behaviour;
using vt::testing::ScriptedServer;
using vt::testing::TestTerminal;

namespace {

// The text expected both when the connection drops and when a reply arrives that can't be read as
// history, so the rows below use one message for the two kinds of failure.
const QString kConnectionError = "Http Connection Error";

// Makes the server accept the request and end the connection with no reply, which reaches the
// screen as a network failure and not as a bad body.
Behaviour closes()
{
    Behaviour behaviour;
    behaviour.closeWithoutAnswer = true;
    return behaviour;
}

// The names on the cards in view, top to bottom.
QStringList cardNames(RecordList* list)
{
    // The list reports row numbers, which are looked up in the full set of records. The result
    // therefore depends on scrolling and on the list having been laid out, so some callers retry
    // until it matches.
    QStringList names;
    for (int row : list->recordsInView())
        names << list->records().at(row).nombre;
    return names;
}

// A registros.php reply of `count` records named "Trabajador 0", "Trabajador 1"…
QByteArray namedRecords(int count)
{
    // The number in the name equals the row, so a test can tell from the text alone which row is
    // drawn: with 40 records the last card must read "Trabajador 39".
    QJsonArray records;
    for (int i = 0; i < count; ++i)
        records.append(record(QStringLiteral("Trabajador %1").arg(i)));
    return json(records);
}

} // namespace

// Qt Test runs the private slots in order of declaration and calls a test once per row of its
// _data slot. A typical test scripts the reply for registros.php, makes a terminal that points at
// the server, opens the screen, waits until loading ends and then inspects the list. The reply
// must be scripted before the screen opens, because opening it sends the request.
class TestHistorial : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void request();
    void replies_data();
    void replies();
    void neverAnswered();
    void lateReplyDropped();
    void card();
    void screenReaderReadsEachCard();
    void cardColours_data();
    void cardColours();
    void longTextsWrap();
    void rowsAsHighAsTheirHighestText_data();
    void rowsAsHighAsTheirHighestText();
    void scrollsToTheLastRecord_data();
    void scrollsToTheLastRecord();
    void keysMoveFromCardToCard_data();
    void keysMoveFromCardToCard();
    void longDay();
    void design();

private:
    // Gives the tests a history screen placed over another one, so that going back has somewhere
    // to land. The screen is built on the terminal's context, so the terminal must stay in scope
    // for as long as the returned pointer is used.
    Historial* open(TestTerminal& terminal, const QString& day = "2024-03-07",
                    const QString& password = "123456")
    {
        return openOver(terminal, new Historial(terminal.context(), day, password));
    }
    // Shared by the whole run: it starts listening once, and init() clears its requests and puts
    // back the reply for registros.php. A test that scripts another path would have to restore
    // that itself.
    ScriptedServer server_;
};

// Runs once, before the first test. The server must be listening by then because the terminals are
// built from its base URL; if this check fails, Qt Test runs none of the tests.
void TestHistorial::initTestCase()
{
    vt::testing::captureConsole();
    QVERIFY(server_.listen());
}

// Runs before each test and also before each data row, so settings, counted requests and console
// lines left by one row can't change the result of the next.
void TestHistorial::init()
{
    vt::testing::clearStoredSettings();
    server_.clearRequests();
    // The default reply for tests that script none, such as request() and design(): a day without
    // records, which still lets loading finish.
    server_.on("registros.php", Behaviour::reply("null"));
    vt::testing::consoleLines().clear();
}

void TestHistorial::request()
{
    vt::testing::storeSettings({{"usuario", "acct-5"}});
    TestTerminal terminal(server_.baseUrl());
    // The empty password is deliberate: the form checked below must still carry the passtrabus
    // field, with an empty value, and not leave it out.
    Historial* screen = open(terminal, "2024-03-07", "");
    // The request goes out through the event loop, so the count is retried until it reaches one;
    // first() on the next line needs that entry to exist.
    QTRY_COMPARE(server_.requestsFor("registros.php").size(), 1);
    const auto sent = server_.requestsFor("registros.php").first();
    QCOMPARE(sent.method, QByteArray("POST"));
    // The form is compared as a list of pairs, so the order of the fields counts as well as their
    // names and values.
    QCOMPARE(sent.form, (QList<QPair<QString, QString>>{
                            {"usuario", "acct-5"}, {"fecha", "2024-03-07"}, {"passtrabus", ""}}));
    QTRY_VERIFY(!isLoading(screen));
    // Counted again once loading has ended, because a second request sent in the meantime would
    // not show in the first count.
    QCOMPARE(server_.requestsFor("registros.php").size(), 1); // loads once
}

// Each row pairs a reply with the message and the cards it must lead to. An empty message means
// that the message label stays hidden, not that it shows an empty text.
void TestHistorial::replies_data()
{
    QTest::addColumn<Behaviour>("behaviour");
    QTest::addColumn<QString>("message"); // "" for none
    QTest::addColumn<QStringList>("cards");

    const QByteArray two = json(QJsonArray{record("Zoe"), record("Ana")});
    QTest::newRow("null") << Behaviour::reply("null") << "No tienes ningún registro este día"
                          << QStringList{};
    QTest::newRow("no such worker") << Behaviour::reply("El trabajador no existe")
                                    << "El trabajador no existe" << QStringList{};
    // An empty array differs from "null": it gives an empty list with no message at all.
    QTest::newRow("empty array") << Behaviour::reply("[]") << "" << QStringList{};
    QTest::newRow("two records in reply order")
        << Behaviour::reply(two, "application/json") << "" << QStringList{"Zoe", "Ana"};
    // The body alone decides what is shown, so a 500 with "null" gives the same result as the
    // first row.
    QTest::newRow("status 500 is not looked at")
        << Behaviour::reply("null", "text/html", 500) << "No tienes ningún registro este día"
        << QStringList{};
    // The JSON is turned into Latin-1, where "ñ" is the single byte F1, which is not valid UTF-8
    // in this place. The name must still come out whole although the reply names no charset.
    QTest::newRow("Latin-1 without a charset")
        << Behaviour::reply(QString::fromUtf8(json(QJsonArray{record("Peñón")})).toLatin1(),
                            "text/html")
        << "" << QStringList{"Peñón"};
    // The match with "null" is exact: one trailing line break is enough to make the reply count as
    // unreadable.
    QTest::newRow("null and a line break")
        << Behaviour::reply("null\n") << kConnectionError << QStringList{};
    // One field of the wrong type rejects the whole reply. The name "Ana" is fine, yet no card is
    // expected.
    QTest::newRow("a number where a text belongs")
        << Behaviour::reply(json(QJsonArray{record("Ana", {{"hora", 859}})})) << kConnectionError
        << QStringList{};
    // Colours are checked while the reply is read, so a bad one also turns the whole day into a
    // connection error instead of a card in a default colour.
    QTest::newRow("a colour that is not hexadecimal")
        << Behaviour::reply(json(QJsonArray{record("Ana", {{"colre", "rojo"}})}))
        << kConnectionError << QStringList{};
    QTest::newRow("not JSON") << Behaviour::reply("<html>Error</html>") << kConnectionError
                              << QStringList{};
    QTest::newRow("connection closed") << closes() << kConnectionError << QStringList{};
}

// Follows one reply from the busy state to the result and back to the screen below.
void TestHistorial::replies()
{
    QFETCH(Behaviour, behaviour);
    QFETCH(QString, message);
    QFETCH(QStringList, cards);
    server_.on("registros.php", behaviour);

    TestTerminal terminal(server_.baseUrl());
    Historial* screen = open(terminal, "2024-03-07");
    // Busy until the reply.
    QVERIFY(isLoading(screen));
    // Checked without waiting, so the screen has to be in its busy state as soon as open()
    // returns. The date bar stays hidden until the reply has been dealt with, even though the day
    // is already known.
    QVERIFY(busyIndicator(screen)->isVisible());
    QVERIFY(!dateBar(screen)->isVisible());

    // Allows ten seconds where the Qt Test default is five.
    QTRY_VERIFY_WITH_TIMEOUT(!isLoading(screen), 10000);
    QVERIFY(!busyIndicator(screen)->isVisible());
    QVERIFY(dateBar(screen)->isVisible());
    QCOMPARE(dateBar(screen)->text(), QString("2024-03-07"));
    // isHidden() reads the label's own flag, while isVisible() also needs its parents to be shown.
    // Comparing both catches a label that is merely out of sight because a parent is hidden.
    QCOMPARE(!historyMessage(screen)->isHidden(), !message.isEmpty());
    QCOMPARE(historyMessage(screen)->isVisible(), !message.isEmpty());
    QCOMPARE(historyMessage(screen)->text(), message);
    if (!message.isEmpty()) {
        QCOMPARE(historyMessage(screen)->text(), message);
        QCOMPARE(historyMessage(screen)->font().pixelSize(), 16);
        QCOMPARE(historyMessage(screen)->font().family(), QString("rregular"));
        QCOMPARE(historyMessage(screen)->textFormat(), Qt::PlainText);
    }
    // The count covers the records held by the list; the next line covers those in view, and it
    // retries because the cards may be laid out a little later.
    QCOMPARE(recordList(screen)->count(), cards.size());
    QTRY_COMPARE(cardNames(recordList(screen)), cards);
    // The history's back control returns to the screen below.
    QTest::mouseClick(appBar(screen)->leadingButton(), Qt::LeftButton);
    // Read straight after the click, so the return to the screen below must happen within the
    // click itself and not in a later turn of the event loop.
    QCOMPARE(terminal.navigator()->top()->objectName(), QString("below"));
}

// The shared helper supplies the terminal and calls the lambda to open the screen on it, so the
// terminal's lifetime is in the helper's hands.
void TestHistorial::neverAnswered()
{
    waitsWithoutTimeLimit<Historial>(server_, "registros.php",
                                     [this](TestTerminal& terminal) { return open(terminal); });
}

void TestHistorial::lateReplyDropped()
{
    // As above, the helper gets a way to open the screen and not a finished one, which leaves the
    // order of opening, leaving and answering to it.
    dropsLateReply<Historial>(server_, "registros.php",
                              [this](TestTerminal& terminal) { return open(terminal); });
}

void TestHistorial::card()
{
    // The ampersands are there because Qt widgets can take "&" as the mark of a keyboard shortcut
    // and swallow it; the card must show it as it is.
    server_.on("registros.php", Behaviour::reply(json(
                                    QJsonArray{record("Ana & Bea", {{"sucursal", "Norte&Sur"}})})));
    TestTerminal terminal(server_.baseUrl());
    Historial* screen = open(terminal);
    QTRY_VERIFY(!isLoading(screen));
    RecordList* list = recordList(screen);
    // Waits for the list to be laid out, since the position of card 0 read below depends on that.
    QTRY_COMPARE(list->recordsInView(), QList<int>{0});
    // In viewport coordinates, whereas the cell rectangles further down are relative to the card's
    // own top left corner.
    const QRect at = list->cardRect(0);
    const RecordCard card = list->card(0);

    using C = RecordCard;
    const QList<QPair<C::Cell, QString>> texts = {{C::Nombre, "Ana & Bea"},
                                                  {C::Fecha, "2024-03-07"},
                                                  {C::RegistroHeader, "Registro"},
                                                  {C::HoraHeader, "Hora"},
                                                  {C::DiferenciaHeader, "Diferencia"},
                                                  {C::SucursalHeader, "Sucursal"},
                                                  {C::RegistroValue, "Entrada"},
                                                  {C::HoraValue, "08:59:12"},
                                                  {C::DiferenciaValue, "-00:00:48"},
                                                  {C::SucursalValue, "Norte&Sur"},
                                                  {C::DireccionHeader, "Dirección"},
                                                  {C::DireccionValue, "Av. Siempre Viva 742"}};
    for (const auto& [cell, text] : texts)
        QCOMPARE(card.cellText(cell), text);

    // Looks: text colour, background and size of each cell.
    auto look = [&card](C::Cell cell) {
        // Packed into a tuple so that a single comparison covers text colour, background and size
        // of a cell.
        const C::Look l = card.cellLook(cell);
        return std::make_tuple(l.text, l.background, l.pixelSize);
    };
    // The eight digits are alpha, red, green and blue; the leading FF makes the colour opaque.
    const QColor slate = QColor::fromRgba(0xFF434C5D);
    const QColor greyBlue = QColor::fromRgba(0xFF7E8AA3);
    const QColor header = QColor::fromRgba(0xFFD1D6DF);
    const QColor white = Qt::white;
    const QColor black = Qt::black;
    QCOMPARE(look(C::Nombre), std::make_tuple(white, slate, 16));
    QCOMPARE(look(C::Fecha), std::make_tuple(white, greyBlue, 14));
    for (C::Cell cell : {C::RegistroHeader, C::HoraHeader, C::DiferenciaHeader, C::SucursalHeader,
                         C::DireccionHeader})
        QCOMPARE(look(cell), std::make_tuple(black, header, 14));
    // These two text colours come from the record's colour fields, unlike the rest, which are
    // fixed. Their background stays white.
    QCOMPARE(look(C::RegistroValue), std::make_tuple(QColor::fromRgba(0xFF00A000), white, 14));
    QCOMPARE(look(C::DiferenciaValue), std::make_tuple(QColor::fromRgba(0xFFC00000), white, 14));
    for (C::Cell cell : {C::HoraValue, C::SucursalValue, C::DireccionValue})
        QCOMPARE(look(cell), std::make_tuple(black, white, 14));

    // Where it is: 12 pixels from the top and the sides of the list, as drawn.
    QCOMPARE(at, QRect(12, 12, list->viewport()->width() - 24, card.height()));
    QCOMPARE(card.width(), at.width());

    // Geometry: five rows, the third of four equal columns (header over value).
    const QRect nombre = card.cellRect(C::Nombre);
    QCOMPARE(nombre.width(), card.width());
    QVERIFY(card.cellRect(C::Fecha).top() >= nombre.bottom());
    // Whole-number division can leave up to three pixels over, so the columns can't always be
    // equal: 926 / 4 is 231 with 2 left. Hence the tolerance of one pixel.
    const int quarter = card.width() / 4;
    for (C::Cell cell : {C::RegistroHeader, C::HoraHeader, C::DiferenciaHeader, C::SucursalHeader})
        QVERIFY(qAbs(card.cellRect(cell).width() - quarter) <= 1);
    QCOMPARE(card.cellRect(C::HoraValue).left(), card.cellRect(C::HoraHeader).left());
    QVERIFY(card.cellRect(C::HoraValue).top() >= card.cellRect(C::HoraHeader).bottom());
    QVERIFY(card.cellRect(C::DireccionHeader).top() >= card.cellRect(C::SucursalValue).bottom());
    QVERIFY(card.cellRect(C::DireccionValue).top() >= card.cellRect(C::DireccionHeader).bottom());
    QCOMPARE(card.cellRect(C::DireccionValue).width(), card.width());

    // As drawn in the list: borders, backgrounds, the coloured registration text, white around.
    const QImage image = list->viewport()->grab().toImage();
    auto pixel = [&](int x, int y) { return image.pixelColor(at.topLeft() + QPoint(x, y)); };
    // Column 0 is the border itself and -1 the column just outside it. With the card at x = 12
    // these are columns 12 and 11 of the viewport.
    QCOMPARE(pixel(0, nombre.center().y()), QColor::fromRgba(0xFFBBBCBE));
    QCOMPARE(pixel(-1, nombre.center().y()), white);
    // Column 4 lies inside the border but before the text, which starts 6 pixels in, so it shows
    // pure background and never part of a letter.
    QCOMPARE(pixel(4, nombre.center().y()), slate);
    QCOMPARE(pixel(4, card.cellRect(C::Fecha).center().y()), greyBlue);
    QCOMPARE(pixel(4, card.cellRect(C::HoraHeader).center().y()), header);
    QCOMPARE(pixel(4, card.cellRect(C::HoraValue).center().y()), white);
    QCOMPARE(pixel(card.width() - 1, nombre.center().y()), QColor::fromRgba(0xFFBBBCBE));
    QCOMPARE(pixel(card.width(), nombre.center().y()), white);
    // The last pixel row of the card is its closing border line, which is part of card.height();
    // the row after it is already the white gap.
    QCOMPARE(pixel(4, card.height() - 1), QColor::fromRgba(0xFFBBBCBE));
    QCOMPARE(pixel(4, card.height()), white);
    // Smoothed letters have blended edges, so no fixed point is certain to have the exact colour.
    // The loops search the cell and stop at the first pixel that does.
    bool green = false;
    const QRect registro = card.cellRect(C::RegistroValue);
    for (int y = registro.top(); y <= registro.bottom() && !green; ++y)
        for (int x = registro.left(); x <= registro.right() && !green; ++x)
            green = pixel(x, y) == QColor::fromRgba(0xFF00A000);
    QVERIFY(green);
}

void TestHistorial::screenReaderReadsEachCard()
{
    // The second record differs from the first in its registration text and in having no address,
    // which shows that the spoken text is built from the values of each record.
    server_.on(
        "registros.php",
        Behaviour::reply(json(QJsonArray{
            record("Ana"), record("Bea", {{"registro", "Salida"}, {"direccion", QVariant()}})})));
    TestTerminal terminal(server_.baseUrl());
    Historial* screen = open(terminal);
    QTRY_VERIFY(!isLoading(screen));
    RecordList* list = recordList(screen);
    const QStringList spoken = {
        "Ana, 2024-03-07, Registro: Entrada, Hora: 08:59:12, Diferencia: -00:00:48, "
        "Sucursal: Sucursal Centro, Dirección: Av. Siempre Viva 742",
        // An empty value is left out with its header.
        "Bea, 2024-03-07, Registro: Salida, Hora: 08:59:12, Diferencia: -00:00:48, "
        "Sucursal: Sucursal Centro"};
    QCOMPARE(list->model()->rowCount(), 2);
    for (int row = 0; row < 2; ++row) {
        const QModelIndex index = list->model()->index(row, 0);
        QCOMPARE(index.data(Qt::DisplayRole).toString(), spoken.at(row));
        QCOMPARE(index.data(Qt::AccessibleTextRole).toString(), spoken.at(row));
    }

    // What the accessibility bridge hands a screen reader: a list named "Registros", one item
    // per card with its texts.
    QAccessibleInterface* view = QAccessible::queryAccessibleInterface(list);
    QVERIFY(view);
    QCOMPARE(view->role(), QAccessible::List);
    QCOMPARE(view->text(QAccessible::Name), QString("Registros"));
    QStringList items;
    // The view may expose children that are not cards, so they are filtered by role before the
    // names are compared, in order, with the expected texts.
    for (int i = 0; i < view->childCount(); ++i) {
        QAccessibleInterface* child = view->child(i);
        if (child && child->role() == QAccessible::ListItem)
            items << child->text(QAccessible::Name);
    }
    QCOMPARE(items, spoken);
}

void TestHistorial::cardColours_data()
{
    QTest::addColumn<QString>("colre");
    QTest::addColumn<QString>("coldif");
    QTest::addColumn<QColor>("registro");
    QTest::addColumn<QColor>("diferencia");
    // The "#" is optional for each of the two fields separately, which is why the last row mixes
    // both forms.
    QTest::newRow("with #") << "#00A000"
                            << "#B00020" << QColor::fromRgba(0xFF00A000)
                            << QColor::fromRgba(0xFFB00020);
    QTest::newRow("without #") << "00A000"
                               << "B00020" << QColor::fromRgba(0xFF00A000)
                               << QColor::fromRgba(0xFFB00020);
    QTest::newRow("mixed") << "#00A000"
                           << "B00020" << QColor::fromRgba(0xFF00A000)
                           << QColor::fromRgba(0xFFB00020);
}

void TestHistorial::cardColours()
{
    QFETCH(QString, colre);
    QFETCH(QString, coldif);
    QFETCH(QColor, registro);
    QFETCH(QColor, diferencia);
    // The second colour differs from the C00000 that card() sees with the default record, so a
    // value left at the default would fail here.
    server_.on(
        "registros.php",
        Behaviour::reply(json(QJsonArray{record("Ana", {{"colre", colre}, {"coldif", coldif}})})));
    TestTerminal terminal(server_.baseUrl());
    Historial* screen = open(terminal);
    QTRY_VERIFY(!isLoading(screen));
    // Makes sure that the record was accepted before card(0) is asked for.
    QCOMPARE(recordList(screen)->count(), 1);
    const RecordCard card = recordList(screen)->card(0);
    QCOMPARE(card.cellLook(RecordCard::RegistroValue).text, registro);
    QCOMPARE(card.cellLook(RecordCard::DiferenciaValue).text, diferencia);
}

void TestHistorial::longTextsWrap()
{
    // Joins two kinds of wrapping: sixty letters without a space, which may have to be broken
    // inside the word, and forty short words that break at spaces.
    const QString longAddress = QString("Calle ") + QString(60, 'x') + " número 1234, colonia " +
                                QString("Centro ").repeated(40);
    server_.on("registros.php",
               Behaviour::reply(json(QJsonArray{
                   record("Ana"), record(QString("N").repeated(200), {{"direccion", longAddress}}),
                   record("Cy")})));
    TestTerminal terminal(server_.baseUrl());
    Historial* screen = open(terminal);
    QTRY_VERIFY(!isLoading(screen));
    RecordList* list = recordList(screen);
    // All three cards have to fit in the view, the long one included, as their positions are
    // compared with one another below.
    QTRY_COMPARE(list->recordsInView(), (QList<int>{0, 1, 2}));
    const QRect plain = list->cardRect(0);
    const QRect wrapped = list->cardRect(1);
    QVERIFY(wrapped.height() > plain.height() + 40);
    QVERIFY(wrapped.right() < list->viewport()->width());
    QVERIFY(list->card(1).cellRect(RecordCard::DireccionValue).height() >
            list->card(0).cellRect(RecordCard::DireccionValue).height() * 2);
    // The cards follow one another 12 pixels apart, without overlapping.
    QCOMPARE(wrapped.top(), plain.bottom() + 1 + 12);
    // QRect::bottom() is the last pixel row inside the rectangle, hence the extra 1. A card at top
    // 12 with height 100 has its bottom at 111, so the next starts at 111 + 1 + 12 = 124.
    QCOMPARE(list->cardRect(2).top(), wrapped.bottom() + 1 + 12);
    QCOMPARE(wrapped.height(), list->card(1).height());
}

void TestHistorial::rowsAsHighAsTheirHighestText_data()
{
    QTest::addColumn<QString>("nombre");
    QTest::addColumn<QString>("sucursal");
    QTest::addColumn<int>("width");
    // 926 is the ordinary width in these rows; smaller widths force wrapping.
    QTest::newRow("short") << "Ana"
                           << "Centro" << 926;
    QTest::newRow("empty") << ""
                           << "" << 926;
    QTest::newRow("accents") << "Peñón Íñiguez Çà"
                             << "Sucursal Peñón" << 926;
    QTest::newRow("narrow") << "Ana Pérez"
                            << "Sucursal Peñón" << 120;
    QTest::newRow("wraps at spaces")
        << QString("Nombre ").repeated(30) << "Sucursal del Norte" << 300;
    QTest::newRow("one long word") << QString(150, 'W') << QString(40, 'x') << 926;
    // Such letters may be drawn from fallback fonts with a line height of their own, so a height
    // taken from the main font alone would be wrong.
    QTest::newRow("other scripts") << "王小明 Ελένη Иван"
                                   << "分店" << 926;
    QTest::newRow("emoji") << "Ana 😀"
                           << "Centro" << 926;
    // Covers both a plain line feed and the Unicode line separator, U+2028: either makes a text
    // taller even when it would fit the width.
    QTest::newRow("line break") << "Ana\nPérez" << QString("Sur") + QChar(0x2028) + "Norte" << 926;
    QTest::newRow("tabs and spaces") << "  Ana\tPérez  "
                                     << " " << 926;
    // After the 12 pixels of side padding the width left for the name is 1 - 12 = -11, so
    // measuring and laying out must agree even for a negative width.
    QTest::newRow("one pixel") << "Ana"
                               << "Centro" << 1;
}

// A card's rows, measured without laying out the texts that fit on one line, are each as high as
// the highest of its texts laid out in its cell, and the padding (8 pixels above and below).
void TestHistorial::rowsAsHighAsTheirHighestText()
{
    QFETCH(QString, nombre);
    QFETCH(QString, sucursal);
    QFETCH(int, width);
    vt::Registro record;
    record.nombre = nombre;
    record.fecha = "2024-03-07";
    record.colre = "00A000";
    record.registro = "Entrada";
    record.hora = "08:59:12";
    record.coldif = "C00000";
    record.diferencia = "-00:00:48";
    record.sucursal = sucursal;
    // The address joins both texts, so the full-width last row is tested with the same difficult
    // characters.
    record.direccion = nombre + " " + sucursal;
    // Measured, then again from the texts kept; and with texts kept from another width, which do
    // not count for this one.
    vt::CardTextHeights texts;
    vt::CardTextHeights wide;
    RecordCard::measure(record, 2000, wide);
    // The first pass starts with nothing kept, the second reuses what the first stored, and the
    // third starts from heights taken at width 2000. All three must give the same card.
    for (vt::CardTextHeights* kept : {&texts, &texts, &wide}) {
        const RecordCard card(record, width, RecordCard::measure(record, width, *kept));
        // Cells of one row share the same top, so they fall into one entry. A QMap is sorted by
        // key, so going through it later visits the rows from top to bottom.
        QMap<int, qreal> highest; // by the top of the row
        for (int i = 0; i < RecordCard::CellCount; ++i) {
            const auto cell = RecordCard::Cell(i);
            const QRect box = card.cellRect(cell);
            // Laid out in the cell, 6 pixels in from either side.
            const auto text = vt::wrappedText(card.cellText(cell),
                                              vt::style::rmedium(RecordCard::cellPixelSize(cell)),
                                              box.width() - 12);
            // value() gives 0 for a row not seen yet, so the first cell sets the height and the
            // later ones can only raise it.
            highest[box.top()] = std::max(highest.value(box.top()), vt::wrappedHeight(*text));
        }
        QCOMPARE(highest.size(), qsizetype(RecordCard::rowCount));
        for (int i = 0; i < RecordCard::CellCount; ++i) {
            const QRect box = card.cellRect(RecordCard::Cell(i));
            // The height is rounded up before the padding is added: a highest text of 18.4 gives
            // 19 + 16 = 35 pixels, and the lower cells of that row get the same 35.
            QCOMPARE(box.height(), int(std::ceil(highest.value(box.top()))) + 16);
        }
        // The rows follow one another; the closing border line ends the card.
        int top = 0;
        for (auto row = highest.cbegin(); row != highest.cend(); ++row) {
            QCOMPARE(row.key(), top);
            // Adds up the rounded heights and not the raw ones; otherwise fractions would build up
            // and the next row's top would not match.
            top += int(std::ceil(row.value())) + 16;
        }
        QCOMPARE(card.height(), top + 1);
    }
}

void TestHistorial::scrollsToTheLastRecord_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("scroll bar to the end") << "bar";
    QTest::newRow("End key") << "end";
    QTest::newRow("wheel") << "wheel";
}

void TestHistorial::scrollsToTheLastRecord()
{
    QFETCH(QString, how);
    // Forty records are far more than fit in the view, so the scroll bar has a range to move
    // through.
    server_.on("registros.php", Behaviour::reply(namedRecords(40)));
    TestTerminal terminal(server_.baseUrl());
    Historial* screen = open(terminal);
    QTRY_VERIFY(!isLoading(screen));
    RecordList* list = recordList(screen);
    QTRY_VERIFY(list->isVisible());
    QCOMPARE(list->recordsInView().first(), 0);
    QScrollBar* bar = list->verticalScrollBar();
    QVERIFY(bar->isVisible());
    if (how == "bar") {
        bar->setValue(bar->maximum());
    } else if (how == "end") {
        // The key is sent to the list itself, which is given the focus first as it would have it
        // in use.
        list->setFocus(Qt::TabFocusReason);
        QTest::keyClick(list, Qt::Key_End);
    } else {
        // One notch: three steps of 20 pixels, as before; then notches to the end.
        QWheelEvent notch(QPointF(100, 100), list->viewport()->mapToGlobal(QPointF(100, 100)),
                          QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        // The bar starts at 0, so one notch of -120 must leave it at exactly 3 x 20 = 60.
        QApplication::sendEvent(list->viewport(), &notch);
        QCOMPARE(bar->value(), 60);
        // The same event is sent again until the end is reached. The limit of 1000 turns keeps a
        // list that has stopped moving from hanging the test.
        for (int i = 0; i < 1000 && bar->value() < bar->maximum(); ++i)
            QApplication::sendEvent(list->viewport(), &notch);
    }
    QCOMPARE(bar->value(), bar->maximum());
    QCOMPARE(list->recordsInView().last(), 39);
    // The last card ends 12 pixels above the bottom of the list.
    QCOMPARE(list->cardRect(39).bottom() + 1 + 12, list->viewport()->height());
    QVERIFY(!list->recordsInView().contains(0));
    QTRY_COMPARE(cardNames(list).last(), QString("Trabajador 39"));
}

void TestHistorial::keysMoveFromCardToCard_data()
{
    QTest::addColumn<bool>("byKeyboard");
    QTest::newRow("focus from Tab: the card is framed") << true;
    QTest::newRow("focus from a tap: nothing framed") << false;
}

// Both rows move through the cards in the same way; what differs is whether the current card gets
// a frame.
void TestHistorial::keysMoveFromCardToCard()
{
    QFETCH(bool, byKeyboard);
    server_.on("registros.php", Behaviour::reply(namedRecords(40)));
    TestTerminal terminal(server_.baseUrl());
    Historial* screen = open(terminal);
    // Qt gives an application focus widget only while one of its windows is active, and the focus
    // checks below depend on it.
    QVERIFY(QTest::qWaitForWindowActive(terminal.window()));
    QTRY_VERIFY(!isLoading(screen));
    RecordList* list = recordList(screen);
    QTRY_VERIFY(list->isVisible());
    if (byKeyboard) {
        // Starts from the back control so that a real Tab press carries the focus into the list;
        // the reason for the focus change decides about the frame.
        appBar(screen)->leadingButton()->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    } else {
        // A tap on the first card gives the focus and leaves row 0 as the starting point, so the
        // same two key presses lead to row 2 either way.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->cardRect(0).center());
    }
    QCOMPARE(QApplication::focusWidget(), list);
    // The frame: a dark blue line 4 pixels outside the card's left edge.
    auto framed = [list](int row) {
        const QRect card = list->cardRect(row);
        // With the card's left edge at 12 this reads column 8, in the white gap, so the frame
        // can't be confused with the card's own border.
        return pixelAt(list->viewport(), QPoint(card.left() - 4, card.center().y())) ==
               QColor::fromRgba(0xFF02335E);
    };
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Down);
    const int current = list->currentIndex().row();
    QCOMPARE(current, 2);
    QCOMPARE(framed(current), byKeyboard);
    // The frame must move along with the current card and leave nothing behind on the one before.
    QVERIFY(!framed(current - 1));
    // Down to a card below the view scrolls it in, whole.
    for (int i = 0; i < 5; ++i)
        QTest::keyClick(list, Qt::Key_Down);
    // Row 2 plus five presses is row 7, which is not in view at the start and so needs scrolling.
    QCOMPARE(list->currentIndex().row(), 7);
    QVERIFY(list->viewport()->rect().contains(list->cardRect(7)));
    QVERIFY(list->verticalScrollBar()->value() > 0);
    QVERIFY(!list->recordsInView().contains(0));
}

void TestHistorial::longDay()
{
    // A size at which laying out or creating something for each record would show.
    server_.on("registros.php", Behaviour::reply(namedRecords(5000)));
    TestTerminal terminal(server_.baseUrl());
    Historial* screen = open(terminal);
    QTRY_VERIFY_WITH_TIMEOUT(!isLoading(screen), 20000);
    RecordList* list = recordList(screen);
    QCOMPARE(list->count(), 5000);
    QCOMPARE(list->model()->rowCount(), 5000);
    QCOMPARE(cardNames(list).first(), QString("Trabajador 0"));
    QVERIFY(list->recordsInView().size() <= 5);
    // No widget per record: the cards are drawn by the list.
    QVERIFY(list->viewport()->findChildren<QWidget*>().isEmpty());

    // Through the whole day a page at a time: the cards laid out at any moment stay few.
    QScrollBar* bar = list->verticalScrollBar();
    // repaint() draws at once instead of leaving it to the event loop, so each page really passes
    // through the delegate and fills its store of cards. Without it the many scroll steps could
    // merge into one paint and the limit below would prove little.
    for (int value = 0; value < bar->maximum(); value += bar->pageStep()) {
        bar->setValue(value);
        list->viewport()->repaint();
    }
    bar->setValue(bar->maximum());
    list->viewport()->repaint();
    // The number of cards kept is limited by the delegate, not by how far the list was scrolled.
    QVERIFY(list->cardDelegate()->laidOutCards() <= vt::RecordDelegate::keptCards);
    QCOMPARE(cardNames(list).last(), QString("Trabajador 4999"));

    // A card in the middle brought to the top.
    list->scrollToRecord(2500);
    QCOMPARE(list->recordsInView().first(), 2500);
    // The 12 pixel gap stays above the card, so the card before it ends just above the view and
    // row 2500 is the first one reported.
    QCOMPARE(list->cardRect(2500).top(), 12);
}

void TestHistorial::design()
{
    // One colour is stored with "#" and one without; both must be understood.
    vt::testing::storeSettings({{"cfondo", "#5b2c6f"}, {"ciconos", "ffcc00"}});
    TestTerminal terminal(server_.baseUrl());
    Historial* screen = open(terminal);
    // Read right after opening: the bar starts with the built-in colour, and the stored one
    // arrives a moment later, which is why the next colour check retries.
    QCOMPARE(appBar(screen)->background(), QColor::fromRgba(0xFF033F75));
    QCOMPARE(appBar(screen)->logo()->source(), vt::Diseno::packagedLogo);
    QTRY_COMPARE(appBar(screen)->background(), QColor::fromRgba(0xFF5B2C6F));
    // Needs no retry of its own, so the icon colour must be in place by the time the background
    // has changed.
    QCOMPARE(appBar(screen)->iconColour(), QColor::fromRgba(0xFFFFCC00));
    // No logo is among the stored settings, so the packaged one stays after the colours have been
    // applied.
    QCOMPARE(appBar(screen)->logo()->source(), vt::Diseno::packagedLogo);
    QCOMPARE(appBar(screen)->leadingButton()->text(), QString("arrow_back"));
}

// Supplies main() with the application object that widgets need. The .moc file is included after
// it because the class with Q_OBJECT is declared in a source file, not in a header.
QTEST_MAIN(TestHistorial)
#include "tst_historial.moc"
