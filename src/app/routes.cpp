/*
 * Maps route names to factories for their screens. No screen is built here: each call of an entry
 * makes a new one, without a parent, so the caller must take ownership.
 */
#include "app/terminal.h"

#include "clockin/clockin.h"
#include "common/routes.h"
#include "info/beneficios.h"
#include "info/calendario.h"
#include "info/perfil.h"
#include "setup/home.h"

namespace vt {

QHash<QString, std::function<QWidget*()>> routeTable(AppContext& context)
{
    // The lambdas hold the context by reference, so it must outlive the table and stay at the same
    // address; later changes to its fields reach screens built afterwards.
    QHash<QString, std::function<QWidget*()>> table;
    table.insert(routes::home, [&context] { return new Home(context); });
    table.insert(routes::perfil, [&context] { return new Perfil(context); });
    table.insert(routes::completo, [&context] { return new Completo(context); });
    table.insert(routes::sinFoto, [&context] { return new SinFoto(context); });
    table.insert(routes::sinUbicacion, [&context] { return new SinUbicacion(context); });
    table.insert(routes::sinNada, [&context] { return new SinNada(context); });
    table.insert(routes::calendario, [&context] { return new Calendario(context); });
    table.insert(routes::beneficios, [&context] { return new Beneficios(context); });
    return table;
}

} // namespace vt
