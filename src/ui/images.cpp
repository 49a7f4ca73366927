#include "ui/images.h"

#include "service/request.h"
#include "settings/diseno.h"

#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>

namespace vt {

ImageLoader::ImageLoader(QObject* parent)
    : QObject(parent)
{
}

void ImageLoader::load(const QString& source, QObject* context,
                       std::function<void(const QPixmap&)> done)
{
    if (source.isEmpty()) {
        done(QPixmap());
        return;
    }
    if (const auto it = cache_.constFind(source); it != cache_.constEnd()) {
        done(*it);
        return;
    }
    if (isPackaged(source)) {
        QPixmap pixmap = QPixmap::fromImage(readPackaged(source));
        if (!pixmap.isNull())
            cache_.insert(source, pixmap);
        done(pixmap);
        return;
    }
    if (!Diseno::isNetworkAddress(source)) {
        // Files of this computer (paths, file:// addresses, shares) and other schemes.
        done(QPixmap());
        return;
    }
    auto waiting = fetching_.find(source);
    if (waiting != fetching_.end()) {
        waiting->append({context, std::move(done)});
        return;
    }
    fetching_.insert(source, {{context, std::move(done)}});
    if (!network_)
        network_ = new QNetworkAccessManager(this);
    QNetworkReply* reply = network_->get(QNetworkRequest(QUrl(source)));
    boundReplySize(reply);
    connect(reply, &QNetworkReply::finished, this, [this, reply, source] {
        reply->deleteLater();
        QPixmap pixmap;
        // An aborted reply (too large among them) has an error and draws nothing.
        if (reply->error() == QNetworkReply::NoError && pixmap.loadFromData(reply->readAll()))
            cache_.insert(source, pixmap);
        const QList<Waiter> waiters = fetching_.take(source);
        for (const Waiter& waiter : waiters) {
            if (waiter.context)
                waiter.done(pixmap);
        }
    });
}

QImage ImageLoader::readPackaged(const QString& source)
{
    // The packaged images are PNG files. Told so, and told not to guess, the reader uses Qt's own
    // PNG decoder; left to guess, it loads every image format plug-in of the system first (and
    // their libraries), which takes a good part of the start-up time.
    QImageReader reader(source, "png");
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}

bool ImageLoader::isPackaged(const QString& source)
{
    // ":/" names a file compiled into the program; Qt never looks for it on disk.
    return source.startsWith(QLatin1String(":/"));
}

ImageView::ImageView(ImageLoader* loader, int width, QWidget* parent)
    : QLabel(parent)
    , loader_(loader)
    , width_(width)
{
    setAlignment(Qt::AlignCenter);
    setStyleSheet(QStringLiteral("background: transparent;"));
}

void ImageView::setSource(const QString& source)
{
    if (source == source_)
        return;
    source_ = source;
    clear();
    loader_->load(source, this, [this, source](const QPixmap& pixmap) {
        if (source != source_)
            return;
        if (pixmap.isNull() || width_ <= 0) {
            setPixmap(pixmap);
        } else {
            const qreal ratio = devicePixelRatioF();
            const int width = qRound(width_ * ratio);
            QPixmap scaled;
            if (heightLimit_ > 0 &&
                qint64(pixmap.height()) * width > qint64(pixmap.width()) * heightLimit_ * ratio) {
                // Too tall at that width: as high as the limit, in its own proportions.
                scaled = pixmap.scaled(QSize(width, qRound(heightLimit_ * ratio)),
                                       Qt::KeepAspectRatio, Qt::SmoothTransformation);
            } else {
                scaled = pixmap.scaledToWidth(width, Qt::SmoothTransformation);
            }
            scaled.setDevicePixelRatio(ratio);
            setPixmap(scaled);
        }
        emit imageChanged();
    });
}

} // namespace vt
