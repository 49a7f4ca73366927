#pragma once
#include <QFrame>
#include <QList>
#include <QString>
#include <functional>

class QPushButton;
class QVBoxLayout;

namespace vt {

class Navigator;

inline const QString kDialogTitle = QStringLiteral("Velmora Team");

struct DialogButton {
    QString text;
    std::function<void()> onClick;
};

// A modal dialog drawn as a route: title, content, a row of buttons at the end. The barrier
// around it does not close it.
class ModalDialog : public QFrame {
    Q_OBJECT
public:
    ModalDialog(const QString& title, QWidget* content, const QList<DialogButton>& buttons);
    QPushButton* button(const QString& text) const;
    QList<QPushButton*> buttons() const { return buttons_; }
    QWidget* content() const { return content_; }
    QString title() const;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

private:
    QWidget* content_;
    QList<QPushButton*> buttons_;
};

// Opens a dialog route above everything on the stack. The keyboard focus starts on its first
// control (the navigator does that for dialogs); Return and Enter click the focused button.
ModalDialog* openDialog(Navigator* navigator, QWidget* content, const QList<DialogButton>& buttons,
                        const QString& title = kDialogTitle);

// The most characters a message dialog shows: a longer text is cut there and ends in "…".
inline constexpr qsizetype kMaxMessageLength = 10000;

// The message dialog: title "Velmora Team", the text (scrollable when long; cut after
// kMaxMessageLength characters) and one "Aceptar" that closes it and then runs `afterClose`.
// No loading overlay is drawn while it stands (OverlayHost::standAside); the work under one still
// waits for its own answer, and the overlay shows again once the message has gone.
ModalDialog* showMessage(Navigator* navigator, const QString& text,
                         std::function<void()> afterClose = {});

// The text of a message dialog built by showMessage.
QString messageText(const ModalDialog* dialog);

} // namespace vt
