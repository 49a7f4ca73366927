#pragma once
// Helpers shared by the tests of the sign-in screen, the branch selection and the side menu.
#include "app/terminal.h"
#include "common/menu.h"
#include "settings/store.h"
#include "setup/home.h"
#include "setup/layout_sucursales.h"
#include "support/console.h"
#include "support/harness.h"
#include "ui/appbar.h"
#include "ui/images.h"

#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QScrollArea>
#include <QSettings>
#include <QStringList>
#include <QTest>
#include <optional>

namespace setuptest {

// The routes whose screens come with other parts of the terminal. Tests open stand-ins for them,
// so that the stack move itself (push or replace-all) is visible.
inline const QStringList standInRoutes = {"/completo", "/sinfoto", "/sinubicacion", "/sinnada",
                                          "/calendario"};

inline void useStandIns(vt::testing::TestTerminal& terminal)
{
    auto table = vt::routeTable(terminal.context());
    for (const QString& name : standInRoutes) {
        table.insert(name, [name] {
            auto* page = new QLabel(QStringLiteral("stand-in ") + name);
            page->setObjectName(QStringLiteral("standIn"));
            return page;
        });
    }
    terminal.navigator()->setRouteTable(table);
}

// Everything in the per-user store, read through a store of its own (so: as persisted).
inline QMap<QString, QString> storedAll()
{
    const std::unique_ptr<QSettings> settings = vt::testing::openTestSettings();
    QMap<QString, QString> values;
    for (const QString& key : settings->allKeys())
        values.insert(key, settings->value(key).toString());
    return values;
}

inline std::optional<QString> stored(const QString& key)
{
    const auto all = storedAll();
    if (!all.contains(key))
        return std::nullopt;
    return all.value(key);
}

using vt::testing::captureConsole;
using vt::testing::consoleContains;
using vt::testing::consoleLines;

// The widgets of the screens, found by the object names the screens give them, as a user finds
// them by what they show.
template <class T = QWidget> T* child(const QWidget* screen, const QString& name)
{
    return screen ? screen->findChild<T*>(name) : nullptr;
}

// The sign-in screen: its two pages (the progress indicator, the scrolling form) and the form's
// controls.
inline QWidget* progressView(const vt::Home* home)
{
    return child(home, QStringLiteral("homeProgress"));
}
inline QScrollArea* formArea(const vt::Home* home)
{
    return child<QScrollArea>(home, QStringLiteral("homeForm"));
}
inline QWidget* formContent(const vt::Home* home)
{
    return formArea(home)->widget();
}
// True while the progress indicator is the page shown (until the start-up check has run).
inline bool isLoading(const vt::Home* home)
{
    return !progressView(home)->isHidden();
}
inline QLineEdit* companyField(const vt::Home* home)
{
    return child<QLineEdit>(home, QStringLiteral("companyField"));
}
inline QLineEdit* adminPasswordField(const vt::Home* home)
{
    return child<QLineEdit>(home, QStringLiteral("passwordField"));
}
inline QPushButton* ingresarButton(const vt::Home* home)
{
    return child<QPushButton>(home, QStringLiteral("ingresarButton"));
}
inline QWidget* loginImageBox(const vt::Home* home)
{
    return child(home, QStringLiteral("loginImageBox"));
}
inline vt::ImageView* loginImage(const vt::Home* home)
{
    return child<vt::ImageView>(home, QStringLiteral("loginImage"));
}
// The page colour of the form (the design's cfondo), as the form's viewport is filled.
inline QColor pageColour(const vt::Home* home)
{
    return formArea(home)->viewport()->palette().color(QPalette::Window);
}

// The branch selection: its app bar, its title band and its cards, top to bottom.
inline vt::AppBar* appBar(const vt::Layout_Sucursales* list)
{
    return list->findChild<vt::AppBar*>();
}
inline QLabel* titleBand(const vt::Layout_Sucursales* list)
{
    return child<QLabel>(list, QStringLiteral("screenTitle"));
}
inline QList<QPushButton*> cards(const vt::Layout_Sucursales* list)
{
    return list->findChildren<QPushButton*>(QStringLiteral("branchCard"));
}
inline QStringList cardTexts(const vt::Layout_Sucursales* list)
{
    QStringList texts;
    for (const QPushButton* card : cards(list))
        texts << card->text();
    return texts;
}

// The side menu: an entry by its text, the header with the logo; and the password field of the
// sign-out dialog that its "Cerrar Sesión" opens.
inline QPushButton* menuEntry(const vt::Menu* menu, const QString& text)
{
    for (QPushButton* entry : menu->findChildren<QPushButton*>(QStringLiteral("menuEntry"))) {
        if (entry->text() == text)
            return entry;
    }
    return nullptr;
}
inline QWidget* menuHeader(const vt::Menu* menu)
{
    return child(menu, QStringLiteral("menuHeader"));
}
inline vt::ImageView* menuLogo(const vt::Menu* menu)
{
    return menuHeader(menu)->findChild<vt::ImageView*>();
}
inline QLineEdit* signOutField(const QWidget* dialog)
{
    return child<QLineEdit>(dialog, QStringLiteral("adminPasswordField"));
}

// The sign-in screen once its start-up check has run and the form is shown.
inline vt::Home* homeForm(vt::testing::TestTerminal& terminal)
{
    auto* home = terminal.top<vt::Home>();
    if (!home)
        return nullptr;
    if (!QTest::qWaitFor([home] { return !isLoading(home); }))
        return nullptr;
    return home;
}

// Types a text key by key into a widget, accented letters included.
inline void typeText(QWidget* widget, const QString& text)
{
    for (const QChar c : text) {
        if (c.unicode() < 128)
            QTest::keyClick(widget, char(c.unicode()));
        else
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// Types into both fields and presses "Ingresar", as an administrator would.
inline void typeAndSignIn(vt::Home* home, const QString& companyId, const QString& password)
{
    typeText(companyField(home), companyId);
    typeText(adminPasswordField(home), password);
    QTest::mouseClick(ingresarButton(home), Qt::LeftButton);
}

// Waits until the loading overlay has gone again.
inline bool waitForReply(vt::testing::TestTerminal& terminal, int timeoutMs = 10000)
{
    return QTest::qWaitFor([&terminal] { return !terminal.overlay()->isShown(); }, timeoutMs);
}

// The colour of one pixel of a widget as drawn.
inline QColor pixelAt(QWidget* widget, const QPoint& point)
{
    return widget->grab().toImage().pixelColor(point * widget->devicePixelRatioF());
}

} // namespace setuptest
