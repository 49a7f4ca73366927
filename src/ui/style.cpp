#include "ui/style.h"

#include "ui/access.h"

#include <QAction>
#include <QDebug>
#include <QFontDatabase>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>

namespace vt::style {

namespace {
QString roboto = QStringLiteral("Roboto");
QString iconFamily = QStringLiteral("Material Icons");
} // namespace

void loadFonts()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    const char* files[] = {":/assets/fonts/Roboto-Regular.ttf", ":/assets/fonts/Roboto-Medium.ttf",
                           ":/assets/fonts/MaterialIcons-Regular.ttf"};
    for (const char* file : files) {
        const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(file));
        if (id < 0) {
            qWarning() << "Could not load the font" << file;
            continue;
        }
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        if (!families.isEmpty() && QString::fromLatin1(file).contains(u"Roboto-Regular"))
            roboto = families.first();
        if (!families.isEmpty() && QString::fromLatin1(file).contains(u"MaterialIcons"))
            iconFamily = families.first();
    }
    QFont::insertSubstitution(QStringLiteral("rregular"), roboto);
    QFont::insertSubstitution(QStringLiteral("rmedium"), roboto);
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
    button->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 4px;"
                       " padding: 10px 16px; }"
                       "QPushButton:pressed { background: %3; }")
            .arg(rgba(background), rgba(textColour), rgba(background.darker(120))));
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
