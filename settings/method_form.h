// MethodForm: a run-setting dialog that offers one choice among three
// option buttons and hands it straight to the engine on OK. The buttons
// form one exclusive group whose ids are the codes sent; none is selected
// at first. Nothing is reset between showings, and the dialog reports no
// outcome to its caller. Neither Enter nor Esc has a dialog-wide meaning.
#pragma once

#include "ui/panel_dialog.h"

class QButtonGroup;
class QPushButton;
class QRadioButton;
class QVBoxLayout;

namespace zelk {

class MethodForm : public PanelDialog {
    Q_OBJECT
protected:
    MethodForm(IEngine& engine, IPrompts& prompts, QWidget* owner, const char* name, const QString& title,
               DialogKind kind);

    // Stacked in the order added.
    QRadioButton* addOption(const char* name, const QString& caption, int code);
    // Puts OK and Cancel side by side below what the form has added.
    void addOkCancel();
    // The selected option's code, or `none` when nothing is selected.
    int chosenCode(int none) const;

    virtual void Ok() = 0;

    QVBoxLayout* m_column = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

private:
    QButtonGroup* m_options = nullptr;
};

} // namespace zelk
