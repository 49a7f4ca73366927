#pragma once
#include <QImage>
#include <QPointer>
#include <QWidget>

class QLabel;
class QToolButton;

namespace vt {

class CameraController;

// The white box of a clock-in screen: the live camera preview (or the placeholder picture while
// no camera is open), or the photo of the registration under way. The camera switch button sits
// over its bottom-right corner.
class PreviewBox : public QWidget {
    Q_OBJECT
public:
    enum class Showing { Placeholder, Live, Checking, Photo, Error };

    explicit PreviewBox(QWidget* parent = nullptr);

    // The live preview of `camera` once it has opened; the placeholder when there is none.
    void showCamera(CameraController* camera);
    // The photo file: a progress indicator while the file is looked up, then the photo scaled to
    // cover the box, or "Error al cargar la imagen" when it is not there. Read from disk every
    // time, so a new photo under the same name is never shown stale.
    void showPhoto(const QString& path);

    Showing showing() const { return showing_; }
    QImage shownPhoto() const { return photo_; }
    QToolButton* switchButton() const { return switch_; }
    void setSwitchIcon(const QString& iconName);

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    void layoutChildren();
    void dropPreview();

    Showing showing_ = Showing::Placeholder;
    QImage placeholder_;
    QImage photo_;
    QString photoPath_;
    CameraController* camera_ = nullptr;
    QPointer<QWidget> live_;
    QWidget* progress_;
    QLabel* error_;
    QToolButton* switch_;
};

} // namespace vt
