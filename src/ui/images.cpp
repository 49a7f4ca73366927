#include "ui/images.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>

namespace vt {

ImageLoader::ImageLoader(QObject* parent)
    : QObject(parent)
    , network_(new QNetworkAccessManager(this))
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
    const QUrl url(source);
    const bool remote =
        url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https");
    if (!remote) {
        QPixmap pixmap(source);
        if (!pixmap.isNull())
            cache_.insert(source, pixmap);
        done(pixmap);
        return;
    }
    QNetworkReply* reply = network_->get(QNetworkRequest(url));
    QPointer<QObject> guard(context);
    connect(reply, &QNetworkReply::finished, this, [this, reply, source, guard, done] {
        reply->deleteLater();
        QPixmap pixmap;
        if (reply->error() == QNetworkReply::NoError && pixmap.loadFromData(reply->readAll()))
            cache_.insert(source, pixmap);
        if (guard)
            done(pixmap);
    });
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
    if (source == source_ && hasImage())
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
            QPixmap scaled = pixmap.scaledToWidth(qRound(width_ * ratio), Qt::SmoothTransformation);
            scaled.setDevicePixelRatio(ratio);
            setPixmap(scaled);
        }
        emit imageChanged();
    });
}

} // namespace vt
