#pragma once
#include "app/mainwindow.h"
#include "app/terminal.h"
#include "common/context.h"
#include "settings/store.h"
#include "ui/modaldialog.h"
#include "ui/navigator.h"
#include "ui/overlay.h"

#include <QLineEdit>
#include <QMap>
#include <QSettings>
#include <QString>
#include <QWidget>
#include <memory>

namespace vt::testing {

// Waits of the terminal shortened for tests; the request time-out stays generous.
Timings fastTimings();
// The same with a request time-out of 400 ms, for tests about the time-out (against a server
// that never answers).
Timings timeoutTimings();

// The test process's own store: an INI file in a folder named after the test executable in its
// temporary folder, never the terminal's real per-user store (the registry on Windows). Every
// terminal, store and check in the tests uses it.
QString testSettingsFile();
std::unique_ptr<QSettings> openTestSettings();

// Empties the test process's store.
void clearStoredSettings();
// Writes the given keys into the per-user store.
void storeSettings(const QMap<QString, QString>& values);

// While it lives, the per-user store's file cannot be replaced (a folder stands in its place,
// which holds for root too): every write or removal fails. The values already read stay.
class UnwritableStore {
public:
    UnwritableStore();
    ~UnwritableStore();
    UnwritableStore(const UnwritableStore&) = delete;
    UnwritableStore& operator=(const UnwritableStore&) = delete;
    bool isInPlace() const;

private:
    QString file_;
};

// A whole terminal in an offscreen window, with the given platform and service address.
class TestTerminal {
public:
    explicit TestTerminal(const QUrl& serviceBase, const Platform& platform = {},
                          const Timings& timings = fastTimings());
    ~TestTerminal();

    Terminal& terminal() { return terminal_; }
    AppContext& context() { return terminal_.context(); }
    MainWindow* window() const { return terminal_.window(); }
    Navigator* navigator() const { return terminal_.window()->navigator(); }
    OverlayHost* overlay() const { return terminal_.window()->overlay(); }

    // Shows the window and opens "/home".
    void start();

    template <class T> T* top() const { return qobject_cast<T*>(navigator()->top()); }
    // The dialog on top of the stack, if the top route is one.
    ModalDialog* topDialog() const;
    // The text of the message dialog on top, or "" when the top route is not one.
    QString topMessage() const;
    // Clicks the button of the top dialog with that text; false when there is none.
    bool clickDialogButton(const QString& text) const;

    // The store the terminal was given (openTestSettings()).
    SettingsStore& store() { return store_; }

private:
    SettingsStore store_;
    Terminal terminal_;
};

// Lets posted deletions run, so removed routes are really gone.
void flushDeletes();

// Whether a line edit could still give back an earlier text with an undo. For a password field
// QLineEdit answers "no" whatever its undo history holds; this asks with the echo mode normal
// for a moment.
bool keepsUndoHistory(QLineEdit* field);

} // namespace vt::testing
