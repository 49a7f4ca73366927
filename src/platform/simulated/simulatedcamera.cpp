#include "platform/simulated/simulatedcamera.h"

#include "platform/privatefolder.h"

#include <QElapsedTimer>
#include <QImage>
#include <QLoggingCategory>
#include <QPainter>
#include <QPointer>
#include <QTemporaryFile>
#include <QTimer>
#include <QWidget>
#include <QtMath>

namespace vt {

namespace {

// "first frame drawn", once per preview: what startup-bench waits for.
Q_LOGGING_CATEGORY(lcSimulatedCamera, "vt.camera", QtInfoMsg)

const QSize kPictureSize(1280, 720);

// Draws the camera's current frame, about 25 times a second.
class SimulatedPreview : public QWidget {
public:
    explicit SimulatedPreview(QWidget* parent)
        : QWidget(parent)
    {
        clock_.start();
        auto* timer = new QTimer(this);
        // 40 ms between repaints gives 25 a second. The timer is a child of the widget and ends
        // with it.
        timer->setInterval(40);
        connect(timer, &QTimer::timeout, this, qOverload<>(&QWidget::update));
        timer->start();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.drawImage(rect(), SimulatedCameraLayer::frame(size(), clock_.elapsed()));
        if (!drawn_) {
            drawn_ = true;
            qCDebug(lcSimulatedCamera) << "first frame drawn";
        }
    }

private:
    QElapsedTimer clock_;
    bool drawn_ = false;
};

class SimulatedController : public CameraController {
public:
    SimulatedController(const CameraDescription& description, QString folder)
        : description_(description)
        , folder_(std::move(folder))
    {
        clock_.start();
    }

    const CameraDescription& description() const override { return description_; }

    void open(OpenDone done) override
    {
        // Each open() starts a new generation: of two calls made back to back, only the second is
        // answered, and a picture still pending is dropped too.
        const quint64 generation = ++generation_;
        QTimer::singleShot(0, this, [this, generation, done = std::move(done)] {
            if (generation != generation_)
                return;
            initialized_ = true;
            done(true, {});
        });
    }

    bool isInitialized() const override { return initialized_; }

    QWidget* createPreview(QWidget* parent) override { return new SimulatedPreview(parent); }

    void takePicture(PictureDone done) override
    {
        // Read without being raised, so several pictures may be pending together and each gets its
        // own answer.
        const quint64 generation = generation_;
        QTimer::singleShot(0, this, [this, generation, done = std::move(done)] {
            if (generation != generation_)
                return;
            // Tested when the timer fires, not when takePicture() is called.
            if (!initialized_) {
                done(false, QStringLiteral("La cámara no está activa."));
                return;
            }
            const QString folder = folder_.isEmpty() ? privateTempFolder() : folder_;
            if (folder.isEmpty()) {
                done(false, QStringLiteral("No se pudo crear la carpeta de fotos."));
                return;
            }
            // QTemporaryFile replaces XXXXXX with a unique part, so one picture does not overwrite
            // another.
            QTemporaryFile file(folder + QStringLiteral("/simulada-XXXXXX.jpg"));
            // The file object dies with this lambda, but the receiver of the path still has to
            // read the file.
            file.setAutoRemove(false);
            const QImage picture = SimulatedCameraLayer::frame(kPictureSize, clock_.elapsed());
            if (!file.open() || !picture.save(&file, "JPEG", 85)) {
                // Fetched before remove(), which can reset the error. The explicit remove() is
                // needed because automatic removal is off.
                const QString error = file.errorString();
                file.remove();
                done(false, error);
                return;
            }
            done(true, file.fileName());
        });
    }

    void release(std::function<void()> done) override
    {
        ++generation_; // an open or a picture under way is cancelled
        initialized_ = false;
        QTimer::singleShot(0, this, [done = std::move(done)] { done(); });
    }

private:
    CameraDescription description_;
    QString folder_;
    QElapsedTimer clock_;
    bool initialized_ = false;
    quint64 generation_ = 0;
};

} // namespace

SimulatedCameraLayer::SimulatedCameraLayer(QString folder)
    : folder_(std::move(folder))
{
}

QList<CameraDescription> SimulatedCameraLayer::availableCameras(bool* ok)
{
    if (ok)
        *ok = true;
    CameraDescription camera;
    camera.id = QStringLiteral("simulated");
    camera.name = QStringLiteral("Cámara simulada");
    camera.facing = CameraDescription::Facing::Front;
    return {camera};
}

std::unique_ptr<CameraController>
SimulatedCameraLayer::createController(const CameraDescription& camera)
{
    return std::make_unique<SimulatedController>(camera, folder_);
}

QImage SimulatedCameraLayer::frame(QSize size, qint64 elapsedMs)
{
    // A null image cannot be painted on, so an empty size becomes at least 1 by 1.
    QImage image(size.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    const qreal t = elapsedMs / 1000.0;
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // A slowly turning colour wash behind a figure that sways from side to side.
    QLinearGradient wash(0, 0, image.width(), image.height());
    // Hue must stay within 0 to 1, hence fmod(). A full turn takes 20 seconds, and the other
    // corner runs half a turn ahead: at t = 5 the hues are 0.25 and 0.75.
    wash.setColorAt(0, QColor::fromHsvF(std::fmod(t * 0.05, 1.0), 0.35, 0.95));
    wash.setColorAt(1, QColor::fromHsvF(std::fmod(t * 0.05 + 0.5, 1.0), 0.45, 0.75));
    p.fillRect(image.rect(), wash);
    // All of the figure scales with the height. At 1280 by 720 a unit is 72 pixels, so the centre
    // sways 108 pixels either side of x = 640.
    const qreal unit = image.height() / 10.0;
    const QPointF centre(image.width() / 2.0 + std::sin(t) * unit * 1.5, image.height() * 0.55);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x03, 0x3F, 0x75));
    p.drawRoundedRect(
        QRectF(centre.x() - unit * 2.2, centre.y() + unit * 0.8, unit * 4.4, unit * 4), unit, unit);
    p.setBrush(QColor(0xF1, 0xC2, 0x7D));
    p.drawEllipse(centre, unit * 1.5, unit * 1.8);
    p.setBrush(QColor(0x33, 0x33, 0x33));
    p.drawEllipse(centre + QPointF(-unit * 0.5, -unit * 0.3), unit * 0.15, unit * 0.15);
    p.drawEllipse(centre + QPointF(unit * 0.5, -unit * 0.3), unit * 0.15, unit * 0.15);
    p.setPen(QPen(QColor(0x33, 0x33, 0x33), qMax(1.0, unit * 0.08), Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    // Qt counts angles in sixteenths of a degree, anticlockwise from three o'clock: from 200
    // degrees over 140 is the lower part of the ellipse, a smile.
    p.drawArc(QRectF(centre.x() - unit * 0.6, centre.y() + unit * 0.1, unit * 1.2, unit * 0.8),
              200 * 16, 140 * 16);
    p.setPen(Qt::white);
    QFont font = p.font();
    // Pixel sizes must be positive, and a tiny preview would round down to 0. A height of 720
    // gives 28.
    font.setPixelSize(qMax(8, int(unit * 0.4)));
    p.setFont(font);
    p.drawText(image.rect().adjusted(int(unit * 0.3), 0, 0, -int(unit * 0.3)),
               Qt::AlignLeft | Qt::AlignBottom, QStringLiteral("Cámara simulada"));
    return image;
}

} // namespace vt
