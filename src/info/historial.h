#pragma once
#include "service/registros.h"
#include "settings/diseno.h"

#include <QWidget>

class QLabel;
class QStackedLayout;

namespace vt {

struct AppContext;
class AppBar;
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

    // The load operation, started at creation: the stored user, then the request.
    void preferencias();

    QString day() const { return day_; }
    QString workerPassword() const { return password_; }
    QString storedUser() const { return usuario_; }
    bool isLoading() const { return loading_; }
    bool isMessageVisible() const { return messageVisible_; }
    QString message() const { return message_; }
    const QList<Registro>& records() const { return records_; }

    AppBar* appBar() const { return appBar_; }
    QWidget* busyIndicator() const { return busy_; }
    QLabel* dateBar() const { return dateBar_; }
    QLabel* messageLabel() const { return messageLabel_; }
    RecordList* list() const { return list_; }
    const DesignCopies& designCopies() const { return copies_; }

private:
    void aplicar(const service::RegistrosResult& result);
    void showMessage(const QString& text);

    AppContext& context_;
    const QString day_;
    const QString password_;
    QString usuario_;
    bool loading_ = true;
    QString message_;
    bool messageVisible_ = false;
    QList<Registro> records_;
    DesignCopies copies_;

    AppBar* appBar_;
    QStackedLayout* body_;
    QWidget* busy_;
    QWidget* loaded_;
    QLabel* dateBar_;
    QLabel* messageLabel_;
    RecordList* list_;
};

} // namespace vt
