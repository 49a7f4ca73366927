#pragma once
// Helpers shared by the tests of the calendar, the history and the profile.
#include "common/context.h"
#include "service/request.h"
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
#include <QMouseEvent>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVariantMap>
#include <functional>

namespace infotest {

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
    QVERIFY(screen->isLoading());
    QVERIFY(screen->busyIndicator()->isVisible());
    QVERIFY(screen->appBar()->leadingButton()->isVisible());
    QTest::mouseClick(screen->appBar()->leadingButton(), Qt::LeftButton);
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
    QTest::mouseClick(screen->appBar()->leadingButton(), Qt::LeftButton);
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
