/*
 * Builds modal dialogs and puts them on the navigator's stack as dialog routes. showMessage wraps
 * its text in a scroll area and goes through openDialog, which creates the ModalDialog and pushes
 * it. A button does nothing but run its callback, so closing the dialog is that callback's job;
 * for a message, it removes the route.
 */
#include "ui/modaldialog.h"

#include "ui/access.h"
#include "ui/navigator.h"
#include "ui/overlay.h"
#include "ui/style.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace vt {

namespace {
constexpr int kDialogWidth = 420;
constexpr int kMaxMessageHeight = 420;
} // namespace

ModalDialog::ModalDialog(const QString& title, QWidget* content, const QList<DialogButton>& buttons)
    : content_(content)
{
    setObjectName(QStringLiteral("dialogBox"));
    setStyleSheet(QStringLiteral("#dialogBox { background: white; border-radius: 8px; }"));
    setFixedWidth(kDialogWidth);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 8);
    layout->setSpacing(16);
    auto* titleLabel = new QLabel(title, this);
    titleLabel->setObjectName(QStringLiteral("dialogTitle"));
    titleLabel->setFont(style::rregular(20));
    layout->addWidget(titleLabel);
    if (content) {
        // From here the dialog owns the content, which is deleted with it.
        content->setParent(this);
        layout->addWidget(content, 1);
    }
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    for (const DialogButton& definition : buttons) {
        auto* button = new QPushButton(definition.text, this);
        button->setFont(style::rregular(15));
        button->setCursor(Qt::PointingHandCursor);
        button->setStyleSheet(
            QStringLiteral("QPushButton { color: #1565c0; background: transparent; border: none;"
                           " padding: 8px 12px; }"
                           "QPushButton:pressed { background: rgba(21,101,192,40); }"));
        access::clickOnEnter(button);
        // The callback is copied into the connection because `definition` refers to the caller's
        // list, which may be gone by the time of a click.
        connect(button, &QPushButton::clicked, this, [onClick = definition.onClick] {
            if (onClick)
                onClick();
        });
        row->addWidget(button);
        buttons_.append(button);
    }
    layout->addLayout(row);
}

QPushButton* ModalDialog::button(const QString& text) const
{
    for (QPushButton* b : buttons_) {
        // The match is exact; of two buttons with the same text the first is returned.
        if (b->text() == text)
            return b;
    }
    return nullptr;
}

QString ModalDialog::title() const
{
    auto* label = findChild<QLabel*>(QStringLiteral("dialogTitle"));
    return label ? label->text() : QString();
}

int ModalDialog::heightForWidth(int width) const
{
    // The route host asks for this height when it places the dialog, so wrapped content gets the
    // room it needs at the width actually granted.
    return layout() ? layout()->totalHeightForWidth(width) : QFrame::heightForWidth(width);
}

QSize ModalDialog::sizeHint() const
{
    return {kDialogWidth, heightForWidth(kDialogWidth)};
}

ModalDialog* openDialog(Navigator* navigator, QWidget* content, const QList<DialogButton>& buttons,
                        const QString& title)
{
    auto* dialog = new ModalDialog(title, content, buttons);
    navigator->push(dialog, RouteKind::Dialog);
    return dialog;
}

namespace {
// Laying out a text of some megabytes (a broken service's reply) would keep the window frozen
// for minutes; nobody reads that far in a dialog anyway.
QString shownMessage(const QString& text)
{
    if (text.size() <= kMaxMessageLength)
        return text;
    qsizetype length = kMaxMessageLength;
    // A cut between the two halves of a surrogate pair would leave a broken character, so the high
    // half is dropped too: 9999 units are kept instead of 10000.
    if (text.at(length - 1).isHighSurrogate())
        --length;
    return text.left(length) + QStringLiteral("…");
}
} // namespace

ModalDialog* showMessage(Navigator* navigator, const QString& text,
                         std::function<void()> afterClose)
{
    auto* label = new QLabel(shownMessage(text));
    label->setObjectName(QStringLiteral("messageText"));
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    label->setFont(style::rregular(16));
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* scroll = style::verticalScroll(label);
    // The text sits on the dialog's white, not on the grey window colour of a scroll area.
    scroll->viewport()->setAutoFillBackground(false);
    label->setAutoFillBackground(false);
    // 48 is the layout's left and right margins of 24 each, so the text is measured at 420 - 48 =
    // 372.
    const int textHeight = label->heightForWidth(kDialogWidth - 48);
    // A text 100 high gets 104; one 1000 high stops at 420 and scrolls. An area is never lower
    // than 24.
    scroll->setFixedHeight(std::min(std::max(textHeight, 20) + 4, kMaxMessageHeight));

    // The callback is made before the dialog exists, so it shares a slot that is filled once
    // openDialog returns. The QPointers turn null if the dialog or the navigator is deleted first.
    auto holder = std::make_shared<QPointer<ModalDialog>>();
    QPointer<Navigator> nav(navigator);
    ModalDialog* dialog =
        openDialog(navigator, scroll, {{QStringLiteral("Aceptar"), [holder, nav, afterClose] {
                                            // The route goes first, so `afterClose` finds the
                                            // stack without this message and can push its own
                                            // screen. Removal deletes the dialog later, from the
                                            // event loop, so this callback is still alive when
                                            // `afterClose` runs.
                                            if (nav && *holder)
                                                nav->remove(*holder);
                                            if (afterClose)
                                                afterClose();
                                        }}});
    *holder = dialog;
    // A message is never hidden under a loading overlay: none is drawn while it stands.
    if (OverlayHost* overlay = OverlayHost::of(navigator))
        overlay->standAside(dialog);
    return dialog;
}

QString messageText(const ModalDialog* dialog)
{
    // A null dialog, or one without a message label, gives an empty string; a long message comes
    // back as shown, already cut.
    auto* label = dialog ? dialog->findChild<QLabel*>(QStringLiteral("messageText")) : nullptr;
    return label ? label->text() : QString();
}

} // namespace vt
