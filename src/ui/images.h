#pragma once
#include <QHash>
#include <QLabel>
#include <QObject>
#include <QPixmap>
#include <functional>

class QNetworkAccessManager;

namespace vt {

// Loads images from packaged files (":/...") and network addresses, with an in-memory cache of
// decoded images. A failure gives a null pixmap: the place stays empty, the screen never waits.
class ImageLoader : public QObject {
    Q_OBJECT
public:
    explicit ImageLoader(QObject* parent = nullptr);

    // done runs once, on the UI thread, while `context` exists; at once for cached or packaged
    // images.
    void load(const QString& source, QObject* context, std::function<void(const QPixmap&)> done);
    void clearCache() { cache_.clear(); }

private:
    QNetworkAccessManager* network_;
    QHash<QString, QPixmap> cache_;
};

// A label showing an image from a source, scaled to a fixed width (height following the image's
// proportions) or to its own size when width is 0.
class ImageView : public QLabel {
    Q_OBJECT
public:
    ImageView(ImageLoader* loader, int width, QWidget* parent = nullptr);
    void setSource(const QString& source);
    QString source() const { return source_; }
    bool hasImage() const { return !pixmap().isNull(); }

signals:
    void imageChanged();

private:
    ImageLoader* loader_;
    int width_;
    QString source_;
};

} // namespace vt
