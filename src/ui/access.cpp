/*
 * Lets Return and Enter press buttons, and lets callers take the keyboard focus out of a widget
 * tree. One event filter, shared by the buttons given to clickOnEnter, turns the key press into
 * click(), so a button's ordinary clicked handlers run.
 */
#include "ui/access.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QPointer>

namespace vt::access {

namespace {

// Return or Enter (the keypad's included) without other modifiers.
bool isEnterKey(int key, Qt::KeyboardModifiers modifiers)
{
    // The keypad flag is masked out first, so the keypad's Enter passes, while Ctrl+Return still
    // has a modifier left and is refused.
    return (key == Qt::Key_Return || key == Qt::Key_Enter) &&
           (modifiers & ~Qt::KeypadModifier) == Qt::NoModifier;
}

class EnterClicks : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        auto* button = qobject_cast<QAbstractButton*>(watched);
        if (!button || !isEnterKey(key->key(), key->modifiers()))
            return false;
        // A held key clicks once: a second record must not follow by itself.
        if (!key->isAutoRepeat() && button->isEnabled())
            button->click();
        // Consumed even when no click was made, so a repeated Return does not travel on to the
        // parent widgets.
        key->accept();
        return true;
    }
};

EnterClicks* sharedFilter()
{
    // The application object owns the filter; the QPointer turns null when it is deleted, so a
    // later call makes a new one.
    static QPointer<EnterClicks> filter;
    if (!filter)
        filter = new EnterClicks(QCoreApplication::instance());
    return filter;
}

} // namespace

void clickOnEnter(QAbstractButton* button)
{
    button->installEventFilter(sharedFilter());
}

void dropFocusWithin(QWidget* root)
{
    if (QWidget* focused = QApplication::focusWidget(); focused && root->isAncestorOf(focused))
        focused->clearFocus();
}

} // namespace vt::access
