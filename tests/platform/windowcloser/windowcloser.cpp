// A generic Qt plugin that closes a program's window once it is on screen. Loaded into an
// unchanged program through Qt's own variables,
//   QT_PLUGIN_PATH=<folder holding generic/>  QT_QPA_GENERIC_PLUGINS=vtwindowcloser
// it waits for the first top-level window to be exposed, writes
//   "vtwindowcloser: closing the <width>x<height> window"
// to standard error and closes that window through the platform window, the way the window
// system delivers a click on the close button. Whatever the program does then (ending or not) is
// for the caller to watch.
#include <QEvent>
#include <QGenericPlugin>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <QWindow>
#include <cstdio>

namespace {

class WindowCloser : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Expose || closing_)
            return false;
        auto* window = qobject_cast<QWindow*>(watched);
        if (!window || !window->isTopLevel() || window->type() != Qt::Window)
            return false;
        closing_ = true;
        // From the event loop: the expose event is still being delivered.
        QTimer::singleShot(0, this, [window = QPointer<QWindow>(window)] {
            if (!window)
                return;
            std::fprintf(stderr, "vtwindowcloser: closing the %dx%d window\n", window->width(),
                         window->height());
            std::fflush(stderr);
            window->close();
        });
        return false;
    }

private:
    bool closing_ = false;
};

} // namespace

class WindowCloserPlugin : public QGenericPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "windowcloser.json")
public:
    QObject* create(const QString& key, const QString& parameters) override
    {
        Q_UNUSED(parameters);
        if (key.compare(QLatin1String("vtwindowcloser"), Qt::CaseInsensitive) != 0)
            return nullptr;
        // The application deletes the object it gets at its end.
        auto* closer = new WindowCloser;
        QCoreApplication::instance()->installEventFilter(closer);
        return closer;
    }
};

#include "windowcloser.moc"
