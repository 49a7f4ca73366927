/*
 * Shows records as bordered cards in a scrolling list, measuring and laying out each card for the
 * current width. RecordList hands new records to RecordModel, and QListView then asks
 * RecordDelegate for the size and the drawing of rows. Both requests go through rowHeights(), so
 * the space a row reserves and the card painted in it come from the same measure. The delegate
 * fills its caches from const methods, and they depend on the card width and on the records:
 * keepWidth() drops the stale ones after a width change, and forget() has to run before the model
 * takes other records.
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
#include <numeric>

namespace vt {

namespace {

constexpr int kPadX = 6;
constexpr int kPadY = 8;

// The rows of a card and the cells they hold (row 3 is the four header cells, row 4 their
// values).
const std::array<QList<RecordCard::Cell>, RecordCard::rowCount>& cardRows()
{
    using C = RecordCard;
    // The number of cells in a row is also its number of columns. Every cell must appear here
    // once: the constructor lays out only the cells of this table, while paint() dereferences the
    // layout of each one.
    static const std::array<QList<C::Cell>, C::rowCount> rows = {{
        {C::Nombre},
        {C::Fecha},
        {C::RegistroHeader, C::HoraHeader, C::DiferenciaHeader, C::SucursalHeader},
        {C::RegistroValue, C::HoraValue, C::DiferenciaValue, C::SucursalValue},
        {C::DireccionHeader},
        {C::DireccionValue},
    }};
    return rows;
}

// Where column `column` of a row of `columns` cells begins and ends across a card `width` wide.
std::pair<qreal, qreal> columnEdges(int width, int column, qsizetype columns)
{
    // A column's right edge is computed just as the next one's left edge, so rounding leaves
    // neither gap nor overlap. Four columns on a card 350 wide have their edges at 0, 88, 175, 263
    // and 350.
    return {std::round(width * qreal(column) / qreal(columns)),
            std::round(width * qreal(column + 1) / qreal(columns))};
}

// The width a cell lays its text out in.
qreal textWidth(std::pair<qreal, qreal> edges)
{
    return edges.second - edges.first - 2 * kPadX;
}

} // namespace

// The key leaves out the width, so an entry serves cells of different widths and outlives a change
// of the card width. In a cell 76 wide, a line of 75 gets its kept height, while one of 75.5 is
// laid out again.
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
    // Not kept, as this height holds for one width only; RecordDelegate keeps the row heights that
    // result from it.
    return wrappedHeight(*wrappedText(text, style::rmedium(pixelSize), width));
}

// Takes its text widths from the same helpers as the constructor. If the two differed, a text
// could wrap into more lines than its row has room for.
RecordCard::RowHeights RecordCard::measure(const Registro& record, int width,
                                           CardTextHeights& texts)
{
    RowHeights heights{};
    for (size_t r = 0; r < heights.size(); ++r) {
        const QList<Cell>& row = cardRows()[r];
        qreal highest = 0;
        for (int c = 0; c < row.size(); ++c) {
            const Cell cell = row.at(c);
            highest = std::max(highest, texts.height(cellText(record, cell), cellPixelSize(cell),
                                                     textWidth(columnEdges(width, c, row.size()))));
        }
        // Rounded up to whole pixels before padding: a highest text of 33.2 gives 34 + 16 = 50.
        heights[r] = int(std::ceil(highest)) + 2 * kPadY;
    }
    return heights;
}

int RecordCard::height(const RowHeights& rows)
{
    return std::accumulate(rows.begin(), rows.end(), 0) + 1; // the closing border line
}

// The rows must have been measured for this record and width. The layouts are made here and kept,
// so painting does not lay out text again.
RecordCard::RecordCard(const Registro& record, int width, const RowHeights& rows)
    : record_(record)
    , width_(width)
    , height_(height(rows))
{
    int y = 0;
    for (size_t r = 0; r < rows.size(); ++r) {
        const QList<Cell>& row = cardRows()[r];
        for (int c = 0; c < row.size(); ++c) {
            const Cell cell = row.at(c);
            const auto edges = columnEdges(width, c, row.size());
            cells_[cell] = QRectF(edges.first, y, edges.second - edges.first, rows[r]);
            texts_[cell] =
                wrappedText(cellText(cell), style::rmedium(cellPixelSize(cell)), textWidth(edges));
        }
        y += rows[r];
    }
}

// Uses a text cache that lives only for this one measurement, then delegates to the constructor
// above.
RecordCard::RecordCard(const Registro& record, int width)
    : RecordCard(record, width, [&] {
        CardTextHeights texts;
        return measure(record, width, texts);
    }())
{
}

int RecordCard::cellPixelSize(Cell cell)
{
    return cell == Nombre ? 16 : 14;
}

// Defaulted here because the header only declares QTextLayout: destroying the pointers in texts_
// needs the complete type.
RecordCard::~RecordCard() = default;
RecordCard::RecordCard(RecordCard&&) noexcept = default;
RecordCard& RecordCard::operator=(RecordCard&&) noexcept = default;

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
    // Named so that the switch covers the whole enum without a default, which lets a compiler warn
    // about a new cell that has no text.
    case CellCount:
        break;
    }
    return {};
}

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
    // HoraValue, SucursalValue and DireccionValue take the plain look below.
    default:
        break;
    }
    return {Qt::black, Qt::white, cellPixelSize(cell)};
}

void RecordCard::paint(QPainter& p, QPoint topLeft) const
{
    const QRect card(topLeft, QSize(width_, height_));
    p.save();
    // The clip is in the caller's coordinates, so it has to be set before translate().
    // Intersecting preserves a clip the caller has already set.
    p.setClipRect(card, Qt::IntersectClip);
    p.translate(topLeft);
    p.fillRect(QRect(0, 0, width_, height_), Qt::white);
    for (int i = 0; i < CellCount; ++i) {
        const auto cell = Cell(i);
        const Look look = cellLook(cell);
        const QRectF box = cells_[cell];
        p.fillRect(box, look.background);
        const QTextLayout& text = *texts_[cell];
        // Cells are as high as the highest text of their row needs, so a shorter text is centred:
        // 17 high in a box of 50, it starts 16.5 down.
        const qreal top = box.top() + (box.height() - wrappedHeight(text)) / 2;
        p.setPen(look.text);
        text.draw(&p, QPointF(box.left() + kPadX, top));
    }
    p.setPen(QPen(border, 1));
    p.setBrush(Qt::NoBrush);
    // Borders follow all the backgrounds, which would otherwise cover them. The shift by half a
    // pixel centres the pen on pixels and lays a cell's right and lower lines over the first lines
    // of its neighbours.
    for (const QRectF& box : cells_)
        p.drawRect(box.adjusted(0.5, 0.5, 0.5, 0.5));
    // The right line of the last column falls outside the clip, so this frame, drawn half a pixel
    // inside, supplies it.
    p.drawRect(QRectF(0, 0, width_, height_).adjusted(0.5, 0.5, -0.5, -0.5));
    p.restore();
}

void RecordModel::setRecords(QList<Registro> records)
{
    beginResetModel();
    records_ = std::move(records);
    endResetModel();
}

// Needs a valid index that comes from a RecordModel itself: the cast is unchecked, so a proxy
// model's index would be misread. The reference holds until the next setRecords().
const Registro& RecordModel::record(const QModelIndex& index)
{
    const auto* model = static_cast<const RecordModel*>(index.model());
    return model->records_.at(index.row());
}

int RecordModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(records_.size());
}

QVariant RecordModel::data(const QModelIndex& index, int role) const
{
    // Turns away indexes of another model or beyond the last row, so at() below stays in range.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return spokenText(records_.at(index.row()));
    return {};
}

Qt::ItemFlags RecordModel::flags(const QModelIndex& index) const
{
    // Enabled but not selectable: the arrow keys can still make a row current, which is what the
    // focus frame follows.
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemNeverHasChildren : Qt::NoItemFlags;
}

QString RecordModel::spokenText(const Registro& record)
{
    using C = RecordCard;
    // A header is spoken only with its value: a record with just the name Ana and the hora 08:59
    // reads "Ana, Hora: 08:59".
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
    // A viewport 374 wide gives cards of 350. The lower bound keeps the width positive in a very
    // narrow view, and so distinct from the -1 that marks no width.
    return std::max(1, view_->viewport()->width() - 2 * spacing);
}

namespace {

// A row holds its card with half the spacing above and below it, and the whole spacing at the
// sides, above the first card and below the last.
QMargins cardMargins(const QModelIndex& index)
{
    // Neighbouring cards are 6 + 6 = 12 apart. A lone row is both first and last and gets 12 at
    // each end.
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

// Also drops the texts, which keepWidth() leaves alone: they belong to the old records and would
// pile up from one list to the next.
void RecordDelegate::forget()
{
    width_ = -1;
    measured_.clear();
    cards_.clear();
    texts_.clear();
}

void RecordDelegate::keepWidth() const
{
    const int width = cardWidth();
    if (width == width_)
        return;
    width_ = width;
    measured_.clear();
    cards_.clear();
}

const RecordCard::RowHeights& RecordDelegate::rowHeights(const QModelIndex& index) const
{
    // Must come first, as it may empty the measures looked up below.
    keepWidth();
    const size_t row = size_t(index.row());
    // Sized for all rows at once; an empty optional marks a row not measured yet. The returned
    // reference lasts until the measures are dropped.
    if (measured_.size() <= row)
        measured_.resize(size_t(index.model()->rowCount()));
    std::optional<RecordCard::RowHeights>& rows = measured_[row];
    if (!rows)
        rows = RecordCard::measure(RecordModel::record(index), width_, texts_);
    return *rows;
}

const RecordCard& RecordDelegate::card(const QModelIndex& index) const
{
    // Called before the lookup because it also discards cards of an old width.
    const RecordCard::RowHeights& rows = rowHeights(index);
    const int row = index.row();
    if (RecordCard* kept = cards_.object(row))
        return *kept;
    auto* card = new RecordCard(RecordModel::record(index), width_, rows);
    // The cache owns the card and may delete it on a later insert, so callers use the reference at
    // once and do not store it.
    cards_.insert(row, card);
    return *card;
}

QSize RecordDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const
{
    const int height = RecordCard::height(rowHeights(index));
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
        // The two-pixel pen covers 3 to 5 pixels outside the card, within the 6 that even an inner
        // row leaves above and below.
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
    // scrollToRecord() adds pixel distances to the scroll bar's value, which is right only in this
    // mode.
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
    // Goes before the reset: the caches are keyed by row number, so the new records would
    // otherwise get the heights and cards of the old ones.
    delegate_->forget();
    model_->setRecords(std::move(records));
    // Laid out now, as the view would before its next frame: the records are measured once
    // their list is in place.
    executeDelayedItemsLayout();
    verticalScrollBar()->setValue(0);
}

QRect RecordList::cardRect(int index) const
{
    // The index must name an existing row, since the margins are read through its model.
    const QModelIndex row = model_->index(index);
    return RecordDelegate::cardArea(visualRect(row), row);
}

RecordCard RecordList::card(int index) const
{
    return RecordCard(records().at(index), delegate_->cardWidth());
}

QList<int> RecordList::recordsInView() const
{
    QList<int> rows;
    const QRect view = viewport()->rect();
    // Starting at the row under the top edge avoids walking all the rows above it.
    const QModelIndex first = indexAt(QPoint(0, 0));
    for (int row = first.isValid() ? first.row() : 0; row < count(); ++row) {
        const QRect card = cardRect(row);
        if (card.top() > view.bottom())
            break;
        // A row can reach into view with its margin alone; its card is then left out.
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
    // For an inner row at the top the card lies at 6, so the bar moves by 6 - 12 = -6 and the card
    // ends at 12. Near the end of the list the bar stops at its maximum.
    bar->setValue(bar->value() + cardRect(index).top() - RecordDelegate::spacing);
}

void RecordList::doItemsLayout()
{
    // Noted before the base class runs, so a resize during the layout is compared with the width
    // the layout started from.
    laidOutWidth_ = delegate_->cardWidth();
    QListView::doItemsLayout();
}

void RecordList::resizeEvent(QResizeEvent* event)
{
    QListView::resizeEvent(event);
    // The cards' heights follow their width: a new width lays the list out again.
    if (delegate_->cardWidth() != laidOutWidth_) {
        // While the view is in another state, such as dragging or animating, the layout is left
        // for later.
        if (state() == QAbstractItemView::NoState)
            doItemsLayout();
        else
            scheduleDelayedItemsLayout();
    }
}

void RecordList::keyPressEvent(QKeyEvent* event)
{
    // Kept to tell whether the key moved the current card; other keys leave the scroll position to
    // the base class.
    const QPersistentModelIndex before = currentIndex();
    QListView::keyPressEvent(event);
    // A tapped card stays where it is (no auto-scroll), but a card reached with the keys comes
    // into view.
    if (currentIndex() != before && currentIndex().isValid())
        scrollTo(currentIndex());
}

} // namespace vt
