// SetDMethodForm: how the engine turns a continuous plant into a discrete
// one. OK hands the chosen method straight to the engine and reports a
// refusal itself; the dialog reports no outcome to its caller. Nothing is
// reset between showings: the options stay as the user left them.
#pragma once

#include "engine/iengine.h"
#include "engine/prompts.h"

#include <QDialog>

class QButtonGroup;
class QPushButton;
class QRadioButton;

namespace zelk {

class SetDMethodForm : public QDialog {
    Q_OBJECT
public:
    SetDMethodForm(IEngine& engine, IPrompts& prompts, QWidget* owner);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void buildControls();
    void Ok();

    IEngine& m_engine;
    IPrompts& m_prompts;

    QButtonGroup* m_methods = nullptr; // button ids are the method codes
    QRadioButton* ForwardOpt = nullptr;
    QRadioButton* BackwardOpt = nullptr;
    QRadioButton* BIlinearOpt = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
};

} // namespace zelk
