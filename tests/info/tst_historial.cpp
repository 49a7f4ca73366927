// The history of a day: the request, the reply kinds and what each shows, failures, the record
// cards (texts, colours, look), lazily created cards for a long day, late replies.
#include "infotest.h"

#include "info/historial.h"
#include "info/recordlist.h"
#include "settings/diseno.h"
#include "ui/appbar.h"
#include "ui/images.h"

#include <QNetworkAccessManager>
#include <QScrollBar>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>

using namespace infotest;
using vt::Historial;
using vt::RecordCard;
using vt::RecordList;
using vt::testing::Behaviour;
using vt::testing::ScriptedServer;
using vt::testing::TestTerminal;

namespace {

const QString kConnectionError = "Http Connection Error";

Behaviour closes()
{
    Behaviour behaviour;
    behaviour.closeWithoutAnswer = true;
    return behaviour;
}

QStringList cardNames(RecordList* list)
{
    QStringList names;
    for (RecordCard* card : list->cards())
        names << card->cellText(RecordCard::Nombre);
    return names;
}

} // namespace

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
    void cardColours_data();
    void cardColours();
    void longTextsWrap();
    void longDay();
    void design();

private:
    Historial* open(TestTerminal& terminal, const QString& day = "2024-03-07",
                    const QString& password = "123456")
    {
        return openOver(terminal, new Historial(terminal.context(), day, password));
    }
    ScriptedServer server_;
};

void TestHistorial::initTestCase()
{
    vt::testing::captureConsole();
    QVERIFY(server_.listen());
}

void TestHistorial::init()
{
    vt::testing::clearStoredSettings();
    server_.clearRequests();
    server_.on("registros.php", Behaviour::reply("null"));
    vt::testing::consoleLines().clear();
}

void TestHistorial::request()
{
    vt::testing::storeSettings({{"usuario", "acct-5"}});
    TestTerminal terminal(server_.baseUrl());
    Historial* screen = open(terminal, "2024-03-07", "");
    QCOMPARE(screen->storedUser(), QString("acct-5"));
    QTRY_COMPARE(server_.requestsFor("registros.php").size(), 1);
    const auto sent = server_.requestsFor("registros.php").first();
    QCOMPARE(sent.method, QByteArray("POST"));
    QCOMPARE(sent.form, (QList<QPair<QString, QString>>{
                            {"usuario", "acct-5"}, {"fecha", "2024-03-07"}, {"passtrabus", ""}}));
    QTRY_VERIFY(!screen->isLoading());
    QCOMPARE(server_.requestsFor("registros.php").size(), 1); // loads once
}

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
    QTest::newRow("empty array") << Behaviour::reply("[]") << "" << QStringList{};
    QTest::newRow("two records in reply order")
        << Behaviour::reply(two, "application/json") << "" << QStringList{"Zoe", "Ana"};
    QTest::newRow("status 500 is not looked at")
        << Behaviour::reply("null", "text/html", 500) << "No tienes ningún registro este día"
        << QStringList{};
    QTest::newRow("Latin-1 without a charset")
        << Behaviour::reply(QString::fromUtf8(json(QJsonArray{record("Peñón")})).toLatin1(),
                            "text/html")
        << "" << QStringList{"Peñón"};
    QTest::newRow("null and a line break")
        << Behaviour::reply("null\n") << kConnectionError << QStringList{};
    QTest::newRow("a number where a text belongs")
        << Behaviour::reply(json(QJsonArray{record("Ana", {{"hora", 859}})})) << kConnectionError
        << QStringList{};
    QTest::newRow("a colour that is not hexadecimal")
        << Behaviour::reply(json(QJsonArray{record("Ana", {{"colre", "rojo"}})}))
        << kConnectionError << QStringList{};
    QTest::newRow("not JSON") << Behaviour::reply("<html>Error</html>") << kConnectionError
                              << QStringList{};
    QTest::newRow("connection closed") << closes() << kConnectionError << QStringList{};
}

