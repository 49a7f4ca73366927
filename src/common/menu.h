#pragma once
#include "common/context.h"
#include "service/salir.h"
#include "ui/modaldialog.h"
#include "ui/navigator.h"

#include <QLineEdit>
#include <QPointer>
#include <QWidget>
#include <functional>

class QPushButton;

namespace vt {

class Diseno;
class ImageView;

// The side menu of the clock-in screens and of the benefits screen: a header with the design's
// background colour and logo, then "Historia", "Política de Privacidad" and "Cerrar Sesión".
// It borrows the design record of the screen that hosts it and is made anew each time it opens.
class Menu : public QWidget {
    Q_OBJECT
public:
    static inline const QString historia = QStringLiteral("Historia");
    static inline const QString privacidad = QStringLiteral("Política de Privacidad");
    static inline const QString cerrarSesion = QStringLiteral("Cerrar Sesión");

    // `design` belongs to the hosting screen; the menu reads it whenever it is drawn.
    Menu(AppContext& context, Diseno* design, QWidget* parent = nullptr);

    // Opens a new menu as a drawer route above everything on the stack: StartDrawer for the
    // clock-in screens, EndDrawer for the benefits screen.
    static Menu* open(AppContext& context, Diseno* design, RouteKind side);

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Reads "usuario" from the store into the menu's state (done when the menu opens).
    void ver_preferencias();
    // Opens the sign-out dialog.
    void confirmar_admin();
    // The sign-out request: loading overlay, "usuario" and "pass" posted to salir.php; `done`
    // gets the result (signed out, the service's refusal with its whole reply, or the failure
    // with "Connection Timeout" / "Http Connection Error") while the menu exists. The overlay is
    // dismissed in any case.
    void verificar(const QString& password,
                   std::function<void(const service::SalirResult& result)> done);
    // The message dialog above everything else.
    void alerta(const QString& text);
    // Removes "usuario" from the store; false when that could not be saved.
    bool borrar_prefs();
    // Opens the privacy page in the system's web browser.
    void abrirliga();

    void applyDesign();
    void aceptar();
    void cancelar();

    AppContext& context_;
    QPointer<Diseno> design_;
    QString usuario_;
    QWidget* header_;
    ImageView* logo_;
    QList<QPushButton*> entries_;
    QPointer<ModalDialog> signOutDialog_;
    QPointer<QLineEdit> passwordField_;
};

} // namespace vt
