#pragma once
#include "common/context.h"
#include "settings/diseno.h"

#include <QList>
#include <QStringList>
#include <QWidget>
#include <optional>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace vt {

class AppBar;

// The branch selection, opened by the sign-in screen as a full-screen dialog route with the
// pieces of the branch list ("name**clock type**branch id", the empty text after the final "---"
// included). The choice stores clock type, branch id and name and opens the clock-in route.
class Layout_Sucursales : public QWidget {
    Q_OBJECT
public:
    // The three parts of an entry.
    struct Sucursal {
        QString name;
        QString clockType;
        QString id;
    };

    // The entry the screen puts in front of the branches: no branch, clock type "1".
    static inline const QString ninguna = QStringLiteral("Ninguna**1**");

    Layout_Sucursales(AppContext& context, QStringList pieces, QWidget* parent = nullptr);

    // separar: the first three parts of the entry at `position`, split on "**"; nothing when the
    // entry has fewer than three parts (or there is no such entry).
    std::optional<Sucursal> separar(int position) const;
    // The text shown on the entry's card: its name, or the whole entry when it holds no "**".
    static QString shownName(const QString& entry);

    // Taps the entry at `position` (what a tap on its card does).
    void choose(int position);

    const QStringList& entries() const { return entries_; }
    QList<QPushButton*> cards() const { return cards_; }
    AppBar* appBar() const { return appBar_; }
    QLabel* titleBand() const { return band_; }
    const DesignCopies& designCopies() const { return copies_; }

private:
    void showEntries();

    AppContext& context_;
    QStringList pieces_;
    QStringList entries_;
    DesignCopies copies_;
    AppBar* appBar_;
    QLabel* band_;
    QVBoxLayout* list_;
    QList<QPushButton*> cards_;
};

} // namespace vt
