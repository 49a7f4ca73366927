#pragma once
#include "common/context.h"
#include "service/ingresar.h"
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
// entries of the branch list (the empty piece after the final "---" included). The choice stores
// clock type, branch id and name and opens the clock-in route.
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
    static inline const service::BranchEntry ninguna{QStringLiteral("Ninguna**1**"),
                                                     QStringLiteral("Ninguna"), QStringLiteral("1"),
                                                     QString(), true};

    Layout_Sucursales(AppContext& context, QList<service::BranchEntry> pieces,
                      QWidget* parent = nullptr);

    // separar: name, clock type and branch id of the entry at `position`; nothing when the entry
    // has fewer than three parts (or there is no such entry).
    std::optional<Sucursal> separar(int position) const;

    // Taps the entry at `position` (what a tap on its card does). An entry of fewer than three
    // parts is shown disabled and does nothing.
    void choose(int position);

private:
    void showEntries();

    AppContext& context_;
    QList<service::BranchEntry> pieces_;
    QList<service::BranchEntry> entries_;
    DesignCopies copies_;
    AppBar* appBar_;
    QLabel* band_;
    QVBoxLayout* list_;
    QList<QPushButton*> cards_;
};

} // namespace vt
