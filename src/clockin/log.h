#pragma once
#include <QLoggingCategory>

// The clock-in screen's steps at start: screen started, position asked and read, camera opening
// and open, buttons shown. Off unless the rules turn "vt.clockin.debug" on; startup-bench reads
// them to tell the screen's own work from the waits for the camera and the position.
Q_DECLARE_LOGGING_CATEGORY(lcClockIn)
