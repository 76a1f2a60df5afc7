// Keyboard handling shared by the run-setting dialogs.
//
// None of their push buttons is a default button (auto-default is off), so
// Qt itself would do nothing on Enter; these dialogs let Enter press the
// focused button instead, as Space does. Dialogs that have no cancel button
// also ignore Esc, so the key acts only on the focused control.
#pragma once

class QDialog;
class QKeyEvent;

namespace zelk {

enum class EscapeKey { Cancels, DoesNothing };

// True when the key was dealt with here; otherwise the dialog passes it on
// to QDialog::keyPressEvent.
bool handleRunDialogKey(QDialog& dialog, QKeyEvent& event, EscapeKey escape);

} // namespace zelk
