// Pictures of the worker information screens, compared with their references: the calendar with
// a chosen day, the history (cards, a message, a failure) and the profile (loaded and failed),
// against a scripted service.
#include "info/calendario.h"
#include "info/historial.h"
#include "info/infotest.h"
#include "info/monthcalendar.h"
#include "info/perfil.h"
#include "support/harness.h"
#include "support/pictures.h"
#include "support/scriptedserver.h"
#include "support/snapshot.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QtTest>

using vt::testing::Behaviour;
using vt::testing::ScriptedServer;
using vt::testing::TestTerminal;

namespace {

// Builds one history entry with the keys of the service's reply. The id, date, branch and address
// are the same in each entry, so the cards differ just in what the six arguments set.
QJsonObject record(const QString& nombre, const QString& registro, const QString& hora,
                   const QString& colre, const QString& diferencia, const QString& coldif)
{
    return QJsonObject{{"id", "1"},
                       {"nombre", nombre},
                       {"fecha", "2024-03-07"},
                       {"colre", colre},
                       {"registro", registro},
                       {"hora", hora},
                       {"coldif", coldif},
                       {"diferencia", diferencia},
                       {"sucursal", "Sucursal Peñón"},
                       {"direccion", "Av. Insurgentes Sur 1234, Col. Del Valle, Benito Juárez"}};
}

// Opens `screen` above a plain page, as the menu does.
template <class Screen> Screen* openOver(TestTerminal& terminal, Screen* screen)
{
    // The plain page goes in before the push, so `screen` has a route beneath it. The pointer
    // comes back with its own type, ready for the infotest helpers without a cast.
    terminal.window()->prepare();
    terminal.navigator()->replaceAll(new QLabel("below"), "/below");
    terminal.navigator()->push(screen);
    return screen;
}

} // namespace

class SnapInfo : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init() { vt::testing::clearStoredSettings(); }

    void calendario();
    void historial_data();
    void historial();
    void perfil_data();
    void perfil();

private:
    ScriptedServer server_;
};

void SnapInfo::initTestCase()
{
    // Listening comes before any use of baseUrl(): perfil_data() builds the photo's address from
    // it, and QtTest calls the data functions after initTestCase(). A failure here makes QtTest
    // skip the tests.
    QVERIFY(server_.listen());
    server_.on(
        "/fotos/ana.png",
        Behaviour::reply(vt::testing::pngBytes({300, 400}, QColor(0x8D, 0x6E, 0x63)), "image/png"));
}

void SnapInfo::calendario()
{
    TestTerminal terminal(server_.baseUrl());
    // A fixed moment, 7 March 2024 at 9:00, is passed in so that the picture does not depend on
    // the day the test runs.
    auto* screen =
        openOver(terminal,
                 new vt::Calendario(terminal.context(), QDateTime(QDate(2024, 3, 7), QTime(9, 0))));
    vt::MonthCalendar* days = infotest::monthCalendar(screen);
    QTest::mouseClick(days, Qt::LeftButton, {}, days->dayRect(QDate(2024, 3, 20)).center());
    QTest::keyClicks(infotest::workerPasswordField(screen), "123456");
    // Compared after the typing, so it also shows that filling in the password leaves the chosen
    // day alone.
    QCOMPARE(days->selectedDate(), QDate(2024, 3, 20));
    VT_VERIFY_SNAPSHOT(terminal.window(), "calendario");
}

void SnapInfo::historial_data()
{
    QTest::addColumn<Behaviour>("behaviour");
    // The entries mix colours with and without a leading #, and negative, positive and unsigned
    // differences. Times and differences fit whole hours where they can: 08:58:10 is 00:01:50
    // before 09:00:00, and 14:02:45 is 00:02:45 after 14:00:00.
    const QJsonArray records = {
        record("Ana Pérez", "Entrada", "08:58:10", "#00A000", "-00:01:50", "#00A000"),
        record("Ana Pérez", "Salida", "14:02:45", "C00000", "+00:02:45", "C00000"),
        record("Ana Pérez", "Entrada", "15:10:00", "#1565C0", "00:00:00", "333333"),
        record("Ana Pérez", "Salida", "19:00:31", "#00A000", "00:00:31", "#C00000")};
    QTest::newRow("historial") << Behaviour::reply(
        QJsonDocument(records).toJson(QJsonDocument::Compact), "application/json; charset=utf-8");
    // Valid JSON that holds no list of records: the case for the message picture.
    QTest::newRow("historial_mensaje") << Behaviour::reply("null");
    Behaviour closes;
    closes.closeWithoutAnswer = true;
    QTest::newRow("historial_error") << closes;
}

void SnapInfo::historial()
{
    QFETCH(Behaviour, behaviour);
    // The reply is registered before the screen exists, so it is in place whenever the screen
    // sends its request.
    server_.on("registros.php", behaviour);
    TestTerminal terminal(server_.baseUrl());
    auto* screen = openOver(terminal, new vt::Historial(terminal.context(), "2024-03-07", "1"));
    QTRY_VERIFY_WITH_TIMEOUT(!infotest::isLoading(screen), 10000);
    // The row's name is also the picture's name: renaming a row in historial_data() means renaming
    // its reference too.
    VT_VERIFY_SNAPSHOT(terminal.window(), QTest::currentDataTag());
}

void SnapInfo::perfil_data()
{
    QTest::addColumn<Behaviour>("behaviour");
    const QJsonObject profile = {
        {"imagen", server_.baseUrl().toString() + "/fotos/ana.png"},
        {"nombre", "Ana Pérez Gómez"},
        {"idvelmora", "VT-0042"},
        {"puesto", "Cajera"},
        {"correo", "ana.perez.gomez@empresa-de-ejemplo.com.mx"},
        {"telmovil", "55 1234 5678"},
        {"telfijo", "55 8765 4321"},
        {"pais", "México"},
        {"estado", "Jalisco"},
        {"ciudad", "Guadalajara"},
        {"direccion", "Av. Juárez 100, Col. Centro, entre las calles Colón y Degollado, "
                      "C.P. 44100"}};
    QTest::newRow("perfil") << Behaviour::reply(
        QJsonDocument(profile).toJson(QJsonDocument::Compact), "application/json; charset=utf-8");
    // HTML where JSON is expected: the text cannot be parsed, which gives the failure picture.
    QTest::newRow("perfil_error") << Behaviour::reply("<b>Fatal error</b>");
}

void SnapInfo::perfil()
{
    QFETCH(Behaviour, behaviour);
    server_.on("datos_perfil.php", behaviour);
    TestTerminal terminal(server_.baseUrl());
    auto* screen = openOver(terminal, new vt::Perfil(terminal.context()));
    QTRY_VERIFY_WITH_TIMEOUT(!infotest::isLoading(screen), 10000);
    // The photo's address arrives with the profile, so its own request can still be running when
    // loading ends. With a failure label there is no photo to wait for.
    if (!infotest::failureLabel(screen))
        QTRY_VERIFY(infotest::profilePhoto(screen)->hasImage());
    VT_VERIFY_SNAPSHOT(terminal.window(), QTest::currentDataTag());
}

QTEST_MAIN(SnapInfo)
#include "snap_info.moc"
