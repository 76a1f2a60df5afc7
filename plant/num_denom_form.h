#pragma once

#include "abi/records.h"
#include "plant/tf_editor.h"
#include "ui/panel_dialog.h"

#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace zelk {

// One transfer function: the two orders from lists, then the coefficients
// of numerator and denominator from the highest power down, while the
// fraction is drawn as text so the user sees which coefficient comes next.
class NumDenomForm : public PanelDialog {
    Q_OBJECT
public:
    NumDenomForm(IEngine& engine, IPrompts& prompts, QWidget* owner);
    ~NumDenomForm() override;

    // Where the fraction bar starts and its left ends are aligned.
    static constexpr int BarStartTwips = 480;

private:
    void buildControls();
    void Activate() override;
    void SetOrder();
    void DiscreteClicked();
    void DrawPolynomials();
    void Ok();

    TransferFunctionPlant m_plant{};
    std::unique_ptr<TfEditor> m_editor;

    QLabel* Label6 = nullptr;
    QLineEdit* FreqTxt = nullptr;
    QCheckBox* DiscreteChk = nullptr;
    QPushButton* OkBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
};

} // namespace zelk
