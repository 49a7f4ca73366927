/*
 * Shows the benefits screen: an app bar and a title band at the top, with empty space below. The
 * design record is not used for its own look, only passed to the menu that the bar's trailing
 * button opens.
 */
#include "info/beneficios.h"

#include "common/menu.h"
#include "settings/diseno.h"
#include "ui/appbar.h"
#include "ui/style.h"

#include <QLabel>
#include <QVBoxLayout>

namespace vt {

namespace {
const QColor kAppBarBlue = QColor::fromRgba(0xFF033F75);
} // namespace

Beneficios::Beneficios(AppContext& context, QWidget* parent)
    : QWidget(parent)
    , context_(context)
    , design_(new Diseno(context.store, this))
    , appBar_(new AppBar(context.images, this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // A fixed look: neither the stored colours nor the company logo.
    appBar_->setBackground(kAppBarBlue);
    appBar_->setIconColour(Qt::white);
    appBar_->setLogo(Diseno::packagedLogo);
    appBar_->setTrailing(AppBar::Control::Menu);
    connect(appBar_, &AppBar::trailingClicked, this, [this] { openMenu(); });
    layout->addWidget(appBar_);

    title_ = style::band(QStringLiteral("Beneficios"), style::bandGrey, style::darkBlueText, this);
    title_->setObjectName(QStringLiteral("screenTitle"));
    layout->addWidget(title_);
    layout->addStretch(1);
}

// The design is a child of this screen and the menu holds it through a guarded pointer, so the
// screen may be destroyed first.
Menu* Beneficios::openMenu()
{
    return Menu::open(context_, design_, RouteKind::EndDrawer);
}

} // namespace vt
