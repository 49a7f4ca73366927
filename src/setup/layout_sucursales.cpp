#include "setup/layout_sucursales.h"

#include "ui/modaldialog.h"

#include "common/routes.h"
#include "settings/store.h"
#include "setup/branchsettings.h"
#include "ui/access.h"
#include "ui/appbar.h"
#include "ui/navigator.h"
#include "ui/style.h"

#include <QDebug>
#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace vt {

Layout_Sucursales::Layout_Sucursales(AppContext& context, QList<service::BranchEntry> pieces,
                                     QWidget* parent)
    : QWidget(parent)
    , context_(context)
    , pieces_(std::move(pieces))
    , appBar_(new AppBar(context.images, this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    appBar_->setLeading(AppBar::Control::Close);
    layout->addWidget(appBar_);
    connect(appBar_, &AppBar::leadingClicked, this, [this] { context_.navigator->remove(this); });

    band_ = style::band(QStringLiteral("Selecciona una Sucursal"), style::bandGrey,
                        style::darkBlueText, this);
    band_->setObjectName(QStringLiteral("screenTitle"));
    layout->addWidget(band_);

    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("branchList"));
    style::fillBackground(content, Qt::white);
    list_ = new QVBoxLayout(content);
    list_->setContentsMargins(8, 8, 8, 8);
    list_->setSpacing(8);
    list_->addStretch(1);
    layout->addWidget(style::verticalScroll(content, this), 1);

    // The defaults until the design has loaded.
    appBar_->setBackground(Diseno::color(copies_.cfondo, {}));
    appBar_->setIconColour(Diseno::color(copies_.ciconos, Qt::white));
    appBar_->setLogo(copies_.logo);

    esperar_diseno(context.store, this, [this](const Diseno& design) {
        // One update: the design's values and the entries.
        copies_.cfondo = design.cfondo;
        copies_.ciconos = design.ciconos;
        copies_.logo = design.logoSource();
        entries_ = pieces_;
        if (!entries_.isEmpty())
            entries_.removeLast(); // the empty text after the final "---"
        entries_.prepend(ninguna);
        // An entry of fewer than three parts is shown disabled; the console says so once, here.
        for (const service::BranchEntry& entry : std::as_const(entries_)) {
            if (!entry.complete)
                qDebug().noquote()
                    << QStringLiteral(
                           "Branch entry of fewer than three parts, shown disabled: \"%1\"")
                           .arg(entry.text);
        }
        appBar_->setBackground(
            Diseno::color(copies_.cfondo, Diseno::color(Diseno::defaultCfondo, {})));
        appBar_->setIconColour(Diseno::color(copies_.ciconos, Qt::white));
        appBar_->setLogo(copies_.logo);
        showEntries();
    });
}

std::optional<Layout_Sucursales::Sucursal> Layout_Sucursales::separar(int position) const
{
    if (position < 0 || position >= entries_.size() || !entries_.at(position).complete)
        return std::nullopt;
    const service::BranchEntry& entry = entries_.at(position);
    return Sucursal{entry.name, entry.clockType, entry.id};
}

void Layout_Sucursales::showEntries()
{
    for (QPushButton* card : std::as_const(cards_))
        delete card;
    cards_.clear();
    for (int i = 0; i < entries_.size(); ++i) {
        // The name as the service gave it: "&" doubled, or the button would take it as the mark
        // of a keyboard shortcut.
        auto* card =
            new QPushButton(QString(entries_.at(i).name).replace(u'&', QStringLiteral("&&")));
        card->setObjectName(QStringLiteral("branchCard"));
        card->setFont(style::rregular(16));
        card->setMinimumHeight(56);
        access::clickOnEnter(card);
        card->setStyleSheet(QStringLiteral(
            "QPushButton { background: white; color: #212121; border: none; border-radius: 4px;"
            " text-align: left; padding: 16px; }"
            "QPushButton:pressed { background: #eeeeee; }"
            "QPushButton:disabled { background: #f2f2f2; color: #9e9e9e; }"));
        // An entry without clock type and id cannot be chosen: greyed out, flat, arrow cursor.
        const bool choosable = entries_.at(i).complete;
        style::setPressable(card, choosable);
        if (choosable) {
            auto* shadow = new QGraphicsDropShadowEffect(card);
            shadow->setBlurRadius(6);
            shadow->setOffset(0, 1);
            shadow->setColor(QColor(0, 0, 0, 70));
            card->setGraphicsEffect(shadow);
        }
        connect(card, &QPushButton::clicked, this, [this, i] { choose(i); });
        list_->insertWidget(i, card);
        cards_.append(card);
    }
}

void Layout_Sucursales::choose(int position)
{
    const auto branch = separar(position);
    if (!branch)
        return; // shown disabled; the console said so when the list was shown
    if (!guardar_prefs_sucursales_configuracion(*context_.store, branch->clockType, branch->id,
                                                branch->name)) {
        showMessage(context_.navigator, kSettingsNotSaved + context_.store->errorString());
        return;
    }
    if (const auto route = routes::forClockType(branch->clockType))
        context_.navigator->replaceAllNamed(*route);
}

} // namespace vt
