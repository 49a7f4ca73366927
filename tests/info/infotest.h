#pragma once
// Helpers shared by the tests of the calendar, the history and the profile.
#include "support/console.h"
#include "support/harness.h"
#include "support/scriptedserver.h"
#include "ui/navigator.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMouseEvent>
#include <QTest>
#include <QVariantMap>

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

// One record object of a registros.php reply; `changes` replaces or adds keys (an invalid
// QVariant removes one).
inline QJsonObject record(const QString& nombre, const QVariantMap& changes = {})
{
    QVariantMap values = {{"id", "17"},
                          {"nombre", nombre},
                          {"fecha", "2024-03-07"},
                          {"colre", "#00A000"},
                          {"registro", "Entrada"},
                          {"hora", "08:59:12"},
                          {"coldif", "#C00000"},
                          {"diferencia", "-00:00:48"},
                          {"sucursal", "Sucursal Centro"},
                          {"direccion", "Av. Siempre Viva 742"}};
    for (auto it = changes.cbegin(); it != changes.cend(); ++it) {
        if (it.value().isValid())
            values.insert(it.key(), it.value());
        else
            values.remove(it.key());
    }
    return QJsonObject::fromVariantMap(values);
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

} // namespace infotest
