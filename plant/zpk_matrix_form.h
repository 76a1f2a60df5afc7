// ZpkMatrixForm: a plant of up to 4 outputs by 4 inputs given as a matrix
// of zero-pole-gain models, entered cell by cell in row order.
//
// "Set Values" takes the size and opens the cell entry; each cell takes its
// poles and zeros one at a time, then "Add ZPK" stores its gain and names
// and moves on. OK, once every cell is in, takes the discrete flag and the
// frequency and hands the ZpkMatrixPlant to the engine. The record lives as
// long as the dialog and is never cleared.
#pragma once

#include "abi/records.h"
#include "plant/matrix_cell_walk.h"
#include "plant/matrix_settings.h"
#include "ui/panel_dialog.h"
#include "plant/zpk_editor.h"
#include "ui/step_entry.h"

#include <memory>

class QGroupBox;
class QPushButton;

namespace zelk {

class ZpkMatrixForm : public PanelDialog {
    Q_OBJECT
public:
    ZpkMatrixForm(IEngine& engine, IPrompts& prompts, QWidget* owner);
    ~ZpkMatrixForm() override;

private:
    void buildControls();
    void connectControls();

    void Activate() override;
    void SetInOutVals();
    void AddZpk();
    void PrepareNextCell();
    void Ok();

    int numInputs() const { return clampCount(Plant.NumInputs, MaxMatrixCols); }
    int numOutputs() const { return clampCount(Plant.NumOutputs, MaxMatrixRows); }
    ZpkPlant* currentCell();

    ZpkMatrixPlant Plant{};
    MatrixCellWalk m_cells{QStringLiteral("ZPK(")}; // CurRow, CurCol; done once every cell is in

    MatrixSettings m_settings; // Label8 over FreqTxt, Label3_1 the caution, OkBtn
    QGroupBox* ZPKFrame = nullptr;
    std::unique_ptr<ZpkEditor> m_editor; // the current cell
    QPushButton* AddZPKBtn = nullptr;
};

} // namespace zelk
