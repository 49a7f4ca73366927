#pragma once
#include "common/context.h"
#include "service/ingresar.h"

#include <QStringList>
#include <QWidget>
#include <functional>

class QLineEdit;
class QPushButton;
class QStackedLayout;

namespace vt {

class Diseno;
class ImageView;
class OverlayHost;
class SettingsStore;

// ingresar: the sign-in request. Shows the loading overlay, posts "pass" and "idemp" (in this
// order) to ingresar.php and, with the overlay dismissed, gives `done` the account, the service's
// refusal or the failure ("Connection Timeout", "Http Connection Error"). `done` runs only while
// `receiver` exists; the overlay is dismissed in any case.
void ingresar(AppContext& context, const QString& password, const QString& companyId,
              QObject* receiver, std::function<void(const service::IngresarResult&)> done);

// guardar_preferencias: stores the sign-in values of an account: "idempresa" = the company id as
// typed, then "usuario", "cfondo", "cboton", "ctxtboton", "ciconos", "imglogin", "imglogo", in
// this order. True when every write was persisted.
bool guardar_preferencias(SettingsStore& store, const QString& companyId,
                          const service::Account& account);

// The sign-in screen of "/home". At start it shows a progress indicator until ver_preferencias
// has run; a stored sign-in moves on at once to the clock-in route of the stored clock type,
// otherwise the form is shown.
class Home : public QWidget {
    Q_OBJECT
public:
    explicit Home(AppContext& context, QWidget* parent = nullptr);
    ~Home() override;

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    // The start-up check: reads "usuario" and "tipo_checador"; with a user and a known clock type
    // moves by replace-all navigation to its clock-in route. Then the form is shown.
    void ver_preferencias();
    // Opens the branch selection with the pieces of the branch list, as a full-screen dialog
    // route above this screen.
    void abrir_sucursales(const QList<service::BranchEntry>& entries);
    void setLoading(bool loading);
    void applyDesign();
    void onIngresar();
    void handleReply(const QString& companyId, const service::IngresarResult& result);

    AppContext& context_;
    Diseno* design_;
    QStackedLayout* pages_;
    QWidget* progressView_;
    QWidget* form_;
    ImageView* loginImage_;
    QWidget* loginBox_;
    QLineEdit* companyField_;
    QLineEdit* passwordField_;
    QPushButton* ingresarButton_;
};

} // namespace vt
