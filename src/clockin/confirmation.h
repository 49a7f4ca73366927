#pragma once
#include <QString>
#include <functional>
#include <optional>

namespace vt {

class ModalDialog;
class Navigator;

// The confirmation question of a registration (enviar_registro): modal, titled "Velmora Team",
// the photo 60 pixels wide where the screen takes one (the packaged placeholder when the file
// cannot be read), the question beside it, then "Aceptar" and "Cancelar". Each button closes the
// dialog and then runs its action.
ModalDialog* openConfirmation(Navigator* navigator, const QString& question,
                              const std::optional<QString>& photoFile, std::function<void()> accept,
                              std::function<void()> cancel);

} // namespace vt
