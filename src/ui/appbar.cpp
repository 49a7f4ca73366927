/*
 * Paints the band and places its two end buttons and the logo by hand: there is no layout, so
 * resizeEvent computes the three positions and runs again when the logo's image changes. Each
 * choice of control goes through styleButton, which sets visibility, icon, spoken name and colour
 * together. Clicks leave as the bar's own signals, so what a control does is up to whoever
 * connects to them.
 */
#include "ui/appbar.h"

#include "settings/diseno.h"
#include "ui/access.h"
#include "ui/images.h"
#include "ui/style.h"

#include <QPainter>
#include <QToolButton>

namespace vt {

namespace {
QString glyph(AppBar::Control control)
{
    switch (control) {
    case AppBar::Control::Menu:
        return style::icon::menu;
    case AppBar::Control::Back:
        return style::icon::back;
    case AppBar::Control::Close:
        return style::icon::close;
    case AppBar::Control::None:
        break;
    }
    return {};
}

// What a screen reader says for the control: the icon is no word.
QString spokenName(AppBar::Control control)
{
    switch (control) {
    case AppBar::Control::Menu:
        return access::menu;
    case AppBar::Control::Back:
        return access::back;
    case AppBar::Control::Close:
        return access::close;
    case AppBar::Control::None:
        break;
    }
    return {};
}
} // namespace

AppBar::AppBar(ImageLoader* images, QWidget* parent)
    : QWidget(parent)
    , background_(Diseno::color(Diseno::defaultCfondo, Qt::darkBlue))
    , logo_(new ImageView(images, logoWidth, this))
    , leading_(new QToolButton(this))
    , trailing_(new QToolButton(this))
{
    setFixedHeight(barHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    access::clickOnEnter(leading_);
    access::clickOnEnter(trailing_);
    connect(leading_, &QToolButton::clicked, this, &AppBar::leadingClicked);
    connect(trailing_, &QToolButton::clicked, this, &AppBar::trailingClicked);
    // A new image can change the logo's height, so it has to be centred again. The handler ignores
    // its argument, which is why null can be passed.
    connect(logo_, &ImageView::imageChanged, this, [this] { resizeEvent(nullptr); });
    leading_->hide();
    trailing_->hide();
    // The limit has to come before the source: it applies to images set afterwards, and a packaged
    // image is loaded within the setSource call itself.
    logo_->setHeightLimit(barHeight);
    logo_->setSource(Diseno::packagedLogo);
}

void AppBar::setBackground(const QColor& colour)
{
    background_ = colour;
    update();
}

void AppBar::setIconColour(const QColor& colour)
{
    // The colour is written into each button's style sheet, so both are styled again with the
    // control they last received; a hidden button stays hidden.
    iconColour_ = colour;
    styleButton(leading_, leadingControl_);
    styleButton(trailing_, trailingControl_);
}

void AppBar::setLogo(const QString& source)
{
    logo_->setSource(source);
}

void AppBar::setLeading(Control control)
{
    leadingControl_ = control;
    styleButton(leading_, control);
}

void AppBar::setTrailing(Control control)
{
    trailingControl_ = control;
    styleButton(trailing_, control);
}

void AppBar::styleButton(QToolButton* button, Control control)
{
    button->setVisible(control != Control::None);
    button->setText(glyph(control));
    button->setAccessibleName(spokenName(control));
    button->setFont(style::icons(24));
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setFixedSize(48, 48);
    button->setStyleSheet(
        QStringLiteral(
            "QToolButton { color: %1; background: transparent; border: none; }"
            "QToolButton:pressed { background: rgba(255,255,255,60); border-radius: 24px; }")
            .arg(style::rgba(iconColour_)));
}

void AppBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), background_);
}

void AppBar::resizeEvent(QResizeEvent*)
{
    leading_->move(4, (height() - leading_->height()) / 2);
    trailing_->move(width() - trailing_->width() - 4, (height() - trailing_->height()) / 2);
    // The logo keeps its full width and the label centres a narrower image inside it. In a bar 400
    // wide it starts at x = 140; an image 40 high gets y = (56 - 40) / 2 = 8.
    const QSize logoSize = logo_->sizeHint().boundedTo(QSize(logoWidth, barHeight));
    logo_->setGeometry((width() - logoWidth) / 2, (height() - logoSize.height()) / 2, logoWidth,
                       logoSize.height());
}

} // namespace vt
