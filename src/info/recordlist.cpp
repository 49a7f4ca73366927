#include "info/recordlist.h"

#include "info/wraplabel.h"
#include "ui/access.h"
#include "ui/style.h"

#include <QPainter>
#include <QScrollBar>
#include <QTextLayout>

#include <algorithm>

namespace vt {

namespace {

constexpr int kPadX = 6;
constexpr int kPadY = 8;

} // namespace

RecordCard::RecordCard(const Registro& record, QWidget* parent)
    : QWidget(parent)
    , record_(record)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

RecordCard::~RecordCard() = default;

QString RecordCard::cellText(Cell cell) const
{
    switch (cell) {
    case Nombre:
        return record_.nombre;
    case Fecha:
        return record_.fecha;
    case RegistroHeader:
        return QStringLiteral("Registro");
    case HoraHeader:
        return QStringLiteral("Hora");
    case DiferenciaHeader:
        return QStringLiteral("Diferencia");
    case SucursalHeader:
        return QStringLiteral("Sucursal");
    case RegistroValue:
        return record_.registro;
    case HoraValue:
        return record_.hora;
    case DiferenciaValue:
        return record_.diferencia;
    case SucursalValue:
        return record_.sucursal;
    case DireccionHeader:
        return QStringLiteral("Dirección");
    case DireccionValue:
        return record_.direccion;
    case CellCount:
        break;
    }
    return {};
}

RecordCard::Look RecordCard::cellLook(Cell cell) const
{
    switch (cell) {
    case Nombre:
        return {Qt::white, slate, 16};
    case Fecha:
        return {Qt::white, greyBlue, 14};
    case RegistroHeader:
    case HoraHeader:
    case DiferenciaHeader:
    case SucursalHeader:
    case DireccionHeader:
        return {Qt::black, headerBackground, 14};
    case RegistroValue:
        return {record_.registroColor(), Qt::white, 14};
    case DiferenciaValue:
        return {record_.diferenciaColor(), Qt::white, 14};
    default:
        break;
    }
    return {Qt::black, Qt::white, 14};
}

void RecordCard::layOut(Layout& layout, int width) const
{
    layout.width = width;
    // The rows and the cells they hold (row 3 is the four header cells, row 4 their values).
    static const QList<QList<Cell>> rows = {
        {Nombre},
        {Fecha},
        {RegistroHeader, HoraHeader, DiferenciaHeader, SucursalHeader},
        {RegistroValue, HoraValue, DiferenciaValue, SucursalValue},
        {DireccionHeader},
        {DireccionValue},
    };
    qreal y = 0;
    for (const QList<Cell>& row : rows) {
        const int columns = int(row.size());
        qreal rowText = 0;
        for (int c = 0; c < columns; ++c) {
            const qreal left = std::round(width * qreal(c) / columns);
            const qreal right = std::round(width * qreal(c + 1) / columns);
            const Cell cell = row.at(c);
            layout.texts[cell] = wrappedText(
                cellText(cell), style::rmedium(cellLook(cell).pixelSize), right - left - 2 * kPadX);
            layout.cells[cell] = QRectF(left, y, right - left, 0);
            rowText = std::max(rowText, wrappedHeight(*layout.texts[cell]));
        }
        const qreal rowHeight = std::ceil(rowText) + 2 * kPadY;
        for (const Cell cell : row)
            layout.cells[cell].setHeight(rowHeight);
        y += rowHeight;
    }
    layout.height = int(y) + 1; // the closing border line
}

int RecordCard::heightForWidth(int width) const
{
    if (layout_.width != width)
        layOut(layout_, width);
    return layout_.height;
}

QRect RecordCard::cellRect(Cell cell) const
{
    heightForWidth(width());
    return layout_.cells[cell].toRect();
}

void RecordCard::resizeEvent(QResizeEvent*)
{
    heightForWidth(width());
}

void RecordCard::paintEvent(QPaintEvent*)
{
    heightForWidth(width());
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    for (int i = 0; i < CellCount; ++i) {
        const auto cell = Cell(i);
        const Look look = cellLook(cell);
        const QRectF box = layout_.cells[cell];
        p.fillRect(box, look.background);
        const QTextLayout& text = *layout_.texts[cell];
        const qreal top = box.top() + (box.height() - wrappedHeight(text)) / 2;
        p.setPen(look.text);
        text.draw(&p, QPointF(box.left() + kPadX, top));
    }
    p.setPen(QPen(border, 1));
    p.setBrush(Qt::NoBrush);
    for (const QRectF& box : layout_.cells)
        p.drawRect(box.adjusted(0.5, 0.5, 0.5, 0.5));
    p.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

RecordList::RecordList(QWidget* parent)
    : QAbstractScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    // A Tab stop: the arrow and page keys scroll the records.
    setAccessibleName(access::records);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    verticalScrollBar()->setSingleStep(20);
    viewport()->setBackgroundRole(QPalette::Window);
    style::fillBackground(viewport(), Qt::white);
}

void RecordList::setRecords(QList<Registro> records)
{
    qDeleteAll(cards_);
    cards_.clear();
    records_ = std::move(records);
    heights_.assign(records_.size(), -1);
    measuredWidth_ = -1;
    rebuildOffsets();
    verticalScrollBar()->setValue(0);
    updateRange();
    layoutCards();
}

int RecordList::heightOf(int index) const
{
    const int measured = heights_[size_t(index)];
    return measured >= 0 ? measured : estimate_;
}

void RecordList::rebuildOffsets()
{
    const size_t n = records_.size();
    tops_.resize(n + 1);
    int y = spacing;
    for (size_t i = 0; i < n; ++i) {
        tops_[i] = y;
        y += heightOf(int(i)) + spacing;
    }
    tops_[n] = n == 0 ? 0 : y;
}

int RecordList::recordTop(int index) const
{
    return tops_.empty() ? 0 : tops_[size_t(std::clamp(index, 0, count()))];
}

int RecordList::contentHeight() const
{
    return tops_.empty() ? 0 : tops_.back();
}

void RecordList::updateRange()
{
    const int viewHeight = viewport()->height();
    QScrollBar* bar = verticalScrollBar();
    bar->setPageStep(viewHeight);
    bar->setRange(0, std::max(0, contentHeight() - viewHeight));
}

int RecordList::indexAt(int contentY) const
{
    if (records_.isEmpty())
        return -1;
    // The last record whose top is at or above contentY.
    const auto end = tops_.begin() + records_.size();
    const auto it = std::upper_bound(tops_.begin(), end, contentY);
    return std::clamp(int(it - tops_.begin()) - 1, 0, count() - 1);
}

void RecordList::scrollToRecord(int index)
{
    if (records_.isEmpty())
        return;
    verticalScrollBar()->setValue(recordTop(index) - spacing);
    layoutCards();
}

void RecordList::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateRange();
    layoutCards();
}

