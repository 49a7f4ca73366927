#pragma once
#include "service/registros.h"
#include "settings/diseno.h"

#include <QWidget>

class QLabel;
class QStackedLayout;

namespace vt {

struct AppContext;
class RecordList;

// The records of one worker on one day, pushed by the calendar with the day ("yyyy-MM-dd") and
// the worker password as typed. A busy indicator until registros.php has answered; then the day
// in a bar and either a message or the record cards. A request that fails, or a reply that
// cannot be read, gives the message "Http Connection Error".
class Historial : public QWidget {
    Q_OBJECT
public:
    static inline const QString sinRegistros = QStringLiteral("No tienes ningún registro este día");

    Historial(AppContext& context, const QString& day, const QString& workerPassword,
              QWidget* parent = nullptr);

private:
    // The load operation, started at creation: the stored user, then the request.
    void preferencias();
    void aplicar(const service::RegistrosResult& result);
    void showMessage(const QString& text);

    AppContext& context_;
    const QString day_;
    const QString password_;
    DesignCopies copies_;

    QStackedLayout* body_;
    QWidget* busy_;
    QWidget* loaded_;
    QLabel* messageLabel_;
    RecordList* list_;
};

} // namespace vt
