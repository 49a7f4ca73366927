// Draws the packaged images of the terminal, and its application icon for the installers. Run
// once after changing a drawing:
//   cmake --build build --target vt-make-assets &&
//   build/assets/generate/vt-make-assets assets packaging/icons
// and commit the PNG (and ICO) files it writes.
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QtEndian>
#include <QtMath>

namespace {

QString family;

QFont font(int px, QFont::Weight weight = QFont::Medium)
{
    QFont f(family);
    f.setPixelSize(px);
    f.setWeight(weight);
    return f;
}

void clockMark(QPainter& p, QPointF centre, qreal r, const QColor& ring, const QColor& hands)
{
    p.setPen(QPen(ring, r * 0.16));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(centre, r, r);
    for (int i = 0; i < 12; ++i) {
        const qreal a = i * M_PI / 6;
        const QPointF dir(qSin(a), -qCos(a));
        p.setPen(QPen(ring, r * (i % 3 == 0 ? 0.1 : 0.05), Qt::SolidLine, Qt::RoundCap));
        p.drawLine(centre + dir * r * 0.72, centre + dir * r * 0.84);
    }
    p.setPen(QPen(hands, r * 0.12, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(centre, centre + QPointF(0, -r * 0.55));
    p.drawLine(centre, centre + QPointF(r * 0.42, r * 0.18));
}

// Writes the picture as a PNG whose rows are all stored unfiltered. Qt's writer lets libpng pick
// a filter for each row, mostly Paeth, which the terminal then undoes for every pixel each time
// it reads the picture; these flat drawings also come out smaller unfiltered.
void savePng(const QImage& image, const QString& path)
{
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888); // not premultiplied
    QByteArray rows;
    for (int y = 0; y < rgba.height(); ++y) {
        rows.append(char(0)); // filter type: none
        rows.append(reinterpret_cast<const char*>(rgba.constScanLine(y)), rgba.width() * 4);
    }
    auto put32 = [](QByteArray& to, quint32 v) {
        v = qToBigEndian(v);
        to.append(reinterpret_cast<const char*>(&v), 4);
    };
    auto crc = [](const QByteArray& data) {
        quint32 c = 0xFFFFFFFFu;
        for (const char byte : data) {
            c ^= quint8(byte);
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        }
        return ~c;
    };
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    auto chunk = [&](const char* type, const QByteArray& data) {
        const QByteArray body = QByteArray(type, 4) + data;
        put32(png, quint32(data.size()));
        png += body;
        put32(png, crc(body));
    };
    QByteArray header;
    put32(header, quint32(rgba.width()));
    put32(header, quint32(rgba.height()));
    header.append("\x08\x06\x00\x00\x00", 5); // 8-bit RGBA, deflate, filter method 0, progressive
    chunk("IHDR", header);
    chunk("IDAT", qCompress(rows, 9).mid(4)); // a zlib stream: qCompress puts the length first
    chunk("IEND", {});
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(png) != png.size())
        qFatal("cannot write %s", qPrintable(path));
}

QImage canvas(int w, int h)
{
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

void logo(const QString& dir)
{
    QImage image = canvas(480, 128);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    clockMark(p, {64, 64}, 46, Qt::white, QColor(0x18, 0xc2, 0xb2));
    p.setPen(Qt::white);
    p.setFont(font(64, QFont::Bold));
    p.drawText(QRect(128, 0, 352, 92), Qt::AlignLeft | Qt::AlignVCenter, "VELMORA");
    p.setFont(font(28));
    p.setPen(QColor(0x18, 0xc2, 0xb2));
    p.drawText(QRect(132, 80, 348, 40), Qt::AlignLeft | Qt::AlignVCenter, "TEAM");
    p.end();
    savePng(image, dir + "/logo.png");
}

void login(const QString& dir)
{
    QImage image = canvas(280, 220);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x03, 0x3f, 0x75));
    p.drawRoundedRect(QRectF(0, 0, 280, 220), 18, 18);
    clockMark(p, {140, 92}, 62, Qt::white, QColor(0x18, 0xc2, 0xb2));
    p.setPen(Qt::white);
    p.setFont(font(22));
    p.drawText(QRect(0, 166, 280, 40), Qt::AlignCenter, "Control de asistencia");
    p.end();
    savePng(image, dir + "/login.png");
}

