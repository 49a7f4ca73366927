#include "app/terminal.h"

#include "clockin/clockin.h"
#include "info/beneficios.h"
#include "setup/home.h"

namespace vt {

QHash<QString, std::function<QWidget*()>> routeTable(AppContext& context)
{
    QHash<QString, std::function<QWidget*()>> table;
    table.insert(QStringLiteral("/home"), [&context] { return new Home(context); });
    table.insert(QStringLiteral("/completo"), [&context] { return new Completo(context); });
    table.insert(QStringLiteral("/beneficios"), [&context] { return new Beneficios(context); });
    return table;
}

} // namespace vt
