// RunDialog: what the run-setting dialogs share. Each is created once and
// then only hidden and shown again; its Activate step runs at every
// showing. Cancel, the title-bar close box and, where a dialog lets it,
// Esc all end a showing as Cancel, which clears the kept success.
//
// None of their push buttons is a default button (auto-default is off), so
// Qt itself would do nothing on Enter; these dialogs let Enter press the
// focused button instead, as Space does. Dialogs with no cancel button also
// ignore Esc, so the key acts only on the focused control.
#pragma once

#include "engine/iengine.h"
#include "ui/prompts.h"

#include <QDialog>

class QHBoxLayout;
class QPushButton;

namespace zelk {

enum class EscapeKey { Cancels, DoesNothing };

// A fixed dialog border with no minimize or maximize box, kept out of the
// task bar.
inline constexpr Qt::WindowFlags FixedDialogFlags = Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint
    | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;

class RunDialog : public QDialog {
    Q_OBJECT
public:
    void reject() override;

protected:
    RunDialog(IEngine& engine, IPrompts& prompts, QWidget* owner, const char* name, const QString& title,
              Qt::WindowFlags flags, EscapeKey escape);

    bool GetSuccess() const { return m_success; }

    virtual void Activate() {}

    // OK at the left and Cancel at the right; Cancel ends the showing.
    QHBoxLayout* okCancelRow(QPushButton*& ok, const char* okName, QPushButton*& cancel);

    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

    IEngine& m_engine;
    IPrompts& m_prompts;
    bool m_success = false;

private:
    EscapeKey m_escape;
};

} // namespace zelk
