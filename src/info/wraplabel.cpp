/*
 * Lays out plain text in wrapped lines and paints it in a label, with measuring and drawing
 * working from the same kind of layout so that the two agree. Height queries and painting both go
 * through layoutFor, which keeps one layout and rebuilds it when an input has changed. A query at
 * another width replaces that layout, and the next paint builds its own again if its width
 * differs.
 */
#include "info/wraplabel.h"

#include <QEvent>
#include <QPainter>
#include <QTextLayout>

#include <cmath>

namespace vt {

std::unique_ptr<QTextLayout> wrappedText(const QString& text, const QFont& font, qreal width,
                                         Qt::Alignment alignment)
{
    auto layout = std::make_unique<QTextLayout>(text, font);
    QTextOption option(alignment & Qt::AlignHorizontal_Mask);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout->setTextOption(option);
    layout->setCacheEnabled(true);
    layout->beginLayout();
    qreal y = 0;
    for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
        line.setLineWidth(std::max<qreal>(1, width));
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout->endLayout();
    return layout;
}

qreal wrappedHeight(const QTextLayout& layout)
{
    return layout.lineCount() == 0 ? QFontMetricsF(layout.font()).height()
                                   : layout.boundingRect().height();
}

WrapLabel::WrapLabel(const QString& text, QWidget* parent)
    : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setText(text);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// Defined here because the header only forward-declares QTextLayout, and unique_ptr needs the
// complete type to delete it.
WrapLabel::~WrapLabel() = default;

const QTextLayout& WrapLabel::layoutFor(int textWidth) const
{
    // Only the horizontal part of the alignment is compared, since paintEvent applies the vertical
    // part itself. The returned reference holds until a later call rebuilds the layout or a font
    // change drops it.
    if (!layout_ || layoutWidth_ != textWidth || layoutText_ != text() ||
        layout_->font() != font() ||
        layout_->textOption().alignment() != (alignment() & Qt::AlignHorizontal_Mask)) {
        layout_ = wrappedText(text(), font(), textWidth, alignment());
        layoutWidth_ = textWidth;
        layoutText_ = text();
    }
    return *layout_;
}

int WrapLabel::heightForWidth(int width) const
{
    const QMargins m = contentsMargins();
    const int textWidth = std::max(1, width - m.left() - m.right());
    // Rounded up so a fractional height keeps its last row of pixels: 40.2 becomes 41, plus the
    // margins.
    return int(std::ceil(wrappedHeight(layoutFor(textWidth)))) + m.top() + m.bottom();
}

QSize WrapLabel::sizeHint() const
{
    // As wide as the longest line unwrapped, within reason.
    const QMargins m = contentsMargins();
    const QFontMetrics metrics(font());
    int widest = 0;
    for (const QString& line : text().split(u'\n'))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    // The cap applies to the text alone: a 900 pixel line with margins of 10 gives 620, and
    // heightForWidth takes the margins off again and wraps at 600.
    const int width = std::min(widest, 600) + m.left() + m.right();
    return {width, heightForWidth(width)};
}

QSize WrapLabel::minimumSizeHint() const
{
    const QMargins m = contentsMargins();
    return {QFontMetrics(font()).averageCharWidth() * 2 + m.left() + m.right(),
            QFontMetrics(font()).height() + m.top() + m.bottom()};
}

void WrapLabel::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange)
        layout_.reset();
    QLabel::changeEvent(event);
}

void WrapLabel::paintEvent(QPaintEvent*)
{
    const QRect box = contentsRect();
    const QTextLayout& layout = layoutFor(std::max(1, box.width()));
    const qreal height = wrappedHeight(layout);
    qreal top = box.top();
    if (alignment() & Qt::AlignVCenter)
        top += (box.height() - height) / 2;
    else if (alignment() & Qt::AlignBottom)
        top += box.height() - height;
    QPainter p(this);
    p.setPen(palette().color(foregroundRole()));
    layout.draw(&p, QPointF(box.left(), top));
}

} // namespace vt
