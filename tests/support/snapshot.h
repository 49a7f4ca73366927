#pragma once
#include <QString>

#include <source_location>

class QWidget;

namespace vt::testing {

// Draws a widget offscreen to <build>/snapshots/<name>.png and compares the picture with its
// reference, tests/snapshots/references/<name>.png, within the small tolerance described in
// snapshot.cpp. A picture that differs fails the running test (at `where`) and leaves
// <name>-diff.png beside the new one (the differing pixels in red over a pale copy of the
// reference); so does a missing reference. Returns whether it matched; tests use
// VT_VERIFY_SNAPSHOT, which also leaves the test function, as QVERIFY does (once a test has
// failed, QTRY_* waits give up at once, and the pictures after it would fail for no reason).
//
// With VT_ACCEPT_SNAPSHOTS=1 in the environment a missing or differing reference is replaced by
// the new picture instead (after a deliberate change of a screen).
//
// Before drawing, layouts asked for are done, the text cursor stops blinking (it is drawn) and a
// busy progress bar is held at the start of its sweep: the picture depends on the state the test
// put the screen in, never on how long the machine took to get there.
bool checkSnapshot(QWidget* widget, const QString& name,
                   std::source_location where = std::source_location::current());

} // namespace vt::testing

#define VT_VERIFY_SNAPSHOT(widget, name)                                                           \
    do {                                                                                           \
        if (!vt::testing::checkSnapshot((widget), (name)))                                         \
            return;                                                                                \
    } while (false)
