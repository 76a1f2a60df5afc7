#pragma once

#include "abi/records.h"
#include "ui/panel_dialog.h"
#include "ui/step_entry.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace zelk {

class FractionBar;

// One transfer function: the two orders from lists, then the coefficients
// of numerator and denominator from the highest power down, while the
// fraction is drawn as text so the user sees which coefficient comes next.
class NumDenomForm : public PanelDialog {
    Q_OBJECT
public:
    NumDenomForm(IEngine& engine, IPrompts& prompts, QWidget* owner);

    // Where the fraction bar starts and its left ends are aligned.
    static constexpr int BarStartTwips = 480;

private:
    struct CoefficientStep {
        QLabel* prompt = nullptr;
        QLineEdit* box = nullptr;
        QPushButton* button = nullptr;
        QString prefix;
        float* coefficients = nullptr;
        const std::int32_t* order = nullptr;
        ListCursor cursor;
    };

    void buildControls();
    void Activate() override;
    void SetOrder();
    void EnterCoefficient(CoefficientStep& step);
    void DiscreteClicked();
    void DrawPolynomials();
    void Ok();

    TransferFunctionPlant m_plant{};
    CoefficientStep m_num;
    CoefficientStep m_denom;

    QComboBox* OrderNumComboBox = nullptr;
    QComboBox* OrderDenomComboBox = nullptr;
    QPushButton* SetOrderBtn = nullptr;
    QLineEdit* InputNameTxt = nullptr;
    QLineEdit* OutputNameTxt = nullptr;
    QLineEdit* FreqTxt = nullptr;
    QCheckBox* DiscreteChk = nullptr;
    QLabel* NumLabel = nullptr;
    FractionBar* Line1 = nullptr;
    QLabel* DenomLabel = nullptr;
    QPushButton* OkBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
};

} // namespace zelk
