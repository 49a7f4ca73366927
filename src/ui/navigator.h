#pragma once
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

namespace vt {

// How a route is drawn.
enum class RouteKind {
    Page,             // opaque, covers the window
    FullscreenDialog, // opaque; its app bar carries a close control instead of a back arrow
    Dialog,      // drawn over the routes below behind a dim barrier; the barrier does not close it;
                 // the keyboard focus goes to its first control whenever it is on top
    StartDrawer, // slides in from the left over a scrim; a click on the scrim is a back
    EndDrawer,   // the same from the right
};

// A screen that wants a say when the user tries to go back from it.
class BackHandler {
public:
    virtual ~BackHandler() = default;
    // Return true to refuse the back navigation (the screen handles it itself).
    virtual bool refuseBack() = 0;
};

class RouteHost;

// The one stack of routes drawn inside the main window. Routes own their screens: a removed
// route's screen is hidden at once and destroyed when control returns to the event loop.
class Navigator : public QWidget {
    Q_OBJECT
public:
    using Factory = std::function<QWidget*()>;

    explicit Navigator(QWidget* parent = nullptr);
    ~Navigator() override;

    // The named routes; each opening builds a new screen.
    void setRouteTable(QHash<QString, Factory> table);

    // push: the new route goes on top.
    QWidget* pushNamed(const QString& name);
    void push(QWidget* screen, RouteKind kind = RouteKind::Page, const QString& name = {});
    // replace-all: the new route becomes the only one.
    QWidget* replaceAllNamed(const QString& name);
    void replaceAll(QWidget* screen, const QString& name = {});
    // back: closes the top route unless its screen refuses. Returns true when a route closed.
    bool back();
    // Closes the route of `screen` wherever it is in the stack (a dialog closing itself).
    void remove(QWidget* screen);

    QWidget* top() const;
    RouteKind topKind() const;
    int depth() const { return routes_.size(); }
    QList<QWidget*> screens() const;
    QStringList names() const;
    // Moves the keyboard focus to the first (next) or last control of the top route, as Tab and
    // Backtab do inside it; false when there is no route.
    bool focusTopRoute(bool next);

signals:
    void changed();
    // Every named move, before its screen is built.
    void routeRequested(const QString& name);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Route {
        RouteHost* host;
        QPointer<QWidget> screen;
        RouteKind kind;
        QString name;
    };
    QWidget* build(const QString& name);
    void insertRoute(QWidget* screen, RouteKind kind, const QString& name);
    void discard(Route& route);
    void restack();

    QHash<QString, Factory> table_;
    QList<Route> routes_;
};

} // namespace vt
