#pragma once
#include "service/registros.h"

#include <QAbstractScrollArea>
#include <QList>
#include <QMap>
#include <QWidget>
#include <array>
#include <memory>
#include <vector>

class QTextLayout;

namespace vt {

// One record as a bordered table of five rows, every text centred in "rmedium": the name, the
// date, the four columns "Registro", "Hora", "Diferencia" and "Sucursal" (header over value),
// the header "Dirección" and the address. Long texts wrap inside their cells.
class RecordCard : public QWidget {
    Q_OBJECT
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

    explicit RecordCard(const Registro& record, QWidget* parent = nullptr);
    ~RecordCard() override;

    const Registro& record() const { return record_; }
    QString cellText(Cell cell) const;
    Look cellLook(Cell cell) const;
    // Where a cell lies in the card at its current width.
    QRect cellRect(Cell cell) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override { return {400, heightForWidth(400)}; }

    static inline const QColor border = QColor::fromRgba(0xFFBBBCBE);
    static inline const QColor slate = QColor::fromRgba(0xFF434C5D);
    static inline const QColor greyBlue = QColor::fromRgba(0xFF7E8AA3);
    static inline const QColor headerBackground = QColor::fromRgba(0xFFD1D6DF);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Layout {
        int width = -1;
        std::array<QRectF, CellCount> cells;
        std::array<std::unique_ptr<QTextLayout>, CellCount> texts;
        int height = 0;
    };
    void layOut(Layout& layout, int width) const;

    Registro record_;
    mutable Layout layout_;
};

// The record cards of a day in a vertically scrolling list. Cards are created only when they come
// into view (or near it) and are dropped again when they leave it, so a day of thousands of
// records opens and scrolls like a day of a few.
class RecordList : public QAbstractScrollArea {
    Q_OBJECT
public:
    static constexpr int sideMargin = 12;
    static constexpr int spacing = 12;
    static constexpr int cacheExtent = 250; // pixels built beyond each edge of the view

    explicit RecordList(QWidget* parent = nullptr);

    void setRecords(QList<Registro> records);
    const QList<Registro>& records() const { return records_; }
    int count() const { return int(records_.size()); }

    // The cards that exist now, by record index.
    const QMap<int, RecordCard*>& cards() const { return cards_; }
    RecordCard* card(int index) const { return cards_.value(index); }
    // Scrolls so that the record at `index` is at the top of the view (as far as possible).
    void scrollToRecord(int index);
    // The top of a record in the list's content, from the heights known so far.
    int recordTop(int index) const;
    int contentHeight() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    int heightOf(int index) const;
    void rebuildOffsets();
    void updateRange();
    void layoutCards();
    int indexAt(int contentY) const;

    QList<Registro> records_;
    std::vector<int> heights_; // -1 until the card has been measured at the current width
    std::vector<int> tops_;    // tops_[i]: top of record i; tops_[n]: end of the content
    int estimate_ = 0;
    int measuredWidth_ = -1;
    QMap<int, RecordCard*> cards_;
    bool laying_ = false;
};

} // namespace vt
