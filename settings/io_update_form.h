// IOUpdateForm: how the engine delivers updates of the plant's inputs and
// outputs, with the period for periodic pushing. OK hands the method and
// the period straight to the engine and reports a refusal itself; the
// option and the period text stay as the user left them.
#pragma once

#include "settings/method_form.h"

class QLabel;
class QLineEdit;

namespace zelk {

class IOUpdateForm : public MethodForm {
    Q_OBJECT
public:
    IOUpdateForm(IEngine& engine, IPrompts& prompts, QWidget* owner);

private:
    void Ok() override;

    QRadioButton* AllOpt = nullptr;
    QRadioButton* PeriodicOpt = nullptr;
    QRadioButton* NoneOpt = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* PeriodTxt = nullptr;
};

} // namespace zelk
