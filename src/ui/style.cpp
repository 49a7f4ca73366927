#include "ui/style.h"

#include "ui/access.h"

#include <QAction>
#include <QDebug>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QResource>
#include <QScrollArea>

namespace vt::style {

namespace {
// The families of the packaged fonts. The icon font carries a name of its own, so that no other
// copy of it installed on the machine is picked instead.
const QString roboto = QStringLiteral("Roboto");
const QString iconFamily = QStringLiteral("Velmora Iconos");

// Registers a packaged font straight from the program's resources: they are stored
// uncompressed, so the font engine reads the mapped bytes and no copy is made.
void addPackagedFont(const QString& path)
{
    const QResource resource(path);
    const QByteArray data =
        resource.isValid() && resource.compressionAlgorithm() == QResource::NoCompression
            ? QByteArray::fromRawData(reinterpret_cast<const char*>(resource.data()),
                                      qsizetype(resource.size()))
            : QByteArray();
    if (data.isEmpty() || QFontDatabase::addApplicationFontFromData(data) < 0)
        qWarning() << "Could not load the font" << path;
}
} // namespace

void loadFonts()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    // The system's fonts are listed first (it happens at the first text anyway): a font
    // registered later wins over an installed one of the same family and style.
    QFontDatabase::families();
    addPackagedFont(QStringLiteral(":/assets/fonts/Roboto-Regular.ttf"));
    addPackagedFont(QStringLiteral(":/assets/fonts/Roboto-Medium.ttf"));
    addPackagedFont(QStringLiteral(":/assets/fonts/MaterialIcons-Regular.ttf"));
    QFont::insertSubstitution(QStringLiteral("rregular"), roboto);
    QFont::insertSubstitution(QStringLiteral("rmedium"), roboto);
    // Every widget gets its font from here; until it does (a field lays out its empty text when
    // it is made), it uses the packaged face, not an installed default one.
    QFont font = QGuiApplication::font();
    font.setFamilies({QStringLiteral("rregular")});
    QGuiApplication::setFont(font);
}

QFont rregular(int pixelSize, bool bold)
{
    QFont f(QStringLiteral("rregular"));
    f.setPixelSize(pixelSize);
    f.setWeight(bold ? QFont::Bold : QFont::Normal);
    return f;
}

QFont rmedium(int pixelSize)
{
    QFont f(QStringLiteral("rmedium"));
    f.setPixelSize(pixelSize);
    f.setWeight(QFont::Medium);
    return f;
}

QFont icons(int pixelSize)
{
    QFont f(iconFamily);
    f.setPixelSize(pixelSize);
    return f;
}

QString rgba(const QColor& c)
{
    return QStringLiteral("rgba(%1,%2,%3,%4)")
        .arg(c.red())
        .arg(c.green())
        .arg(c.blue())
        .arg(c.alpha());
}

QLabel* iconLabel(const QString& name, const QColor& colour, int pixelSize, QWidget* parent)
{
    auto* label = new QLabel(name, parent);
    label->setFont(icons(pixelSize));
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(rgba(colour)));
    return label;
}

void fillBackground(QWidget* widget, const QColor& colour)
{
    if (widget->autoFillBackground() && widget->testAttribute(Qt::WA_SetPalette) &&
        widget->palette().color(QPalette::Window) == colour)
        return; // as it is: no new palette to spread to the children, no repaint
    widget->setAutoFillBackground(true);
    QPalette p = widget->palette();
    p.setColor(QPalette::Window, colour);
    widget->setPalette(p);
}

QIcon glyphIcon(const QString& name, const QColor& colour, int size, int trailingGap)
{
    QPixmap pm((size + trailingGap) * 2, size * 2);
    pm.setDevicePixelRatio(2);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setFont(icons(size));
    p.setPen(colour);
    p.drawText(QRect(0, 0, size, size), Qt::AlignCenter, name);
    return QIcon(pm);
}

QLineEdit* formField(const QString& hint, const QString& iconName, bool obscured, QWidget* parent,
                     bool squareCorners)
{
    auto* field = new QLineEdit(parent);
    field->setPlaceholderText(hint);
    field->setFont(rregular(16));
    field->setMinimumHeight(48);
    if (obscured)
        field->setEchoMode(QLineEdit::Password); // drawn as "•" by the style sheet below
    if (!iconName.isEmpty())
        field->addAction(glyphIcon(iconName, QColor(0x75, 0x75, 0x75), 22),
                         QLineEdit::LeadingPosition);
    field->setStyleSheet(QStringLiteral("QLineEdit { background: white; color: black;"
                                        " border: 1px solid %1; border-radius: %2px;"
                                        " padding: 4px 10px; lineedit-password-character: 8226; }")
                             .arg(rgba(fieldBorder))
                             .arg(squareCorners ? 0 : 4));
    return field;
}

void emptyField(QLineEdit* field)
{
    field->setText(QString()); // also clears the undo history
}

QLabel* band(const QString& text, const QColor& background, const QColor& textColour,
             QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(rregular(18));
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setContentsMargins(8, 12, 8, 12);
    label->setAutoFillBackground(true);
    label->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; }")
                             .arg(rgba(background), rgba(textColour)));
    return label;
}

QScrollArea* verticalScroll(QWidget* content, QWidget* parent)
{
    auto* scroll = new QScrollArea(parent);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // No Tab stop of its own: Tab goes to the controls in it (the navigator scrolls the one it
    // focuses into view).
    scroll->setFocusPolicy(Qt::NoFocus);
    // Qt shows and hides a scroll bar in a queued call. Measured at the default size of a new
    // widget (100 x 30), any content would get a scroll bar that is still there at the first
    // paint and goes at once, with a second paint; until its layout sizes the area, it is larger
    // than any screen instead.
    scroll->resize(4096, 4096);
    if (content)
        scroll->setWidget(content);
    return scroll;
}

void twelveColumns(QGridLayout* grid)
{
    grid->setHorizontalSpacing(0);
    for (int c = 0; c < 12; ++c)
        grid->setColumnStretch(c, 1);
}

void setButtonColours(QPushButton* button, const QColor& background, const QColor& textColour)
{
    const QString sheet =
        QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 4px;"
                       " padding: 10px 16px; }"
                       "QPushButton:pressed { background: %3; }")
            .arg(rgba(background), rgba(textColour), rgba(background.darker(120)));
    // A design loaded with the colours already shown changes nothing: setting the same sheet
    // again would still parse it, polish the button anew and repaint it.
    if (button->styleSheet() != sheet)
        button->setStyleSheet(sheet);
}

QProgressBar* linearProgress(int width, int height, QWidget* parent)
{
    auto* bar = new QProgressBar(parent);
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedSize(width, height);
    return bar;
}

void setPressable(QAbstractButton* button, bool pressable)
{
    button->setEnabled(pressable);
    button->setCursor(pressable ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

QPushButton* colouredButton(const QString& text, const QColor& background, const QColor& textColour,
                            int pixelSize, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setFont(rregular(pixelSize));
    button->setCursor(Qt::PointingHandCursor);
    access::clickOnEnter(button);
    setButtonColours(button, background, textColour);
    return button;
}

} // namespace vt::style
