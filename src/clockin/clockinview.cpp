// The widgets of a clock-in screen: the loading view, and the page with the header band, the
// branch banner, the preview box, the worker password field and the last row.
#include "clockin/camerasession.h"
#include "clockin/clockin.h"
#include "clockin/previewbox.h"
#include "common/context.h"
#include "common/menu.h"
#include "common/spinner.h"
#include "ui/access.h"
#include "ui/appbar.h"
#include "ui/imagebutton.h"
#include "ui/style.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace vt {

namespace {

// Each text serves twice, as the button's text and as the kind given to press(), so what the
// worker reads and what the registration receives cannot drift apart.
const QString kEntrada = QStringLiteral("Entrada");
const QString kSalida = QStringLiteral("Salida");

// A 12-column row: `widget` spans `span` columns after `offset` empty ones.
QWidget* gridRow(QWidget* widget, int offset, int span, int topMargin)
{
    auto* row = new QWidget;
    auto* grid = new QGridLayout(row);
    grid->setContentsMargins(0, topMargin, 0, 0);
    style::twelveColumns(grid);
    // Columns count from 0, so offset 4 and span 4 fill columns 4 to 7 and leave four empty on
    // both sides, which centres the widget.
    grid->addWidget(widget, 0, offset, 1, span);
    return row;
}

} // namespace

// camera_ must already exist when the variant takes a photo, because the preview's switch button
// is connected to it here. Without a photo, preview_ stays null.
void ClockInScreen::buildView()
{
    // The views get their index in the order they are added, loading 0 and full 1, and the first
    // one added is the one a QStackedLayout shows until told otherwise.
    views_ = new QStackedLayout(this);

    // Loading view: app bar and a circular progress indicator.
    auto* loadingView = new QWidget;
    loadingView->setObjectName(QStringLiteral("clockInLoading"));
    auto* loadingLayout = new QVBoxLayout(loadingView);
    loadingLayout->setContentsMargins(0, 0, 0, 0);
    loadingBar_ = new AppBar(ctx_.images);
    loadingLayout->addWidget(loadingBar_);
    auto* spinner = new Spinner;
    loadingLayout->addStretch(1);
    loadingLayout->addWidget(spinner, 0, Qt::AlignCenter);
    loadingLayout->addStretch(1);
    views_->addWidget(loadingView);

    // Full view.
    auto* fullView = new QWidget;
    auto* fullLayout = new QVBoxLayout(fullView);
    fullLayout->setContentsMargins(0, 0, 0, 0);
    fullLayout->setSpacing(0);
    appBar_ = new AppBar(ctx_.images);
    appBar_->setObjectName(QStringLiteral("clockInBar"));
    appBar_->setLeading(AppBar::Control::Menu);
    // design_ is read when the menu is pressed, not when the connection is made.
    connect(appBar_, &AppBar::leadingClicked, this,
            [this] { Menu::open(ctx_, design_, RouteKind::StartDrawer); });
    fullLayout->addWidget(appBar_);

    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("clockInPage"));
    // The selector names the page alone, so the white background does not cascade to its children;
    // it has to match the object name set above.
    page->setStyleSheet(QStringLiteral("#clockInPage { background: white; }"));
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 20);
    column->setSpacing(0);
    column->addWidget(
        style::band(QStringLiteral("¿Quieres registrar?"), style::bandGrey, style::darkBlueText));
    // Built empty and hidden. A hidden widget takes no room in the column, so the rows below close
    // up until the band is shown.
    branchBand_ = style::band(QString(), style::bandLight, style::darkBlueText);
    branchBand_->setObjectName(QStringLiteral("branchBand"));
    branchBand_->hide();
    column->addWidget(branchBand_);

    if (variant_.photo) {
        preview_ = new PreviewBox;
        // Both sizes come from the style's window measures rather than the widget's current size,
        // and int() drops the fraction.
        preview_->setFixedHeight(int(style::windowHeight * 0.29));
        preview_->setMaximumWidth(int(style::windowWidth * 0.9));
        connect(preview_->switchButton(), &QToolButton::clicked, camera_,
                &CameraSession::switchCamera);
        column->addWidget(gridRow(preview_, 4, 4, 20));
    }

    passwordField_ =
        style::formField(QStringLiteral("Contraseña Trabajador"), style::icon::lock, true);
    passwordField_->setObjectName(QStringLiteral("passwordField"));
    // Return in the field starts nothing: the worker chooses "Entrada" or "Salida".
    passwordField_->setAccessibleName(access::workerPassword);
    column->addWidget(gridRow(passwordField_, 3, 6, 10));

    // Last row: "Tomando Ubicación" until a position is known, then the two buttons.
    locatingRow_ = new QWidget;
    auto* locating = new QVBoxLayout(locatingRow_);
    // The 20 pixels above belong to this widget and not to its gridRow, which gets 0, so the gap
    // goes away with the widget when it is hidden. The buttons row does the same.
    locating->setContentsMargins(0, 20, 0, 0);
    locating->setSpacing(8);
    auto* locatingText = new QLabel(QStringLiteral("Tomando Ubicación"));
    locatingText->setFont(style::rregular(14));
    locatingText->setAlignment(Qt::AlignCenter);
    locating->addWidget(locatingText);
    auto* locatingBar = style::linearProgress(250, 10);
    locating->addWidget(locatingBar, 0, Qt::AlignHCenter);
    column->addWidget(gridRow(locatingRow_, 1, 10, 0));

    buttonsRow_ = new QWidget;
    auto* buttons = new QGridLayout(buttonsRow_);
    buttons->setContentsMargins(0, 20, 0, 0);
    style::twelveColumns(buttons);
    entrada_ = new ImageButton(QStringLiteral(":/assets/btnentrada.png"), kEntrada, buttonsRow_);
    salida_ = new ImageButton(QStringLiteral(":/assets/btnsalida.png"), kSalida, buttonsRow_);
    // Columns 2 to 4 and 7 to 9: two free columns at the left, two between the buttons and two at
    // the right.
    buttons->addWidget(entrada_, 0, 2, 1, 3);
    buttons->addWidget(salida_, 0, 7, 1, 3);
    connect(entrada_, &QPushButton::clicked, this,
            [this] { press(QStringLiteral("1"), kEntrada); });
    connect(salida_, &QPushButton::clicked, this, [this] { press(QStringLiteral("2"), kSalida); });
    // Under the buttons, its room kept while hidden so that nothing moves when it shows.
    busyCue_ = style::linearProgress(250, 4);
    busyCue_->setObjectName(QStringLiteral("busyCue"));
    // sizePolicy() returns a copy, so the changed policy has to be set back on the widget to take
    // effect.
    QSizePolicy keepRoom = busyCue_->sizePolicy();
    keepRoom.setRetainSizeWhenHidden(true);
    busyCue_->setSizePolicy(keepRoom);
    busyCue_->hide();
    // Row 1 holds no widget; its minimum height is the gap between the buttons in row 0 and the
    // cue in row 2.
    buttons->setRowMinimumHeight(1, 16);
    buttons->addWidget(busyCue_, 2, 1, 1, 10, Qt::AlignHCenter);
    column->addWidget(gridRow(buttonsRow_, 1, 10, 0));
    // Takes up the spare height, so the rows stay together at the top of a tall window.
    column->addStretch(1);

    fullLayout->addWidget(style::verticalScroll(page), 1);
    views_->addWidget(fullView);
    // Comes last because the widgets must exist before they can be brought in line with state_.
    refresh();
}

} // namespace vt
