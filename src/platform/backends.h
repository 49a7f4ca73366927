#pragma once
#include "platform/os.h"

#include <QList>
#include <QString>
#include <functional>

namespace vt {

// One platform back-end to register at start-up.
struct Backend {
    QString name;
    // Checks that the back-end can work: empty on success, otherwise the error text.
    std::function<QString()> check;
};

// Checks each back-end in the given order and reports what does not work; it changes nothing. A
// failure (an error text or an exception) writes
// "Failed to register <name> back-end: <error>. The application may not work as expected." to
// the debug console and the next back-end follows.
void checkBackends(const QList<Backend>& backends);

// The terminal's back-ends, in their order: camera (a media back-end plugin Qt Multimedia can
// load, found from its metadata without loading it or starting the media stack), file-system paths (temporary and support
// directories), key-value store, URL opener. The key-value store must be where the given system
// keeps it (settingsStoreLocation). Call once the QApplication exists.
QList<Backend> defaultBackends(Os os = runningOs());

} // namespace vt
