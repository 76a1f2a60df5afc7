// NumDenomMatrix: a plant of up to 4 outputs by 4 inputs given as a matrix
// of transfer functions, entered cell by cell in row order.
//
// "Set Values" takes the size, the discrete flag and the frequency; each
// cell then takes its two orders ("Set Order"), its coefficients one at a
// time, and "Enter TF" stores its names and moves on. OK, once every cell
// is in, hands the TfMatrixPlant to the engine. The record lives as long as
// the dialog and is never cleared.
#pragma once

#include "abi/records.h"
#include "plant/matrix_settings.h"
#include "ui/panel_dialog.h"
#include "ui/step_entry.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace zelk {

class FractionBar;

class NumDenomMatrix : public PanelDialog {
    Q_OBJECT
public:
    NumDenomMatrix(IEngine& engine, IPrompts& prompts, QWidget* owner);

private:
    // The numerator and the denominator step: one procedure over both.
    struct CoefficientStep {
        QLabel* prompt = nullptr;
        QLineEdit* box = nullptr;
        QPushButton* button = nullptr;
        QString prefix;
        float (TransferFunctionPlant::*coefficients)[MaxCoefficients] = nullptr;
        std::int32_t TransferFunctionPlant::*order = nullptr;
        ListCursor cursor; // NumIndex / NumDone, DenomIndex / DenomDone
    };

    void buildControls();
    void connectControls();

    void Activate() override;
    void ResetCoefficientEntry();
    void DrawPolynomials();
    void SetInOutVals();
    void SetOrder();
    void EnterValue(CoefficientStep& step);
    void EnterTf();
    void Ok();

    int numInputs() const { return clampCount(Plant.NumInputs, MaxMatrixCols); }
    int numOutputs() const { return clampCount(Plant.NumOutputs, MaxMatrixRows); }
    TransferFunctionPlant* currentCell();

    TfMatrixPlant Plant{};
    GridCursor m_cursor; // CurRow, CurCol; done once every cell is in
    CoefficientStep m_num;
    CoefficientStep m_denom;

    MatrixSettings m_settings; // Label6 over FreqTxt, Label3 the caution, OKBtn
    QGroupBox* TfEntryFrame = nullptr;
    QLabel* Label1 = nullptr;
    QComboBox* OrderNumComboBox = nullptr;
    QLabel* Label2 = nullptr;
    QComboBox* OrderDenomComboBox = nullptr;
    QPushButton* SetOrderBtn = nullptr;
    QLabel* Label4 = nullptr;
    QLineEdit* InputNameTxt = nullptr;
    QLabel* Label5 = nullptr;
    QLineEdit* OutputNameTxt = nullptr;
    QLabel* NumInputLabel = nullptr;
    QLineEdit* NumTxt = nullptr;
    QPushButton* NumValBtn = nullptr;
    QLabel* DenomInputLabel = nullptr;
    QLineEdit* DenomTxt = nullptr;
    QPushButton* DenomValBtn = nullptr;
    QPushButton* EnterTFBtn = nullptr;
    QLabel* NumLabel = nullptr;
    FractionBar* Line1 = nullptr;
    QLabel* DenomLabel = nullptr;
};

} // namespace zelk
