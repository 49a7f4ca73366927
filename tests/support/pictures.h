#pragma once
#include <QByteArray>
#include <QColor>
#include <QSize>

namespace vt::testing {

// The PNG file of a picture of one colour, as a server would send it.
QByteArray pngBytes(QSize size, const QColor& fill);

} // namespace vt::testing