void button(const QString& dir, const QString& name, const QString& text, const QColor& colour,
            bool in)
{
    QImage image = canvas(360, 120);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(colour.darker(130));
    p.drawRoundedRect(QRectF(0, 6, 360, 114), 24, 24);
    p.setBrush(colour);
    p.drawRoundedRect(QRectF(0, 0, 360, 110), 24, 24);
    // An arrow into or out of a door.
    p.setPen(QPen(Qt::white, 7, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(QPolygonF({QPointF(62, 28), QPointF(92, 28), QPointF(92, 82), QPointF(62, 82)}));
    const qreal from = in ? 28 : 70, to = in ? 76 : 124;
    p.drawLine(QPointF(from, 55), QPointF(to, 55));
    const qreal tip = in ? 76 : 124;
    p.drawPolyline(QPolygonF({QPointF(tip - 14, 41), QPointF(tip, 55), QPointF(tip - 14, 69)}));
    p.setPen(Qt::white);
    p.setFont(font(44, QFont::Bold));
    p.drawText(QRect(130, 0, 220, 110), Qt::AlignCenter, text);
    p.end();
    savePng(image, dir + "/" + name);
}

void profile(const QString& dir)
{
    QImage image = canvas(240, 240);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xe0, 0xe4, 0xea));
    p.drawRect(0, 0, 240, 240);
    p.setBrush(QColor(0x9a, 0xa5, 0xb4));
    p.drawEllipse(QPointF(120, 92), 46, 46);
    QPainterPath body;
    body.moveTo(36, 240);
    body.cubicTo(40, 160, 200, 160, 204, 240);
    body.closeSubpath();
    p.drawPath(body);
    p.end();
    savePng(image, dir + "/foto-perfil.png");
}

// The application icon at one size: the clock on a rounded square of the sign-in blue.
QImage icon(int size)
{
    QImage image = canvas(size, size);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x03, 0x3f, 0x75));
    const qreal margin = size / 32.0;
    p.drawRoundedRect(QRectF(margin, margin, size - 2 * margin, size - 2 * margin), size * 0.2,
                      size * 0.2);
    clockMark(p, {size / 2.0, size / 2.0}, size * 0.33, Qt::white, QColor(0x18, 0xc2, 0xb2));
    p.end();
    return image;
}

// "velmora-terminal.png" (256 pixels, for the Linux desktop) and "velmora-terminal.ico" (16 to
// 256 pixels, each drawn at its size and stored as PNG, as Windows reads it since Vista).
void icons(const QString& dir)
{
    icon(256).save(dir + "/velmora-terminal.png");
    const QList<int> sizes{16, 24, 32, 48, 64, 128, 256};
    QList<QByteArray> pictures;
    for (int size : sizes) {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        icon(size).save(&buffer, "PNG");
        pictures.append(png);
    }
    QByteArray ico;
    auto put16 = [&ico](quint16 v) { ico.append(reinterpret_cast<const char*>(&v), 2); };
    auto put32 = [&ico](quint32 v) { ico.append(reinterpret_cast<const char*>(&v), 4); };
    put16(qToLittleEndian<quint16>(0)); // reserved
    put16(qToLittleEndian<quint16>(1)); // an icon
    put16(qToLittleEndian<quint16>(quint16(sizes.size())));
    quint32 offset = 6 + 16 * quint32(sizes.size());
    for (int i = 0; i < sizes.size(); ++i) {
        const char side = char(sizes[i] == 256 ? 0 : sizes[i]);        // 0 stands for 256
        ico.append(side).append(side).append(char(0)).append(char(0)); // no palette
        put16(qToLittleEndian<quint16>(1));                            // colour planes
        put16(qToLittleEndian<quint16>(32));                           // bits per pixel
        put32(qToLittleEndian<quint32>(quint32(pictures[i].size())));
        put32(qToLittleEndian<quint32>(offset));
        offset += quint32(pictures[i].size());
    }
    for (const QByteArray& png : pictures)
        ico.append(png);
    QFile file(dir + "/velmora-terminal.ico");
    if (file.open(QIODevice::WriteOnly))
        file.write(ico);
}

} // namespace

int main(int argc, char* argv[])
{
    QGuiApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    const int id = QFontDatabase::addApplicationFont(out + "/fonts/Roboto-Medium.ttf");
    family = id >= 0 ? QFontDatabase::applicationFontFamilies(id).value(0) : QStringLiteral("Sans");
    QDir().mkpath(out);
    logo(out);
    login(out);
    button(out, "btnentrada.png", "Entrada", QColor(0x2e, 0x9d, 0x5b), true);
    button(out, "btnsalida.png", "Salida", QColor(0xc6, 0x3b, 0x32), false);
    profile(out);
    if (argc > 2) {
        const QString iconDir = QString::fromLocal8Bit(argv[2]);
        QDir().mkpath(iconDir);
        icons(iconDir);
    }
    return 0;
}
