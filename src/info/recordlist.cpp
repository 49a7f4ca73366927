/*
 * Lays out, measures and paints attendance records as cards in a list view. RecordList hands the
 * records to RecordModel and clears what RecordDelegate keeps; the view then asks the delegate for
 * row heights, which are measured without building cards, and a RecordCard is built when a row is
 * painted. Measuring and building go through the same layout function, so a row's height matches
 * the card drawn in it. Heights and cards are kept by row number for one card width, so a change
 * of records or width must drop them before the view asks again.
 */
#include "info/recordlist.h"

#include "info/wraplabel.h"
#include "ui/access.h"
#include "ui/style.h"

#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace vt {

namespace {

// The horizontal padding is taken off the text width at both sides during layout and added again
// as the left offset in paint, so both places must use the same constant.
constexpr int kPadX = 6;
constexpr int kPadY = 8;

// The rows of a card and the cells they hold (row 3 is the four header cells, row 4 their
// values).
const QList<QList<RecordCard::Cell>>& cardRows()
{
    using C = RecordCard;
    // The length of a row sets its number of columns. Each cell below CellCount has to appear
    // exactly once: one left out would have no box and a null text layout, which RecordCard::paint
    // dereferences.
    static const QList<QList<C::Cell>> rows = {
        {C::Nombre},
        {C::Fecha},
        {C::RegistroHeader, C::HoraHeader, C::DiferenciaHeader, C::SucursalHeader},
        {C::RegistroValue, C::HoraValue, C::DiferenciaValue, C::SucursalValue},
        {C::DireccionHeader},
        {C::DireccionValue},
    };
    return rows;
}

// Lays out the rows of a card `width` wide into `cells`, each row as high as its highest text
// (`textHeight(cell, text width)`) and the padding; gives the card's height.
template <class TextHeight>
int layOutCells(int width, std::array<QRectF, RecordCard::CellCount>& cells, TextHeight textHeight)
{
    qreal y = 0;
    for (const QList<RecordCard::Cell>& row : cardRows()) {
        const int columns = int(row.size());
        qreal rowText = 0;
        for (int c = 0; c < columns; ++c) {
            // Both edges are rounded from the same formula, so neighbouring cells meet without gap
            // or overlap. A width of 351 in four columns gives edges 0, 88, 176, 263 and 351, that
            // is widths of 88, 88, 87 and 88.
            const qreal left = std::round(width * qreal(c) / columns);
            const qreal right = std::round(width * qreal(c + 1) / columns);
            const RecordCard::Cell cell = row.at(c);
            cells[cell] = QRectF(left, y, right - left, 0);
            rowText = std::max(rowText, textHeight(cell, right - left - 2 * kPadX));
        }
        // The height is known only after the whole row is measured, hence the second loop over its
        // cells. A highest text of 16.4 gives 17 + 2 * 8 = 33; rounding up keeps every row on
        // whole pixels.
        const qreal rowHeight = std::ceil(rowText) + 2 * kPadY;
        for (const RecordCard::Cell cell : row)
            cells[cell].setHeight(rowHeight);
        y += rowHeight;
    }
    return int(y) + 1; // the closing border line
}

} // namespace

// The key holds no width, so an entry stays valid when the cards are resized. A text that takes
// more than one line even at the huge width is not single and is laid out anew for the width
// asked.
qreal CardTextHeights::height(const QString& text, int pixelSize, qreal width)
{
    auto it = lines_.find({pixelSize, text});
    if (it == lines_.end()) {
        const auto layout = wrappedText(text, style::rmedium(pixelSize), 1e6);
        const bool single = layout->lineCount() <= 1;
        it = lines_.insert(
            {pixelSize, text},
            {single && layout->lineCount() == 1 ? layout->lineAt(0).naturalTextWidth() : 0,
             wrappedHeight(*layout), single});
    }
    // A pixel to spare: a text that only just fits is laid out at the cell's width.
    if (it->single && it->width + 1 <= width)
        return it->height;
    // With a natural width of 80.4, a cell of 82 uses the kept height, while one of 81 comes here
    // because 81.4 does not fit.
    return wrappedHeight(*wrappedText(text, style::rmedium(pixelSize), width));
}

RecordCard::RecordCard(const Registro& record, int width)
    : record_(record)
    , width_(width)
{
    // The callback does two jobs: it returns the height the layout needs and keeps the text layout
    // in texts_ for paint.
    height_ = layOutCells(width, cells_, [this](Cell cell, qreal textWidth) {
        texts_[cell] = wrappedText(cellText(cell), style::rmedium(cellPixelSize(cell)), textWidth);
        return wrappedHeight(*texts_[cell]);
    });
}

