#pragma once
#include <QHash>
#include <QLabel>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <functional>

class QNetworkAccessManager;

namespace vt {

// Loads images from packaged files (":/...") and network addresses (http and https), with an
// in-memory cache of decoded images. Nothing else is loaded: a path or address of a file of this
// computer gives a null pixmap, as does a failure; the place stays empty, the screen never waits.
// The cache is the loader's own and keeps every image until clearCache(): QPixmapCache would drop
// images on its own (its timer trims it every half minute or so even when it is far from full,
// and it refuses an image larger than its limit, 10 MB by default), and a company logo dropped
// from it would be fetched again, the bar of the next screen empty until it arrives.
class ImageLoader : public QObject {
    Q_OBJECT
public:
    explicit ImageLoader(QObject* parent = nullptr);

    // done runs once, on the UI thread, while `context` exists; at once for cached or packaged
    // images. An address already being fetched is not asked again: its reply serves every caller.
    void load(const QString& source, QObject* context, std::function<void(const QPixmap&)> done);
    void clearCache() { cache_.clear(); }
    // A packaged PNG file, read without loading the image format plug-ins; null when unreadable.
    static QImage readPackaged(const QString& source);
    // A file compiled into the program, ":/...".
    static bool isPackaged(const QString& source);

private:
    struct Waiter {
        QPointer<QObject> context;
        std::function<void(const QPixmap&)> done;
    };
    QNetworkAccessManager* network_ = nullptr; // made at the first image from the network
    QHash<QString, QPixmap> cache_;
    QHash<QString, QList<Waiter>> fetching_; // address -> who waits for it
};

// A label showing an image from a source, scaled to a fixed width (height following the image's
// proportions) or to its own size when width is 0. With a height limit, an image too tall for it
// at that width is scaled down to the limit instead, still in its own proportions.
class ImageView : public QLabel {
    Q_OBJECT
public:
    ImageView(ImageLoader* loader, int width, QWidget* parent = nullptr);
    // Loads the image of `source`; the source already set (loading, shown, or failed to load)
    // is not loaded again.
    void setSource(const QString& source);
    // Applies to the images set from now on; 0: none.
    void setHeightLimit(int height) { heightLimit_ = height; }
    QString source() const { return source_; }
    bool hasImage() const { return !pixmap().isNull(); }

signals:
    void imageChanged();

private:
    ImageLoader* loader_;
    int width_;
    int heightLimit_ = 0;
    QString source_;
};

} // namespace vt