void TestHistorial::replies()
{
    QFETCH(Behaviour, behaviour);
    QFETCH(QString, message);
    QFETCH(QStringList, cards);
    server_.on("registros.php", behaviour);

    TestTerminal terminal(server_.baseUrl());
    Historial* screen = open(terminal, "2024-03-07");
    // Busy until the reply.
    QVERIFY(screen->isLoading());
    QVERIFY(screen->busyIndicator()->isVisible());
    QVERIFY(!screen->dateBar()->isVisible());

    QTRY_VERIFY_WITH_TIMEOUT(!screen->isLoading(), 10000);
    QVERIFY(!screen->busyIndicator()->isVisible());
    QVERIFY(screen->dateBar()->isVisible());
    QCOMPARE(screen->dateBar()->text(), QString("2024-03-07"));
    QCOMPARE(screen->isMessageVisible(), !message.isEmpty());
    QCOMPARE(screen->messageLabel()->isVisible(), !message.isEmpty());
    QCOMPARE(screen->message(), message);
    if (!message.isEmpty()) {
        QCOMPARE(screen->messageLabel()->text(), message);
        QCOMPARE(screen->messageLabel()->font().pixelSize(), 16);
        QCOMPARE(screen->messageLabel()->font().family(), QString("rregular"));
        QCOMPARE(screen->messageLabel()->textFormat(), Qt::PlainText);
    }
    QCOMPARE(screen->records().size(), cards.size());
    QTRY_COMPARE(cardNames(screen->list()), cards);
    // The history's back control returns to the screen below.
    QTest::mouseClick(screen->appBar()->leadingButton(), Qt::LeftButton);
    QCOMPARE(terminal.navigator()->top()->objectName(), QString("below"));
}

void TestHistorial::neverAnswered()
{
    waitsWithoutTimeLimit<Historial>(server_, "registros.php",
                                     [this](TestTerminal& terminal) { return open(terminal); });
}

void TestHistorial::lateReplyDropped()
{
    dropsLateReply<Historial>(server_, "registros.php",
                              [this](TestTerminal& terminal) { return open(terminal); });
}

void TestHistorial::card()
{
    server_.on("registros.php", Behaviour::reply(json(
                                    QJsonArray{record("Ana & Bea", {{"sucursal", "Norte&Sur"}})})));
    TestTerminal terminal(server_.baseUrl());
    Historial* screen = open(terminal);
    QTRY_VERIFY(!screen->isLoading());
    RecordCard* card = screen->list()->card(0);
    QVERIFY(card);
    QVERIFY(card->isVisible());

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
        QCOMPARE(card->cellText(cell), text);

    // Looks: text colour, background and size of each cell.
    auto look = [card](C::Cell cell) {
        const C::Look l = card->cellLook(cell);
        return std::make_tuple(l.text, l.background, l.pixelSize);
    };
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
    QCOMPARE(look(C::RegistroValue), std::make_tuple(QColor::fromRgba(0xFF00A000), white, 14));
    QCOMPARE(look(C::DiferenciaValue), std::make_tuple(QColor::fromRgba(0xFFC00000), white, 14));
    for (C::Cell cell : {C::HoraValue, C::SucursalValue, C::DireccionValue})
        QCOMPARE(look(cell), std::make_tuple(black, white, 14));

    // Geometry: five rows, the third of four equal columns (header over value).
    const QRect nombre = card->cellRect(C::Nombre);
    QCOMPARE(nombre.width(), card->width());
    QVERIFY(card->cellRect(C::Fecha).top() >= nombre.bottom());
    const int quarter = card->width() / 4;
    for (C::Cell cell : {C::RegistroHeader, C::HoraHeader, C::DiferenciaHeader, C::SucursalHeader})
        QVERIFY(qAbs(card->cellRect(cell).width() - quarter) <= 1);
    QCOMPARE(card->cellRect(C::HoraValue).left(), card->cellRect(C::HoraHeader).left());
    QVERIFY(card->cellRect(C::HoraValue).top() >= card->cellRect(C::HoraHeader).bottom());
    QVERIFY(card->cellRect(C::DireccionHeader).top() >= card->cellRect(C::SucursalValue).bottom());
    QVERIFY(card->cellRect(C::DireccionValue).top() >= card->cellRect(C::DireccionHeader).bottom());
    QCOMPARE(card->cellRect(C::DireccionValue).width(), card->width());

    // As drawn: borders, backgrounds, the coloured registration text.
    const QImage image = card->grab().toImage();
    QCOMPARE(image.pixelColor(0, nombre.center().y()), QColor::fromRgba(0xFFBBBCBE));
    QCOMPARE(image.pixelColor(4, nombre.center().y()), slate);
    QCOMPARE(image.pixelColor(4, card->cellRect(C::Fecha).center().y()), greyBlue);
    QCOMPARE(image.pixelColor(4, card->cellRect(C::HoraHeader).center().y()), header);
    QCOMPARE(image.pixelColor(4, card->cellRect(C::HoraValue).center().y()), white);
    bool green = false;
    const QRect registro = card->cellRect(C::RegistroValue);
    for (int y = registro.top(); y <= registro.bottom() && !green; ++y)
        for (int x = registro.left(); x <= registro.right() && !green; ++x)
            green = image.pixelColor(x, y) == QColor::fromRgba(0xFF00A000);
    QVERIFY(green);
}

