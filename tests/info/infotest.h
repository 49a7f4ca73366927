#pragma once
// Helpers shared by the tests of the calendar, the history and the profile.
#include "common/context.h"
#include "info/calendario.h"
#include "info/historial.h"
#include "info/monthcalendar.h"
#include "info/perfil.h"
#include "info/recordlist.h"
#include "service/request.h"
#include "settings/diseno.h"
#include "support/console.h"
#include "support/harness.h"
#include "support/scriptedserver.h"
#include "ui/appbar.h"
#include "ui/navigator.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVariantMap>
#include <functional>

namespace infotest {

// The widgets of the screens, found by the object names the screens give them, as a user finds
// them by what they show.
template <class T = QWidget> T* child(const QWidget* screen, const QString& name)
{
    return screen ? screen->findChild<T*>(name) : nullptr;
}

// What the calendar, history, profile and benefits screens share: the app bar, the grey title
// band, the busy indicator of a screen that loads its content, the screen's design record.
inline vt::AppBar* appBar(const QWidget* screen)
{
    return screen->findChild<vt::AppBar*>();
}
inline QLabel* titleBar(const QWidget* screen)
{
    return child<QLabel>(screen, QStringLiteral("screenTitle"));
}
inline QWidget* busyIndicator(const QWidget* screen)
{
    return child(screen, QStringLiteral("busyView"));
}
inline vt::Diseno* designRecord(const QWidget* screen)
{
    return screen->findChild<vt::Diseno*>();
}

// The calendar: the month view, the password field, "Buscar", the scrolling page.
inline vt::MonthCalendar* monthCalendar(const vt::Calendario* screen)
{
    return screen->findChild<vt::MonthCalendar*>();
}
inline QLineEdit* workerPasswordField(const vt::Calendario* screen)
{
    return child<QLineEdit>(screen, QStringLiteral("workerPassword"));
}
inline QPushButton* buscarButton(const vt::Calendario* screen)
{
    return child<QPushButton>(screen, QStringLiteral("buscarButton"));
}
inline QScrollArea* scrollArea(const vt::Calendario* screen)
{
    return child<QScrollArea>(screen, QStringLiteral("calendarScroll"));
}

// The profile: busy until its reply has been applied, then the page or the failure text.
inline bool isLoading(const vt::Perfil* screen)
{
    return !busyIndicator(screen)->isHidden();
}
inline QLabel* failureLabel(const vt::Perfil* screen) // null unless the load failed
{
    return child<QLabel>(screen, QStringLiteral("profileFailure"));
}
inline QScrollArea* profilePage(const vt::Perfil* screen) // null until loaded
{
    return child<QScrollArea>(screen, QStringLiteral("profileScroll"));
}
inline vt::ProfilePhoto* profilePhoto(const vt::Perfil* screen)
{
    return child<vt::ProfilePhoto>(screen, QStringLiteral("profilePhoto"));
}
inline QLabel* nameLabel(const vt::Perfil* screen)
{
    return child<QLabel>(screen, QStringLiteral("profileName"));
}
inline QLabel* idCaption(const vt::Perfil* screen)
{
    return child<QLabel>(screen, QStringLiteral("profileIdCaption"));
}
inline QLabel* idLabel(const vt::Perfil* screen)
{
    return child<QLabel>(screen, QStringLiteral("profileId"));
}
// The detail lines, top to bottom: icon, text and the rule under them.
inline QLabel* lineIcon(const vt::Perfil* screen, vt::Perfil::Line line)
{
    return screen->findChildren<QLabel*>(QStringLiteral("profileLineIcon")).value(line);
}
inline QLabel* lineText(const vt::Perfil* screen, vt::Perfil::Line line)
{
    return screen->findChildren<QLabel*>(QStringLiteral("profileLine")).value(line);
}
inline QWidget* lineRule(const vt::Perfil* screen, vt::Perfil::Line line)
{
    return screen->findChildren<QWidget*>(QStringLiteral("profileRule")).value(line);
}

// The history: busy until its reply has been applied, then the day's bar and either the message
// or the record list.
inline bool isLoading(const vt::Historial* screen)
{
    return !busyIndicator(screen)->isHidden();
}
inline QLabel* dateBar(const vt::Historial* screen)
{
    return child<QLabel>(screen, QStringLiteral("dateBar"));
}
inline QLabel* historyMessage(const vt::Historial* screen)
{
    return child<QLabel>(screen, QStringLiteral("historyMessage"));
}
inline vt::RecordList* recordList(const vt::Historial* screen)
{
    return screen->findChild<vt::RecordList*>();
}

// Opens `screen` above a plain page, as the menu's "Historia" does above a clock-in screen.
template <class Screen> Screen* openOver(vt::testing::TestTerminal& terminal, Screen* screen)
{
    terminal.window()->prepare();
    auto* below = new QLabel(QStringLiteral("below"));
    below->setObjectName(QStringLiteral("below"));
    terminal.navigator()->replaceAll(below, QStringLiteral("/below"));
    terminal.navigator()->push(screen);
    return screen;
}

// `values` with keys replaced or added by `changes` (an invalid QVariant removes one).
inline QVariantMap changed(QVariantMap values, const QVariantMap& changes)
{
    for (auto it = changes.cbegin(); it != changes.cend(); ++it) {
        if (it.value().isValid())
            values.insert(it.key(), it.value());
        else
            values.remove(it.key());
    }
    return values;
}

// One record object of a registros.php reply, with `changes`.
inline QJsonObject record(const QString& nombre, const QVariantMap& changes = {})
{
    const QVariantMap values = {{"id", "17"},
                                {"nombre", nombre},
                                {"fecha", "2024-03-07"},
                                {"colre", "#00A000"},
                                {"registro", "Entrada"},
                                {"hora", "08:59:12"},
                                {"coldif", "#C00000"},
                                {"diferencia", "-00:00:48"},
                                {"sucursal", "Sucursal Centro"},
                                {"direccion", "Av. Siempre Viva 742"}};
    return QJsonObject::fromVariantMap(changed(values, changes));
}

// A reply as the client hands it over.
inline vt::ServiceReply okReply(const QString& text)
{
    vt::ServiceReply reply;
    reply.status = vt::ServiceReply::Status::Ok;
    reply.text = text;
    return reply;
}

inline QByteArray json(const QJsonArray& array)
{
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

inline QByteArray json(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Drags horizontally across `widget` with the left button held, in small steps.
inline void drag(QWidget* widget, QPoint from, int dx)
{
    QTest::mousePress(widget, Qt::LeftButton, {}, from);
    const int steps = 10;
    for (int i = 1; i <= steps; ++i) {
        const QPointF at(from.x() + dx * i / steps, from.y());
        QMouseEvent move(QEvent::MouseMove, at, widget->mapToGlobal(at), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(widget, &move);
    }
    QTest::mouseRelease(widget, Qt::LeftButton, {}, QPoint(from.x() + dx, from.y()));
}

// The colour of one pixel of a widget as drawn.
inline QColor pixelAt(QWidget* widget, const QPoint& point)
{
    return widget->grab().toImage().pixelColor(point * widget->devicePixelRatioF());
}

// Waits until the scripted server has answered `count` requests in all.
inline bool waitForAnswers(const vt::testing::ScriptedServer& server, int count)
{
    return QTest::qWaitFor([&] { return server.answeredCount() >= count; }, 10000);
}

template <class Screen> using Opener = std::function<Screen*(vt::testing::TestTerminal&)>;

// A request of `script` that is never answered: well past the client's time-out the screen still
// shows its busy indicator, and its back control leaves it.
template <class Screen>
void waitsWithoutTimeLimit(vt::testing::ScriptedServer& server, const QString& script,
                           Opener<Screen> open)
{
    vt::testing::Behaviour silent;
    silent.neverAnswer = true;
    server.on(script, silent);
    // A client that gives up on other requests after 0.4 s.
    vt::testing::TestTerminal terminal(server.baseUrl(), {}, vt::testing::timeoutTimings());
    Screen* screen = open(terminal);
    QTRY_COMPARE(server.requestsFor(script).size(), 1);
    QTest::qWait(int(terminal.context().timings.requestTimeout.count()) * 3);
    QVERIFY(busyIndicator(screen)->isVisible());
    QVERIFY(appBar(screen)->leadingButton()->isVisible());
    QTest::mouseClick(appBar(screen)->leadingButton(), Qt::LeftButton);
    QCOMPARE(terminal.navigator()->top()->objectName(), QString("below"));
    server.closeConnections();
}

// A reply of `script` that arrives after the screen was left is dropped: the reply is one that,
// were it handled, would be written to the console as unreadable.
template <class Screen>
void dropsLateReply(vt::testing::ScriptedServer& server, const QString& script, Opener<Screen> open)
{
    vt::testing::Behaviour late = vt::testing::Behaviour::reply("unreadable");
    late.delayMs = 300;
    server.on(script, late);
    vt::testing::TestTerminal terminal(server.baseUrl());
    QPointer<Screen> screen = open(terminal);
    QTRY_COMPARE(server.requestsFor(script).size(), 1);
    QTest::mouseClick(appBar(screen)->leadingButton(), Qt::LeftButton);
    vt::testing::flushDeletes();
    QVERIFY(!screen);
    QSignalSpy finished(terminal.context().service->network(), &QNetworkAccessManager::finished);
    QVERIFY(finished.wait(10000));
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QVERIFY(!vt::testing::consoleContains(script + ":"));
    QCOMPARE(terminal.navigator()->depth(), 1);
    QCOMPARE(terminal.navigator()->top()->objectName(), QString("below"));
}

} // namespace infotest
