#include "support/snapshot.h"

#include <QDir>
#include <QPixmap>
#include <QWidget>

namespace vt::testing {

QString saveSnapshot(QWidget* widget, const QString& name)
{
    const QString dir = QStringLiteral(VT_SNAPSHOT_DIR);
    QDir().mkpath(dir);
    const QString path = dir + QLatin1Char('/') + name + QStringLiteral(".png");
    widget->grab().save(path);
    return path;
}

} // namespace vt::testing
