#include "support/snapshot.h"

#include <QAbstractAnimation>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProgressBar>
#include <QStyleHints>
#include <QTest>
#include <QWidget>

#include <algorithm>
#include <cstdlib>

namespace vt::testing {

namespace {

// The tolerance. A pixel differs when one of its channels (red, green, blue, alpha) is more than
// kChannelTolerance levels away from the reference's; a picture matches while at most
// kMaxDifferingPixels of its pixels differ. Everything else about a picture is fixed by the
// packaged fonts, the offscreen platform and the state the test waits for, but Qt's raster engine
// picks its blending and scaling code by the processor's instruction sets, and those may round a
// level or two apart on another machine. A text cursor (one pixel wide, some twenty high) or one
// changed glyph is already more than the allowance.
constexpr int kChannelTolerance = 3;
constexpr int kMaxDifferingPixels = 8;

bool accepting()
{
    return qEnvironmentVariableIntValue("VT_ACCEPT_SNAPSHOTS") == 1;
}

void fail(const QString& message, const std::source_location& where)
{
    QTest::qFail(qPrintable(message), where.file_name(), int(where.line()));
}

// Puts what would otherwise change with the time the test took in a fixed state; `restore` undoes
// what must not outlast the picture.
void holdSteady(QWidget* widget, QList<QAbstractAnimation*>& paused)
{
    // Drawn all the time rather than blinking (an edit control follows the change at once).
    QGuiApplication::styleHints()->setCursorFlashTime(0);
    // The style draws a busy bar's sweep where its animation's clock says; held at its start.
    const QList<QProgressBar*> bars = widget->findChildren<QProgressBar*>();
    for (QProgressBar* bar : bars) {
        if (bar->minimum() != 0 || bar->maximum() != 0)
            continue;
        const auto animations = bar->findChildren<QAbstractAnimation*>(Qt::FindDirectChildrenOnly);
        for (QAbstractAnimation* animation : animations) {
            if (animation->state() == QAbstractAnimation::Running) {
                animation->pause();
                paused.append(animation);
            }
            animation->setCurrentTime(0);
        }
    }
    // Layouts asked for and not done yet are done, as they would be before the next frame; each
    // round may ask for the layouts of the widgets it resized.
    for (int round = 0; round < 10; ++round)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

void restore(const QList<QAbstractAnimation*>& paused)
{
    for (QAbstractAnimation* animation : paused)
        animation->resume();
}

bool differs(QRgb a, QRgb b)
{
    return std::abs(qRed(a) - qRed(b)) > kChannelTolerance ||
           std::abs(qGreen(a) - qGreen(b)) > kChannelTolerance ||
           std::abs(qBlue(a) - qBlue(b)) > kChannelTolerance ||
           std::abs(qAlpha(a) - qAlpha(b)) > kChannelTolerance;
}

// The number of differing pixels of two ARGB32 pictures, and the picture of where they are: red
// on a pale copy of the reference (a pixel of one picture only, when the sizes differ, counts as
// differing).
qint64 compare(const QImage& picture, const QImage& reference, QImage* differences)
{
    const int width = std::max(picture.width(), reference.width());
    const int height = std::max(picture.height(), reference.height());
    *differences = QImage(width, height, QImage::Format_ARGB32);
    qint64 count = 0;
    for (int y = 0; y < height; ++y) {
        auto* out = reinterpret_cast<QRgb*>(differences->scanLine(y));
        const auto* mine = y < picture.height()
                               ? reinterpret_cast<const QRgb*>(picture.constScanLine(y))
                               : nullptr;
        const auto* theirs = y < reference.height()
                                 ? reinterpret_cast<const QRgb*>(reference.constScanLine(y))
                                 : nullptr;
        for (int x = 0; x < width; ++x) {
            const bool inPicture = mine && x < picture.width();
            const bool inReference = theirs && x < reference.width();
            const QRgb ref = inReference ? theirs[x] : qRgb(255, 255, 255);
            if (!inPicture || !inReference || differs(mine[x], ref)) {
                ++count;
                out[x] = qRgb(255, 0, 0);
            } else {
                const int pale = 255 - (255 - qGray(ref)) / 4;
                out[x] = qRgb(pale, pale, pale);
            }
        }
    }
    return count;
}

} // namespace

bool checkSnapshot(QWidget* widget, const QString& name, std::source_location where)
{
    const QString folder = QStringLiteral(VT_SNAPSHOT_DIR);
    QDir().mkpath(folder);
    const QString path = folder + QLatin1Char('/') + name + QStringLiteral(".png");
    const QString diffPath = folder + QLatin1Char('/') + name + QStringLiteral("-diff.png");
    const QString referencePath =
        QStringLiteral(VT_SNAPSHOT_REFERENCES) + QLatin1Char('/') + name + QStringLiteral(".png");
    // Files left by an earlier run prove nothing.
    QFile::remove(path);
    QFile::remove(diffPath);
    if (!widget) {
        fail(QStringLiteral("%1: no widget to draw").arg(name), where);
        return false;
    }

    QList<QAbstractAnimation*> paused;
    holdSteady(widget, paused);
    const QImage picture = widget->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    restore(paused);
    if (picture.isNull() || !picture.save(path, "PNG")) {
        fail(QStringLiteral("%1 was not written").arg(path), where);
        return false;
    }

    const QImage reference(referencePath, "PNG");
    if (!reference.isNull()) {
        QImage differences;
        const qint64 count =
            compare(picture, reference.convertToFormat(QImage::Format_ARGB32), &differences);
        if (count <= kMaxDifferingPixels)
            return true;
        if (!accepting()) {
            differences.save(diffPath, "PNG");
            fail(QStringLiteral("%1: %2 pixels differ from the reference %3 by more than %4 levels "
                                "(%5 may; sizes %6x%7 and %8x%9). New picture: %10; differences: "
                                "%11. If the change is meant, run the snapshot tests again with "
                                "VT_ACCEPT_SNAPSHOTS=1.")
                     .arg(name)
                     .arg(count)
                     .arg(referencePath)
                     .arg(kChannelTolerance)
                     .arg(kMaxDifferingPixels)
                     .arg(picture.width())
                     .arg(picture.height())
                     .arg(reference.width())
                     .arg(reference.height())
                     .arg(path, diffPath),
                 where);
            return false;
        }
    } else if (!accepting()) {
        fail(QStringLiteral("%1: there is no reference %2. If the new picture %3 is right, accept "
                            "it: run the snapshot tests again with VT_ACCEPT_SNAPSHOTS=1 (e.g. "
                            "VT_ACCEPT_SNAPSHOTS=1 ctest --test-dir build -L snapshots).")
                 .arg(name, referencePath, path),
             where);
        return false;
    }

    QDir().mkpath(QStringLiteral(VT_SNAPSHOT_REFERENCES));
    if (!QFile::remove(referencePath) && QFile::exists(referencePath)) {
        fail(QStringLiteral("%1 could not be replaced").arg(referencePath), where);
        return false;
    }
    if (!QFile::copy(path, referencePath)) {
        fail(QStringLiteral("%1 could not be written").arg(referencePath), where);
        return false;
    }
    qInfo().noquote() << "Accepted" << path << "as" << referencePath;
    return true;
}

} // namespace vt::testing
