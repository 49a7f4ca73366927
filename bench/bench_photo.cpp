// Time of the photo step after the camera: read the picture file, decode, reduce to 400 pixels
// wide, encode PNG, write captura.png. Run on one core: taskset -c 0 ./bench_photo
#include "benchimages.h"
#include "clockin/photo.h"

#include <QCoreApplication>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

QTemporaryDir* inputs = nullptr;

QString pictureFile(int width, int height)
{
    const QString path =
        inputs->filePath(QStringLiteral("picture-%1x%2.jpg").arg(width).arg(height));
    if (!QFile::exists(path))
        vt::bench::cameraLikePicture(width, height).save(path, "JPEG", 90);
    return path;
}

// The whole step, as the clock-in screen runs it once the camera has written its file.
void BM_PictureToCapturaPng(benchmark::State& state)
{
    const QString input = pictureFile(int(state.range(0)), int(state.range(1)));
    for (auto _ : state) {
        const vt::ImageResult loaded = vt::loadUiImageFromFile(input);
        const vt::PhotoResult saved = vt::saveUiImageAsFile(loaded.image);
        if (!saved.ok) {
            state.SkipWithError(qPrintable(saved.error));
            break;
        }
    }
    state.counters["png_bytes"] = double(QFile(vt::photoFilePath()).size());
}
BENCHMARK(BM_PictureToCapturaPng)
    ->Args({1280, 720})
    ->Args({640, 480})
    ->Unit(benchmark::kMillisecond);

// Its parts, to see where the time goes.
void BM_Decode(benchmark::State& state)
{
    const QString input = pictureFile(int(state.range(0)), int(state.range(1)));
    for (auto _ : state)
        benchmark::DoNotOptimize(vt::loadUiImageFromFile(input));
}
BENCHMARK(BM_Decode)->Args({1280, 720})->Args({640, 480})->Unit(benchmark::kMillisecond);

void BM_Resize(benchmark::State& state)
{
    const QImage image =
        vt::loadUiImageFromFile(pictureFile(int(state.range(0)), int(state.range(1)))).image;
    const int height = int(image.height() * (400.0 / image.width()));
    for (auto _ : state)
        benchmark::DoNotOptimize(vt::_resizeImage(image, height));
}
BENCHMARK(BM_Resize)->Args({1280, 720})->Args({640, 480})->Unit(benchmark::kMillisecond);

void BM_EncodePng(benchmark::State& state)
{
    const QImage image =
        vt::loadUiImageFromFile(pictureFile(int(state.range(0)), int(state.range(1)))).image;
    const QImage small = vt::_resizeImage(image, int(image.height() * (400.0 / image.width())));
    for (auto _ : state)
        benchmark::DoNotOptimize(vt::encodePhotoPng(small));
}
BENCHMARK(BM_EncodePng)->Args({1280, 720})->Args({640, 480})->Unit(benchmark::kMillisecond);

// The choice of zlib level: QImageWriter quality 90 = level 0, 85 = level 1 (the photo's), -1 =
// level 6 (Qt's default), 0 = level 9. png_bytes is what the upload carries.
void BM_EncodePngQuality(benchmark::State& state)
{
    const QImage image = vt::loadUiImageFromFile(pictureFile(1280, 720)).image;
    const QImage small = vt::_resizeImage(image, 225);
    QByteArray png;
    for (auto _ : state)
        png = vt::encodePhotoPng(small, int(state.range(0)));
    state.counters["png_bytes"] = double(png.size());
}
BENCHMARK(BM_EncodePngQuality)->Arg(90)->Arg(85)->Arg(-1)->Arg(0)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    inputs = &dir;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
