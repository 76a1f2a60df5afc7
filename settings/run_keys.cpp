/*
 * Decides whether a dialog's Esc or Enter is used up here or left to QDialog, and presses the
 * focused button on Enter.
 */
#include "settings/run_keys.h"

#include <QDialog>
#include <QKeyEvent>
#include <QPushButton>

namespace zelk {

bool handleRunDialogKey(QDialog& dialog, QKeyEvent& event, EscapeKey escape)
{
    // Keypad Enter still counts as plain Enter, while Shift+Enter and the like return false.
    const Qt::KeyboardModifiers extra = event.modifiers() & ~Qt::KeypadModifier;
    if (extra != Qt::NoModifier)
        return false;
    switch (event.key()) {
    case Qt::Key_Escape:
        if (escape == EscapeKey::Cancels)
            return false;
        event.accept();
        return true;
    case Qt::Key_Enter:
    case Qt::Key_Return:
        if (auto* button = qobject_cast<QPushButton*>(dialog.focusWidget());
            button && button->isEnabled() && button->isVisible()) {
            event.accept();
            button->click();
            return true;
        }
        return false;
    default:
        return false;
    }
}

} // namespace zelk
