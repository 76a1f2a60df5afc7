// SetDMethodForm: how the engine turns a continuous plant into a discrete
// one. OK hands the chosen method straight to the engine and reports a
// refusal itself. A sizable window with minimize and maximize boxes.
#pragma once

#include "settings/method_form.h"

namespace zelk {

class SetDMethodForm : public MethodForm {
    Q_OBJECT
public:
    SetDMethodForm(IEngine& engine, IPrompts& prompts, QWidget* owner);

private:
    void Ok() override;

    QRadioButton* ForwardOpt = nullptr;
    QRadioButton* BackwardOpt = nullptr;
    QRadioButton* BIlinearOpt = nullptr;
};

} // namespace zelk
