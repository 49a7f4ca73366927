/*
 * Shows a live camera preview, a stored photo, a placeholder or an error text in a rounded box.
 * showing_ holds the current choice; showCamera and showPhoto set it, then place the child widgets
 * and ask for a repaint. The preview, spinner, error text and switch button are children, while
 * the photo and placeholder are painted by the box itself. A photo is loaded on a later turn of
 * the event loop, so a newer call can overtake it.
 */
#include "clockin/previewbox.h"

#include "common/spinner.h"
#include "platform/camera.h"
#include "ui/access.h"
#include "ui/images.h"
#include "ui/style.h"

#include <QFileInfo>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QToolButton>

namespace vt {

namespace {
constexpr int kRadius = 10;
constexpr int kSwitchSize = 40;
constexpr int kSwitchInset = 8;
} // namespace

PreviewBox::PreviewBox(QWidget* parent)
    : QWidget(parent)
    , placeholder_(ImageLoader::readPackaged(QStringLiteral(":/assets/foto-perfil.png")))
    , progress_(new Spinner(this, 32))
    , error_(new QLabel(QStringLiteral("Error al cargar la imagen"), this))
    , switch_(new QToolButton(this))
{
    progress_->hide();
    error_->setFont(style::rregular(14));
    error_->setAlignment(Qt::AlignCenter);
    error_->setStyleSheet(QStringLiteral("color: #b5252b; background: transparent;"));
    error_->hide();
    switch_->setFixedSize(kSwitchSize, kSwitchSize);
    switch_->setFont(style::icons(22));
    switch_->setCursor(Qt::PointingHandCursor);
    switch_->setAccessibleName(access::cameraSwitch);
    access::clickOnEnter(switch_);
    switch_->setStyleSheet(QStringLiteral(
        "QToolButton { background: #1976d2; color: white; border: none; border-radius: 20px; }"
        "QToolButton:pressed { background: #64b5f6; }"
        "QToolButton:disabled { background: #b0bec5; color: #eceff1; }"));
    setSwitchIcon(style::icon::cameraRear);
}

void PreviewBox::setSwitchIcon(const QString& iconName)
{
    switch_->setText(iconName);
}

void PreviewBox::dropPreview()
{
    // Deleting the widget also empties live_, which showCamera tests right afterwards to decide
    // whether to create a new preview.
    if (live_)
        delete live_.data();
    camera_ = nullptr;
}

void PreviewBox::showCamera(CameraController* camera)
{
    // Clearing the path and leaving the Checking state makes a photo load that is still pending
    // give up.
    photo_ = QImage();
    photoPath_.clear();
    progress_->hide();
    error_->hide();
    const bool open = camera && camera->isInitialized();
    if (!open || camera != camera_)
        dropPreview();
    // A preview already running for the same open camera is kept. If createPreview gives nothing,
    // live_ stays null and the next call tries again.
    if (open && !live_) {
        camera_ = camera;
        live_ = camera->createPreview(this);
        if (live_) {
            live_->show();
            // Puts the preview behind its siblings, so it does not cover the switch button.
            live_->lower();
        }
    }
    // While the camera opens, the live area stays empty.
    showing_ = camera ? Showing::Live : Showing::Placeholder;
    layoutChildren();
    update();
}

void PreviewBox::showPhoto(const QString& path)
{
    dropPreview();
    photoPath_ = path;
    photo_ = QImage();
    showing_ = Showing::Checking;
    error_->hide();
    progress_->show();
    layoutChildren();
    update();
    // The zero delay lets this call return before the file is read. With the box as context, the
    // load is dropped if the box is deleted first.
    QTimer::singleShot(0, this, [this, path] {
        // Gives up when another path or a camera has taken over. Of two quick calls with the same
        // path, the first timer loads the photo and the second finds the state changed and
        // returns.
        if (photoPath_ != path || showing_ != Showing::Checking)
            return;
        progress_->hide();
        QImage image;
        if (QFileInfo::exists(path))
            image.load(path);
        // A missing file and one that cannot be decoded both leave the image null and end in the
        // error text.
        if (image.isNull()) {
            showing_ = Showing::Error;
            error_->show();
        } else {
            photo_ = image;
            showing_ = Showing::Photo;
        }
        layoutChildren();
        update();
    });
}

void PreviewBox::layoutChildren()
{
    // Four pixels are left free on each side, so a box of 300 x 200 gives a preview of 292 x 192
    // and its border stays visible.
    if (live_)
        live_->setGeometry(rect().adjusted(4, 4, -4, -4));
    progress_->move((width() - progress_->width()) / 2, (height() - progress_->height()) / 2);
    error_->setGeometry(rect());
    switch_->move(width() - kSwitchSize - kSwitchInset, height() - kSwitchSize - kSwitchInset);
    const bool photoShown =
        showing_ == Showing::Checking || showing_ == Showing::Photo || showing_ == Showing::Error;
    switch_->setVisible(!photoShown);
    switch_->raise();
}

void PreviewBox::resizeEvent(QResizeEvent*)
{
    // The children are placed by hand, without a layout, so each resize has to place them again.
    layoutChildren();
}

void PreviewBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath box;
    box.addRoundedRect(QRectF(rect()), kRadius, kRadius);
    p.fillPath(box, Qt::white);
    p.setPen(QPen(QColor(0xE0, 0xE0, 0xE0), 1));
    p.drawPath(box); // the box stays visible on the white page
    // Set after the border is drawn, so that the images below are cut to the rounded corners.
    p.setClipPath(box);
    auto cover = [&](const QImage& image) {
        // Fills the box and lets the excess fall outside: a 400 x 225 photo in a 200 x 135 box
        // becomes 240 x 135 and loses 20 pixels at the left and right.
        const QSize size = image.size().scaled(this->size(), Qt::KeepAspectRatioByExpanding);
        QRect target(QPoint(), size);
        target.moveCenter(rect().center());
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(target, image);
    };
    if (showing_ == Showing::Photo && !photo_.isNull()) {
        cover(photo_);
    } else if (showing_ == Showing::Placeholder && !placeholder_.isNull()) {
        // The placeholder is fitted inside the box instead, so none of it is cut off.
        const QSize size = placeholder_.size().scaled(this->size(), Qt::KeepAspectRatio);
        QRect target(QPoint(), size);
        target.moveCenter(rect().center());
        p.drawImage(target, placeholder_);
    }
}

} // namespace vt
