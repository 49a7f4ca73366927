/*
 * Builds the parts that the information screens share: an app bar coloured from a screen's design
 * copies, a frame with a busy view, and a label for plain text. infoAppBar paints the bar at once
 * from the copies, then again when the stored design arrives. loadingFrame places that bar above a
 * stacked body, whose first page is the spinner.
 */
#include "info/infopage.h"

#include "info/wraplabel.h"

#include "common/context.h"
#include "common/spinner.h"
#include "ui/appbar.h"
#include "ui/navigator.h"
#include "ui/style.h"

#include <QEvent>
#include <QLabel>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace vt {

namespace {

// Colour texts are converted on each call, with the default background and white passed along as
// the second arguments.
void paintCopies(AppBar* bar, const DesignCopies& copies)
{
    bar->setBackground(Diseno::color(copies.cfondo, Diseno::color(Diseno::defaultCfondo, {})));
    bar->setIconColour(Diseno::color(copies.ciconos, Qt::white));
    bar->setLogo(copies.logo);
}

// Shows the back control whenever the screen appears above another route.
class BackWhenStacked : public QObject {
public:
    // The screen is the QObject parent, so the filter is deleted together with the screen it
    // watches.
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
            // Index 0 is the bottom route and gets no back control, nor does a screen missing from
            // the list (-1). Index 1 or higher gets one.
            const bool stacked = navigator_->screens().indexOf(screen_) > 0;
            bar_->setLeading(stacked ? AppBar::Control::Back : AppBar::Control::None);
        }
        // The event is only observed; returning false lets the screen handle it as usual.
        return false;
    }

private:
    Navigator* navigator_;
    QWidget* screen_;
    AppBar* bar_;
};

} // namespace

// The design callback keeps `copies` by reference, so the object must live as long as the screen
// that owns the wait. A member of the screen meets this.
AppBar* infoAppBar(AppContext& context, QWidget* screen, DesignCopies& copies,
                   std::function<void(const Diseno&)> alsoTake)
{
    auto* bar = new AppBar(context.images, screen);
    paintCopies(bar, copies);
    if (Navigator* navigator = context.navigator) {
        new BackWhenStacked(navigator, screen, bar);
        QObject::connect(bar, &AppBar::leadingClicked, screen, [navigator, screen] {
            // A click counts only while this screen is on top, so it cannot pop a different
            // screen.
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
                       // The default argument is an empty std::function, and calling one would
                       // throw.
                       if (alsoTake)
                           alsoTake(design);
                   });
    return bar;
}

// Installs its own layout on `screen`, so the caller must not have set one. The caller adds its
// content to `body` and switches away from `busy` when ready.
LoadingFrame loadingFrame(AppContext& context, QWidget* screen, DesignCopies& copies)
{
    auto* layout = new QVBoxLayout(screen);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    LoadingFrame frame;
    frame.appBar = infoAppBar(context, screen, copies);
    layout->addWidget(frame.appBar);
    auto* body = new QWidget(screen);
    frame.body = new QStackedLayout(body);
    layout->addWidget(body, 1);
    frame.busy = new QWidget;
    frame.busy->setObjectName(QStringLiteral("busyView"));
    auto* centre = new QVBoxLayout(frame.busy);
    centre->addWidget(new Spinner(frame.busy), 0, Qt::AlignCenter);
    frame.body->addWidget(frame.busy);
    return frame;
}

QLabel* plainLabel(const QString& text, const QFont& font, const QColor& colour, QWidget* parent)
{
    auto* label = new WrapLabel(text, parent);
    label->setFont(font);
    // Changes a copy of the palette and sets it back, so the label's other colours stay as they
    // were.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    return label;
}

} // namespace vt
