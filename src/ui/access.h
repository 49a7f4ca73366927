#pragma once
#include <QString>

class QAbstractButton;
class QLineEdit;
class QWidget;

namespace vt::access {

// The names a screen reader says for the controls that show an icon or an image instead of a
// word, and for the text fields (whose hint is no name, and whose typed password is never read
// out).
inline const QString menu = QStringLiteral("Menú");
inline const QString back = QStringLiteral("Regresar");
inline const QString close = QStringLiteral("Cerrar");
inline const QString cameraSwitch = QStringLiteral("Cambiar cámara");
inline const QString previousMonth = QStringLiteral("Mes anterior");
inline const QString nextMonth = QStringLiteral("Mes siguiente");
inline const QString calendar = QStringLiteral("Calendario");
inline const QString records = QStringLiteral("Registros");
inline const QString notice = QStringLiteral("Aviso");
inline const QString companyId = QStringLiteral("Id de empresa");
inline const QString adminPassword = QStringLiteral("Contraseña de administrador");
inline const QString workerPassword = QStringLiteral("Contraseña del trabajador");

// Return and Enter click `button` while it has the keyboard focus, as Space does. One shared
// filter serves every button; nothing is drawn differently.
void clickOnEnter(QAbstractButton* button);

// Takes the keyboard focus away from the focused widget when it is `root` or lies inside it (in
// root's window); otherwise the focus stays where it is.
void dropFocusWithin(QWidget* root);

} // namespace vt::access
