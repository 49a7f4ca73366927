#include "info/infopage.h"

#include "info/wraplabel.h"

#include "common/context.h"
#include "common/spinner.h"
#include "ui/appbar.h"
#include "ui/navigator.h"
#include "ui/style.h"

#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>

namespace vt {

namespace {

void paintCopies(AppBar* bar, const DesignCopies& copies)
{
    bar->setBackground(Diseno::color(copies.cfondo, Diseno::color(Diseno::defaultCfondo, {})));
    bar->setIconColour(Diseno::color(copies.ciconos, Qt::white));
    bar->setLogo(copies.logo);
}

// Shows the back control whenever the screen appears above another route.
class BackWhenStacked : public QObject {
public:
    BackWhenStacked(Navigator* navigator, QWidget* screen, AppBar* bar)
        : QObject(screen)
        , navigator_(navigator)
        , screen_(screen)
        , bar_(bar)
    {
        screen->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == screen_ && event->type() == QEvent::Show && navigator_) {
            const bool stacked = navigator_->screens().indexOf(screen_) > 0;
            bar_->setLeading(stacked ? AppBar::Control::Back : AppBar::Control::None);
        }
        return false;
    }

private:
    Navigator* navigator_;
    QWidget* screen_;
    AppBar* bar_;
};

} // namespace

AppBar* infoAppBar(AppContext& context, QWidget* screen, DesignCopies& copies,
                   std::function<void(const Diseno&)> alsoTake)
{
    auto* bar = new AppBar(context.images, screen);
    paintCopies(bar, copies);
    if (Navigator* navigator = context.navigator) {
        new BackWhenStacked(navigator, screen, bar);
        QObject::connect(bar, &AppBar::leadingClicked, screen, [navigator, screen] {
            if (navigator->top() == screen)
                navigator->back();
        });
    }
    esperar_diseno(context.store, screen,
                   [bar, &copies, alsoTake = std::move(alsoTake)](const Diseno& design) {
                       copies.cfondo = design.cfondo;
                       copies.ciconos = design.ciconos;
                       copies.logo = design.logoSource();
                       paintCopies(bar, copies);
                       if (alsoTake)
                           alsoTake(design);
                   });
    return bar;
}

QWidget* busyView(QWidget* parent)
{
    auto* view = new QWidget(parent);
    view->setObjectName(QStringLiteral("busyView"));
    auto* layout = new QVBoxLayout(view);
    layout->addWidget(new Spinner(view), 0, Qt::AlignCenter);
    return view;
}

QLabel* plainLabel(const QString& text, const QFont& font, const QColor& colour, QWidget* parent)
{
    auto* label = new WrapLabel(text, parent);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    return label;
}

} // namespace vt
