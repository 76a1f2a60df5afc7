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
#include "plant/matrix_settings.h"
#include "ui/panel_dialog.h"
#include "plant/pole_list.h"
#include "ui/step_entry.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace zelk {

class ZpkMatrixForm : public PanelDialog {
    Q_OBJECT
public:
    ZpkMatrixForm(IEngine& engine, IPrompts& prompts, QWidget* owner);

private:
    // Add Pole and Add Zero: the same step over their own boxes and list.
    struct RootStep {
        QLineEdit* realBox = nullptr;
        QLineEdit* complexBox = nullptr;
        QPushButton* button = nullptr;
        QLabel* label = nullptr;
        ZpkRoot (ZpkPlant::*roots)[MaxRoots] = nullptr;
        RootList list;
    };

    void buildControls();
    void connectControls();

    void Activate() override;
    void ResetPoleZeroEntry();
    void SetInOutVals();
    void AddRoot(RootStep& step);
    void AddZpk();
    void PrepareNextCell();
    void Ok();

    int numInputs() const { return clampCount(Plant.NumInputs, MaxMatrixCols); }
    int numOutputs() const { return clampCount(Plant.NumOutputs, MaxMatrixRows); }
    ZpkPlant* currentCell();

    ZpkMatrixPlant Plant{};
    GridCursor m_cursor; // done once every cell is in
    RootStep m_poles{nullptr, nullptr, nullptr, nullptr, &ZpkPlant::Poles, RootList(PolesListHeading)};
    RootStep m_zeros{nullptr, nullptr, nullptr, nullptr, &ZpkPlant::Zeros, RootList(ZerosListHeading)};

    MatrixSettings m_settings; // Label8 over FreqTxt, Label3_1 the caution, OkBtn
    QGroupBox* ZPKFrame = nullptr;
    QLabel* Label3_0 = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* RealPoleTxt = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* ComplexPoleTxt = nullptr;
    QPushButton* AddPoleBtn = nullptr;
    QLabel* Zro_1 = nullptr;
    QLabel* Label4 = nullptr;
    QLineEdit* RealZeroTxt = nullptr;
    QLabel* Label5 = nullptr;
    QLineEdit* ComplexZeroTxt = nullptr;
    QPushButton* AddZeroBtn = nullptr;
    QLabel* Label6 = nullptr;
    QLineEdit* GainTxt = nullptr;
    QLabel* Label7 = nullptr;
    QLineEdit* InputTxt = nullptr;
    QLabel* l1 = nullptr;
    QLineEdit* OutputTxt = nullptr;
    QPushButton* AddZPKBtn = nullptr;
    QLabel* PolesLabel = nullptr;
    QLabel* ZerosLabel = nullptr;
};

} // namespace zelk
