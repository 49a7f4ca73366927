#include "support/snapshot.h"

#include <QDir>
#include <QFileInfo>
#include <QPixmap>
#include <QTest>
#include <QWidget>

namespace vt::testing {

QString saveSnapshot(QWidget* widget, const QString& name)
{
    const QString dir = QStringLiteral(VT_SNAPSHOT_DIR);
    QDir().mkpath(dir);
    const QString path = dir + QLatin1Char('/') + name + QStringLiteral(".png");
    QFile::remove(path); // a snapshot left by an earlier run proves nothing
    const bool saved = widget && widget->grab().save(path) && QFileInfo(path).size() > 0;
    // Marks the running test as failed (the test goes on, so later snapshots are still made).
    QTest::qVerify(saved, "saveSnapshot",
                   qPrintable(QStringLiteral("%1 was not written").arg(path)), __FILE__, __LINE__);
    return saved ? path : QString();
}

} // namespace vt::testing
