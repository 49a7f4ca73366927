#pragma once
#include "service/registros.h"

#include <QAbstractListModel>
#include <QCache>
#include <QHash>
#include <QListView>
#include <QStyledItemDelegate>
#include <array>
#include <memory>
#include <optional>
#include <vector>

class QTextLayout;

namespace vt {

// The heights wrappedText() gives the texts of cards, found without laying a text out again for
// every cell it fits in on one line: each text is laid out once on an unbounded line, and when
// that line fits a cell its height is the text's height there. A text that wraps is laid out at
// the cell's width.
class CardTextHeights {
public:
    qreal height(const QString& text, int pixelSize, qreal width);
    void clear() { lines_.clear(); }

private:
    struct Line {
        qreal width = 0;
        qreal height = 0;
        bool single = false; // at most one line, however wide
    };
    QHash<QPair<int, QString>, Line> lines_;
};

// One record as a bordered table of six rows, every text centred in "rmedium": the name, the
// date, the four columns "Registro", "Hora", "Diferencia" and "Sucursal" (header over value),
// the header "Dirección" and the address. Long texts wrap inside their cells. A card is laid out
// for one width from the heights of its rows (measure()) and draws itself with any painter.
class RecordCard {
public:
    // The cells, top to bottom and left to right.
    enum Cell {
        Nombre,
        Fecha,
        RegistroHeader,
        HoraHeader,
        DiferenciaHeader,
        SucursalHeader,
        RegistroValue,
        HoraValue,
        DiferenciaValue,
        SucursalValue,
        DireccionHeader,
        DireccionValue,
        CellCount
    };
    struct Look {
        QColor text;
        QColor background;
        int pixelSize;
    };

    // The height of each row of a card, top to bottom: its highest text and the padding.
    static constexpr size_t rowCount = 6;
    using RowHeights = std::array<int, rowCount>;

    // How high the rows of the card of `record` are at `width`: the one measure of a card, which
    // places its cells and gives its height. `texts` keeps the texts measured for the next cards.
    static RowHeights measure(const Registro& record, int width, CardTextHeights& texts);
    // The height of a card with these rows (the closing border line included).
    static int height(const RowHeights& rows);

    // The card of `record` at `width`, its rows as measure() found them.
    RecordCard(const Registro& record, int width, const RowHeights& rows);
    // The card of `record` at `width`, measured on its own.
    RecordCard(const Registro& record, int width);
    ~RecordCard();
    RecordCard(RecordCard&&) noexcept;
    RecordCard& operator=(RecordCard&&) noexcept;

    static QString cellText(const Registro& record, Cell cell);
    static int cellPixelSize(Cell cell);
    static Look cellLook(const Registro& record, Cell cell);
    QString cellText(Cell cell) const { return cellText(record_, cell); }
    Look cellLook(Cell cell) const { return cellLook(record_, cell); }

    const Registro& record() const { return record_; }
    int width() const { return width_; }
    int height() const { return height_; }
    // Where a cell lies in the card.
    QRect cellRect(Cell cell) const { return cells_[cell].toRect(); }
    // Draws the whole card with its top left corner at `topLeft`, nothing outside it.
    void paint(QPainter& painter, QPoint topLeft) const;

    static inline const QColor border = QColor::fromRgba(0xFFBBBCBE);
    static inline const QColor slate = QColor::fromRgba(0xFF434C5D);
    static inline const QColor greyBlue = QColor::fromRgba(0xFF7E8AA3);
    static inline const QColor headerBackground = QColor::fromRgba(0xFFD1D6DF);

private:
    Registro record_;
    int width_;
    int height_ = 0;
    std::array<QRectF, CellCount> cells_;
    std::array<std::unique_ptr<QTextLayout>, CellCount> texts_;
};

// The records of a day, one row each. A row's text (Qt::DisplayRole, and Qt::AccessibleTextRole
// for screen readers) is what its card reads, in reading order.
class RecordModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    void setRecords(QList<Registro> records);
    const QList<Registro>& records() const { return records_; }
    // The record of a row of this model.
    static const Registro& record(const QModelIndex& index);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // "Ana Pérez, 2024-03-07, Registro: Entrada, Hora: 08:59:12, …": what the card reads; empty
    // values are left out.
    static QString spokenText(const Registro& record);

private:
    QList<Registro> records_;
};

// Draws each row of a RecordModel as its card. A row is as wide as the view and holds its card
// with a margin of `spacing` at the sides; two cards are `spacing` apart, and the first and the
// last are `spacing` from the ends of the list. A row's card is measured once for the width of
// the cards, when the row is first measured or drawn; the measures are kept for every row, and
// the cards last drawn.
class RecordDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int spacing = 12;
    static constexpr int keptCards = 64;

    explicit RecordDelegate(QListView* view);

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

    // The width of the cards in the view as it is now.
    int cardWidth() const;
    // Where the card of a row lies in the row's rectangle.
    static QRect cardArea(const QRect& row, const QModelIndex& index);
    // Drops what is kept (the records changed).
    void forget();
    // The cards laid out and kept for drawing.
    int laidOutCards() const { return int(cards_.count()); }

private:
    const RecordCard::RowHeights& rowHeights(const QModelIndex& index) const;
    const RecordCard& card(const QModelIndex& index) const;
    void keepWidth() const;

    QListView* view_;
    mutable int width_ = -1;
    mutable std::vector<std::optional<RecordCard::RowHeights>> measured_; // by row
    mutable CardTextHeights texts_;
    mutable QCache<int, RecordCard> cards_{keptCards};
};

// The record cards of a day in a vertically scrolling list: a QListView over a RecordModel, drawn
// by a RecordDelegate. Only the cards in view are drawn; a day of thousands of records scrolls
// like a day of a few. The arrow keys move from card to card (the card with the keyboard focus
// is framed), and a screen reader reads each card's texts.
class RecordList : public QListView {
    Q_OBJECT
public:
    explicit RecordList(QWidget* parent = nullptr);

    void setRecords(QList<Registro> records);
    const QList<Registro>& records() const { return model_->records(); }
    int count() const { return int(model_->records().size()); }
    RecordDelegate* cardDelegate() const { return delegate_; }

    // Where the card of the record at `index` is drawn, in viewport coordinates.
    QRect cardRect(int index) const;
    // The card of a record as it is laid out in the list now.
    RecordCard card(int index) const;
    // The records whose cards are in view, at least in part, top to bottom.
    QList<int> recordsInView() const;
    // Scrolls so that the record at `index` is at the top of the view (as far as possible).
    void scrollToRecord(int index);

    void doItemsLayout() override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    RecordModel* model_;
    RecordDelegate* delegate_;
    int laidOutWidth_ = -1; // the card width of the last layout
};

} // namespace vt