void RecordList::scrollContentsBy(int, int)
{
    layoutCards();
}

void RecordList::layoutCards()
{
    if (laying_)
        return;
    laying_ = true;
    QScrollBar* bar = verticalScrollBar();
    const int cardWidth = std::max(1, viewport()->width() - 2 * sideMargin);
    if (cardWidth != measuredWidth_) {
        measuredWidth_ = cardWidth;
        std::fill(heights_.begin(), heights_.end(), -1);
        estimate_ = RecordCard(Registro{}).heightForWidth(cardWidth);
        rebuildOffsets();
        updateRange();
    }

    int first = 0;
    int last = -1;
    // Building cards measures them; when a measured height differs from its estimate the
    // records below move, so the first record in view is kept where it was and the range found
    // again.
    for (int round = 0; round < 4 && !records_.isEmpty(); ++round) {
        const int top = bar->value();
        const int anchor = indexAt(top);
        const int anchorShift = top - tops_[size_t(anchor)];
        first = indexAt(top - cacheExtent);
        last = indexAt(top + viewport()->height() + cacheExtent);
        bool changed = false;
        for (int i = first; i <= last; ++i) {
            RecordCard* card = cards_.value(i);
            if (!card) {
                card = new RecordCard(records_.at(i), viewport());
                cards_.insert(i, card);
            }
            const int height = card->heightForWidth(cardWidth);
            if (heights_[size_t(i)] != height) {
                changed = changed || height != heightOf(i);
                heights_[size_t(i)] = height;
            }
        }
        if (!changed)
            break;
        rebuildOffsets();
        updateRange();
        bar->setValue(tops_[size_t(anchor)] + anchorShift);
    }

    for (auto it = cards_.begin(); it != cards_.end();) {
        if (it.key() < first || it.key() > last) {
            delete it.value();
            it = cards_.erase(it);
        } else {
            ++it;
        }
    }
    const int top = bar->value();
    for (auto it = cards_.cbegin(); it != cards_.cend(); ++it) {
        RecordCard* card = it.value();
        card->setGeometry(sideMargin, tops_[size_t(it.key())] - top, cardWidth,
                          heights_[size_t(it.key())]);
        card->show();
    }
    laying_ = false;
}

} // namespace vt