void TestHistorial::cardColours_data()
{
    QTest::addColumn<QString>("colre");
    QTest::addColumn<QString>("coldif");
    QTest::addColumn<QColor>("registro");
    QTest::addColumn<QColor>("diferencia");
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
    server_.on(
        "registros.php",
        Behaviour::reply(json(QJsonArray{record("Ana", {{"colre", colre}, {"coldif", coldif}})})));
    TestTerminal terminal(server_.baseUrl());
    Historial* screen = open(terminal);
    QTRY_VERIFY(!screen->isLoading());
    RecordCard* card = screen->list()->card(0);
    QVERIFY(card);
    QCOMPARE(card->cellLook(RecordCard::RegistroValue).text, registro);
    QCOMPARE(card->cellLook(RecordCard::DiferenciaValue).text, diferencia);
}

void TestHistorial::longTextsWrap()
{
    const QString longAddress = QString("Calle ") + QString(60, 'x') + " número 1234, colonia " +
                                QString("Centro ").repeated(40);
    server_.on("registros.php",
               Behaviour::reply(json(QJsonArray{
                   record("Ana"), record(QString("N").repeated(200), {{"direccion", longAddress}}),
                   record("Cy")})));
    TestTerminal terminal(server_.baseUrl());
    Historial* screen = open(terminal);
    QTRY_VERIFY(!screen->isLoading());
    RecordList* list = screen->list();
    QTRY_COMPARE(list->cards().size(), 3);
    RecordCard* plain = list->card(0);
    RecordCard* wrapped = list->card(1);
    QVERIFY(wrapped->height() > plain->height() + 40);
    QVERIFY(wrapped->geometry().right() < list->viewport()->width());
    QVERIFY(wrapped->cellRect(RecordCard::DireccionValue).height() >
            plain->cellRect(RecordCard::DireccionValue).height() * 2);
    // The cards follow one another without overlapping.
    QVERIFY(wrapped->y() > plain->geometry().bottom());
    QVERIFY(list->card(2)->y() > wrapped->geometry().bottom());
}

void TestHistorial::longDay()
{
    QJsonArray records;
    for (int i = 0; i < 5000; ++i)
        records.append(record(QStringLiteral("Trabajador %1").arg(i)));
    server_.on("registros.php", Behaviour::reply(json(records)));
    TestTerminal terminal(server_.baseUrl());
    Historial* screen = open(terminal);
    QTRY_VERIFY_WITH_TIMEOUT(!screen->isLoading(), 20000);
    RecordList* list = screen->list();
    QCOMPARE(list->count(), 5000);
    // Only the cards in view (and a little beyond) exist.
    QVERIFY2(list->cards().size() <= 12, qPrintable(QString::number(list->cards().size())));
    QVERIFY(list->card(0));
    QCOMPARE(list->card(0)->cellText(RecordCard::Nombre), QString("Trabajador 0"));

    // To the end: the last record is shown, the first cards are gone.
    QScrollBar* bar = list->verticalScrollBar();
    for (int i = 0; i < 5 && !list->card(4999); ++i)
        bar->setValue(bar->maximum());
    QVERIFY(list->card(4999));
    QCOMPARE(list->card(4999)->cellText(RecordCard::Nombre), QString("Trabajador 4999"));
    QVERIFY(list->card(4999)->geometry().bottom() < list->viewport()->height());
    QVERIFY(!list->card(0));
    QVERIFY(list->cards().size() <= 12);

    // A wheel turn in the middle moves the view down.
    list->scrollToRecord(2500);
    QVERIFY(list->card(2500));
    const int before = list->card(2500)->y();
    QWheelEvent wheel(QPointF(100, 100), list->viewport()->mapToGlobal(QPointF(100, 100)), QPoint(),
                      QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(list->viewport(), &wheel);
    QVERIFY(list->card(2500));
    QVERIFY(list->card(2500)->y() < before);
}

void TestHistorial::design()
{
    vt::testing::storeSettings({{"cfondo", "#5b2c6f"}, {"ciconos", "ffcc00"}});
    TestTerminal terminal(server_.baseUrl());
    Historial* screen = open(terminal);
    QCOMPARE(screen->appBar()->background(), QColor::fromRgba(0xFF033F75));
    QCOMPARE(screen->appBar()->logo()->source(), vt::Diseno::packagedLogo);
    QTRY_COMPARE(screen->designCopies().cfondo, QString("0xff5b2c6f"));
    QCOMPARE(screen->appBar()->background(), QColor::fromRgba(0xFF5B2C6F));
    QCOMPARE(screen->appBar()->iconColour(), QColor::fromRgba(0xFFFFCC00));
    QCOMPARE(screen->appBar()->logo()->source(), vt::Diseno::packagedLogo);
    QCOMPARE(screen->appBar()->leadingButton()->text(), QString("arrow_back"));
}

QTEST_MAIN(TestHistorial)
#include "tst_historial.moc"
