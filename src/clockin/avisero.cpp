#include "clockin/avisero.h"

#include "common/context.h"
#include "settings/diseno.h"
#include "ui/access.h"
#include "ui/appbar.h"
#include "ui/navigator.h"
#include "ui/overlay.h"
#include "ui/style.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QTextBrowser>
#include <QTextDocument>
#include <QVBoxLayout>

namespace vt {

namespace {

// The notice's document loads nothing: every image, style sheet or other resource it names is
// answered here, wherever the address points (network, files, shares, packaged files), which
// keeps QTextDocument from opening the address itself. An image is answered with one transparent
// pixel, not an empty image: the text layout reads the address as a file path itself when it is
// given an empty one.
class NoticeDocument : public QTextDocument {
public:
    using QTextDocument::QTextDocument;

protected:
    QVariant loadResource(int type, const QUrl&) override
    {
        if (type != QTextDocument::ImageResource)
            return QString();
        static const QImage nothing = [] {
            QImage pixel(1, 1, QImage::Format_ARGB32);
            pixel.fill(Qt::transparent);
            return pixel;
        }();
        return nothing;
    }
};

// Shows the notice's HTML and nothing else: no resource is loaded, links do nothing, and it grows
// with its text so that the whole page scrolls as one.
class NoticeView : public QTextBrowser {
public:
    NoticeView()
    {
        setDocument(new NoticeDocument(this));
        setOpenLinks(false);
        setOpenExternalLinks(false);
        setFrameShape(QFrame::NoFrame);
        setAccessibleName(access::notice);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged,
                this, [this](const QSizeF& size) { setFixedHeight(int(size.height()) + 8); });
    }
};

const QColor kTitleText = QColor::fromRgba(0xFF02335E);
const QColor kTitleBackground = QColor::fromRgba(0xFFE6E6E6);

} // namespace

QColor Avisero::memberColor(const QString& member, const QColor& fallback)
{
    if (member.isEmpty())
        return fallback;
    return Diseno::storedColor(member, fallback);
}

Avisero::Avisero(AppContext& context, const QString& coltit, const QString& fondotit,
                 const QString& titulo, const QString& mensaje, QWidget* parent)
    : QWidget(parent)
    , ctx_(context)
    , appBar_(new AppBar(context.images))
    , title_(style::band(titulo, memberColor(fondotit, kTitleBackground),
                         memberColor(coltit, kTitleText)))
    , message_(new NoticeView)
    , close_(style::colouredButton(QStringLiteral("Cerrar"), QColor(192, 0, 3), Qt::white))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    appBar_->setLeading(AppBar::Control::Close);
    layout->addWidget(appBar_);
    connect(appBar_, &AppBar::leadingClicked, this, &Avisero::closeBoard);
    connect(close_, &QPushButton::clicked, this, &Avisero::closeBoard);
    qApp->installEventFilter(this);

    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("noticePage"));
    style::fillBackground(page, Qt::white);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 20);
    column->setSpacing(12);
    title_->setFont(style::rregular(20));
    title_->setObjectName(QStringLiteral("noticeTitle"));
    column->addWidget(title_);
    message_->document()->setDefaultFont(style::rregular(16));
    message_->document()->setDefaultStyleSheet(
        QStringLiteral("html, body, p, li { font-family: rregular; font-size: 16px; }"));
    message_->setHtml(mensaje);
    auto* messageRow = new QHBoxLayout;
    messageRow->setContentsMargins(16, 0, 16, 0);
    messageRow->addWidget(message_);
    column->addLayout(messageRow);
    close_->setObjectName(QStringLiteral("noticeClose"));
    column->addWidget(close_, 0, Qt::AlignHCenter);
    column->addStretch(1);
    layout->addWidget(style::verticalScroll(page), 1);

    esperar_diseno(context.store, this, [this](const Diseno& design) {
        appBar_->setBackground(design.backgroundColor());
        appBar_->setIconColour(design.iconColor());
        appBar_->setLogo(design.logoSource());
    });
}

void Avisero::closeBoard()
{
    ctx_.navigator->remove(this);
}

bool Avisero::eventFilter(QObject* watched, QEvent* event)
{
    bool back = false;
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        back = key->key() == Qt::Key_Escape || key->matches(QKeySequence::Back) ||
               (key->key() == Qt::Key_Left && key->modifiers() == Qt::AltModifier);
    } else if (event->type() == QEvent::MouseButtonPress) {
        back = static_cast<QMouseEvent*>(event)->button() == Qt::BackButton;
    }
    // Under a loading overlay the board takes no input.
    if (!back || ctx_.navigator->top() != this || (ctx_.overlay && ctx_.overlay->isShown()))
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || widget->window() != window())
        return false;
    closeBoard();
    return true;
}

} // namespace vt