// Must measure the same text, pixel size and width as the constructor, or rows would be higher or
// lower than their cards. The boxes are thrown away and only the height is kept.
int RecordCard::heightFor(const Registro& record, int width, CardTextHeights& texts)
{
    std::array<QRectF, CellCount> cells;
    return layOutCells(width, cells, [&](Cell cell, qreal textWidth) {
        return texts.height(cellText(record, cell), cellPixelSize(cell), textWidth);
    });
}

int RecordCard::cellPixelSize(Cell cell)
{
    return cell == Nombre ? 16 : 14;
}

// Defined here, where QTextLayout is a complete type; the header only declares it, and destroying
// the unique_ptr members needs the full type. Those members also make a card movable but not
// copyable, and a card moved from has no texts left to paint.
RecordCard::~RecordCard() = default;
RecordCard::RecordCard(RecordCard&&) noexcept = default;
RecordCard& RecordCard::operator=(RecordCard&&) noexcept = default;

// Header cells give fixed captions and the others a field of the record. The card and the spoken
// text both read from here, so they cannot differ in wording.
QString RecordCard::cellText(const Registro& record, Cell cell)
{
    switch (cell) {
    case Nombre:
        return record.nombre;
    case Fecha:
        return record.fecha;
    case RegistroHeader:
        return QStringLiteral("Registro");
    case HoraHeader:
        return QStringLiteral("Hora");
    case DiferenciaHeader:
        return QStringLiteral("Diferencia");
    case SucursalHeader:
        return QStringLiteral("Sucursal");
    case RegistroValue:
        return record.registro;
    case HoraValue:
        return record.hora;
    case DiferenciaValue:
        return record.diferencia;
    case SucursalValue:
        return record.sucursal;
    case DireccionHeader:
        return QStringLiteral("Dirección");
    case DireccionValue:
        return record.direccion;
    case CellCount:
        break;
    }
    return {};
}

// The colours of the registro and diferencia values come from the record itself. The cells not
// named in the switch, such as the hour and the address, are black on white.
RecordCard::Look RecordCard::cellLook(const Registro& record, Cell cell)
{
    switch (cell) {
    case Nombre:
        return {Qt::white, slate, cellPixelSize(cell)};
    case Fecha:
        return {Qt::white, greyBlue, cellPixelSize(cell)};
    case RegistroHeader:
    case HoraHeader:
    case DiferenciaHeader:
    case SucursalHeader:
    case DireccionHeader:
        return {Qt::black, headerBackground, cellPixelSize(cell)};
    case RegistroValue:
        return {record.registroColor(), Qt::white, cellPixelSize(cell)};
    case DiferenciaValue:
        return {record.diferenciaColor(), Qt::white, cellPixelSize(cell)};
    default:
        break;
    }
    return {Qt::black, Qt::white, cellPixelSize(cell)};
}

void RecordCard::paint(QPainter& p, QPoint topLeft) const
{
    const QRect card(topLeft, QSize(width_, height_));
    p.save();
    // Set before translate, as the rectangle is in the caller's coordinates, and intersected so
    // that a clip the view already has stays in force.
    p.setClipRect(card, Qt::IntersectClip);
    p.translate(topLeft);
    p.fillRect(QRect(0, 0, width_, height_), Qt::white);
    for (int i = 0; i < CellCount; ++i) {
        const auto cell = Cell(i);
        const Look look = cellLook(cell);
        const QRectF box = cells_[cell];
        p.fillRect(box, look.background);
        const QTextLayout& text = *texts_[cell];
        // Centres the text in its row: when a neighbour wraps and makes the box 50 high, a text of
        // 16 starts 17 below the top.
        const qreal top = box.top() + (box.height() - wrappedHeight(text)) / 2;
        p.setPen(look.text);
        text.draw(&p, QPointF(box.left() + kPadX, top));
    }
    p.setPen(QPen(border, 1));
    p.setBrush(Qt::NoBrush);
    // Drawn after the fills, which would otherwise cover parts of the lines. Shifting the right
    // and bottom edges by half a pixel outward puts them on the first pixel of the next cell, so
    // two cells share one line instead of showing two.
    for (const QRectF& box : cells_)
        p.drawRect(box.adjusted(0.5, 0.5, 0.5, 0.5));
    // The last column's right line falls on x = width_, outside the clip, so the outer frame is
    // drawn half a pixel inward, on the last pixel of the card.
    p.drawRect(QRectF(0, 0, width_, height_).adjusted(0.5, 0.5, -0.5, -0.5));
    p.restore();
}

void RecordModel::setRecords(QList<Registro> records)
{
    // The reset calls must enclose the change: the view drops its indexes and asks for the new row
    // count afterwards.
    beginResetModel();
    records_ = std::move(records);
    endResetModel();
}

