#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

namespace vtserver {

// The images that the service serves under /imagenes/, drawn at start (shapes only, so no
// font or display is needed). Keys are file names ("logo-2002.png", "foto-perfil.png").
QHash<QString, QByteArray> generateImages();

} // namespace vtserver
