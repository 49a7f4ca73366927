#include "app/terminal.h"

namespace vt {

QHash<QString, std::function<QWidget*()>> routeTable(AppContext& context)
{
    QHash<QString, std::function<QWidget*()>> table;
    Q_UNUSED(context);
    return table;
}

} // namespace vt