// Casts without a check, so the index must be valid and belong to a RecordModel, not to a proxy
// over one. The reference lasts until the records are replaced.
const Registro& RecordModel::record(const QModelIndex& index)
{
    const auto* model = static_cast<const RecordModel*>(index.model());
    return model->records_.at(index.row());
}

int RecordModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent is a row of the list, and rows have no children.
    return parent.isValid() ? 0 : int(records_.size());
}

QVariant RecordModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return spokenText(records_.at(index.row()));
    return {};
}

Qt::ItemFlags RecordModel::flags(const QModelIndex& index) const
{
    // Not selectable, but enabled, which the keys need to make a card the current one.
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemNeverHasChildren : Qt::NoItemFlags;
}

// A header is spoken only with its value: a record holding just the name Ana and the hour 08:59
// reads "Ana, Hora: 08:59".
QString RecordModel::spokenText(const Registro& record)
{
    using C = RecordCard;
    QStringList parts;
    for (const C::Cell cell : {C::Nombre, C::Fecha})
        if (const QString text = C::cellText(record, cell); !text.isEmpty())
            parts << text;
    // Each header with the value under it.
    const QList<QPair<C::Cell, C::Cell>> pairs = {{C::RegistroHeader, C::RegistroValue},
                                                  {C::HoraHeader, C::HoraValue},
                                                  {C::DiferenciaHeader, C::DiferenciaValue},
                                                  {C::SucursalHeader, C::SucursalValue},
                                                  {C::DireccionHeader, C::DireccionValue}};
    for (const auto& [header, value] : pairs)
        if (const QString text = C::cellText(record, value); !text.isEmpty())
            parts << C::cellText(record, header) + QStringLiteral(": ") + text;
    return parts.join(QStringLiteral(", "));
}

RecordDelegate::RecordDelegate(QListView* view)
    : QStyledItemDelegate(view)
    , view_(view)
{
}

int RecordDelegate::cardWidth() const
{
    // A viewport 360 wide gives cards of 360 - 2 * 12 = 336. The lower bound of 1 covers a
    // viewport narrower than its margins and keeps the result apart from the -1 that marks no
    // width.
    return std::max(1, view_->viewport()->width() - 2 * spacing);
}

namespace {

// A row holds its card with half the spacing above and below it, and the whole spacing at the
// sides, above the first card and below the last.
QMargins cardMargins(const QModelIndex& index)
{
    // Two neighbouring cards add 6 and 6 to the full spacing of 12. A single row is first and last
    // at once and gets 12 at both ends.
    const int half = RecordDelegate::spacing / 2;
    const bool first = index.row() == 0;
    const bool last = index.row() == index.model()->rowCount() - 1;
    return {RecordDelegate::spacing, first ? RecordDelegate::spacing : half,
            RecordDelegate::spacing, last ? RecordDelegate::spacing : half};
}

} // namespace

QRect RecordDelegate::cardArea(const QRect& row, const QModelIndex& index)
{
    return row.marginsRemoved(cardMargins(index));
}

// The kept heights and cards are found by row number alone, so with new records they would belong
// to other rows. Resetting the width to -1 makes the next keepWidth take the width afresh.
void RecordDelegate::forget()
{
    width_ = -1;
    heights_.clear();
    cards_.clear();
    texts_.clear();
}

// Called before the kept heights or cards are read, so they fit the current width. texts_ is left
// alone, since its entries do not depend on the width.
void RecordDelegate::keepWidth() const
{
    const int width = cardWidth();
    if (width == width_)
        return;
    width_ = width;
    heights_.clear();
    cards_.clear();
}

// The cache owns the card and drops those least recently used beyond keptCards. Use the returned
// reference at once: a later call may delete the card.
const RecordCard& RecordDelegate::card(const QModelIndex& index) const
{
    keepWidth();
    const int row = index.row();
    if (RecordCard* kept = cards_.object(row))
        return *kept;
    auto* card = new RecordCard(RecordModel::record(index), width_);
    cards_.insert(row, card);
    return *card;
}

QSize RecordDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const
{
    keepWidth();
    const size_t row = size_t(index.row());
    // Grown to the full row count at the first request, with -1 for rows not yet measured, so each
    // row is measured once per width. The margins are added outside the kept height, as they
    // depend on the row's position.
    if (heights_.size() <= row)
        heights_.resize(size_t(index.model()->rowCount()), -1);
    int& height = heights_[row];
    if (height < 0)
        height = RecordCard::heightFor(RecordModel::record(index), width_, texts_);
    const QMargins margins = cardMargins(index);
    // The view makes every row as wide as itself.
    return {1, margins.top() + height + margins.bottom()};
}

void RecordDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                           const QModelIndex& index) const
{
    const RecordCard& drawn = card(index);
    const QRect area = cardArea(option.rect, index);
    drawn.paint(*painter, area.topLeft());
    // The card the arrow keys have moved to, while the focus came from the keyboard.
    if ((option.state & QStyle::State_HasFocus) &&
        (option.state & QStyle::State_KeyboardFocusChange)) {
        painter->save();
        painter->setPen(QPen(style::darkBlueText, 2));
        painter->setBrush(Qt::NoBrush);
        // The frame lies 4 pixels outside the card and its pen of 2 reaches one further, which
        // still fits in the 6 pixels of margin between the card and the next row.
        painter->drawRect(QRectF(area).adjusted(-4, -4, 4, 4));
        painter->restore();
    }
}

RecordList::RecordList(QWidget* parent)
    : QListView(parent)
    , model_(new RecordModel(this))
    , delegate_(new RecordDelegate(this))
{
    setFrameShape(QFrame::NoFrame);
    // A Tab stop: the arrow and page keys move from card to card.
    setAccessibleName(access::records);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Scrolling by pixel lets a card taller than the view be read to its end; by item, the list
    // would jump from card to card.
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    verticalScrollBar()->setSingleStep(20);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A card tapped half out of view stays where it is.
    setAutoScroll(false);
    viewport()->setBackgroundRole(QPalette::Window);
    style::fillBackground(viewport(), Qt::white);
    setItemDelegate(delegate_);
    setModel(model_);
}

void RecordList::setRecords(QList<Registro> records)
{
    // Has to come before the model changes, or the view could size the new rows with heights kept
    // for the old ones.
    delegate_->forget();
    model_->setRecords(std::move(records));
    // Laid out now, as the view would before its next frame: the records are measured once
    // their list is in place.
    executeDelayedItemsLayout();
    verticalScrollBar()->setValue(0);
}

QRect RecordList::cardRect(int index) const
{
    // The index must be that of an existing record: cardMargins reads the row count through the
    // index's model, which an invalid index lacks.
    const QModelIndex row = model_->index(index);
    return RecordDelegate::cardArea(visualRect(row), row);
}

RecordCard RecordList::card(int index) const
{
    // Built afresh and returned by value, so the caller owns it and the delegate's kept cards are
    // not touched.
    return RecordCard(records().at(index), delegate_->cardWidth());
}

QList<int> RecordList::recordsInView() const
{
    QList<int> rows;
    const QRect view = viewport()->rect();
    // Rows are as wide as the view, so the corner hits the topmost row even where only its margin
    // shows. The intersection test below then leaves out a row whose card is already out of view.
    const QModelIndex first = indexAt(QPoint(0, 0));
    for (int row = first.isValid() ? first.row() : 0; row < count(); ++row) {
        const QRect card = cardRect(row);
        if (card.top() > view.bottom())
            break;
        if (card.intersects(view))
            rows << row;
    }
    return rows;
}

void RecordList::scrollToRecord(int index)
{
    if (index < 0 || index >= count())
        return;
    // The row begins half a spacing above its card: the card goes a whole spacing from the top.
    scrollTo(model_->index(index), QAbstractItemView::PositionAtTop);
    QScrollBar* bar = verticalScrollBar();
    // For a middle row now at the top, the card is at 6, so the bar moves by 6 - 12 = -6; for the
    // first row 12 - 12 changes nothing. Near the end of the list the bar's maximum limits the
    // move.
    bar->setValue(bar->value() + cardRect(index).top() - RecordDelegate::spacing);
}

void RecordList::doItemsLayout()
{
    // Noted before the layout runs: if that brings up the scroll bar and narrows the viewport,
    // resizeEvent sees a different width and lays the list out again.
    laidOutWidth_ = delegate_->cardWidth();
    QListView::doItemsLayout();
}

void RecordList::resizeEvent(QResizeEvent* event)
{
    QListView::resizeEvent(event);
    // The cards' heights follow their width: a new width lays the list out again.
    if (delegate_->cardWidth() != laidOutWidth_) {
        // While the view is in the middle of an interaction the layout is only scheduled. A change
        // of height alone does not get here.
        if (state() == QAbstractItemView::NoState)
            doItemsLayout();
        else
            scheduleDelayedItemsLayout();
    }
}

void RecordList::keyPressEvent(QKeyEvent* event)
{
    // Comparing with the index before the key leaves the scroll position alone when a key does not
    // move to another card, as with Down on the last one.
    const QPersistentModelIndex before = currentIndex();
    QListView::keyPressEvent(event);
    // A tapped card stays where it is (no auto-scroll), but a card reached with the keys comes
    // into view.
    if (currentIndex() != before && currentIndex().isValid())
        scrollTo(currentIndex());
}

} // namespace vt
