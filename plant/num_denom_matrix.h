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
#include "plant/matrix_cell_walk.h"
#include "plant/matrix_settings.h"
#include "plant/tf_editor.h"
#include "ui/panel_dialog.h"
#include "ui/step_entry.h"

#include <memory>

class QGroupBox;
class QPushButton;

namespace zelk {

class NumDenomMatrix : public PanelDialog {
    Q_OBJECT
public:
    NumDenomMatrix(IEngine& engine, IPrompts& prompts, QWidget* owner);
    ~NumDenomMatrix() override;

private:
    void buildControls();
    void connectControls();

    void Activate() override;
    void ResetCoefficientEntry();
    void DrawPolynomials();
    void SetInOutVals();
    void SetOrder();
    void EnterTf();
    void Ok();

    int numInputs() const { return clampCount(Plant.NumInputs, MaxMatrixCols); }
    int numOutputs() const { return clampCount(Plant.NumOutputs, MaxMatrixRows); }
    TransferFunctionPlant* currentCell();

    TfMatrixPlant Plant{};
    MatrixCellWalk m_cells{QStringLiteral("TF(")}; // CurRow, CurCol; done once every cell is in

    MatrixSettings m_settings; // Label6 over FreqTxt, Label3 the caution, OKBtn
    QGroupBox* TfEntryFrame = nullptr;
    std::unique_ptr<TfEditor> m_editor; // the current cell
    QPushButton* EnterTFBtn = nullptr;
};

} // namespace zelk
