#pragma once

#include "abi/records.h"
#include "ui/panel_dialog.h"
#include "ui/step_entry.h"

#include <array>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace zelk {

// The state-space plant: sizes from three lists, then the four matrices
// element by element and the input and output names, then OK hands the
// record to the engine. The record persists between showings; each showing
// restarts the entry.
class StateSpaceForm : public PanelDialog {
    Q_OBJECT
public:
    StateSpaceForm(IEngine& engine, IPrompts& prompts, QWidget* owner);

private:
    // One matrix step: where its values go and which counts bound it.
    struct MatrixStep {
        QLabel* prompt = nullptr;
        QLineEdit* box = nullptr;
        QPushButton* button = nullptr;
        QString prefix;
        float* base = nullptr;
        int stride = 0;    // columns of the record's array
        int maxRows = 0;   // rows of the record's array
        const std::int32_t* rows = nullptr;
        const std::int32_t* columns = nullptr;
        GridCursor cursor;
    };
    struct NameStep {
        QLabel* prompt = nullptr;
        QLineEdit* box = nullptr;
        QPushButton* button = nullptr;
        QString prefix;
        QString startText;
        FixedName* names = nullptr;
        int maxNames = 0;
        const std::int32_t* count = nullptr;
        ListCursor cursor;
    };

    void buildControls();
    void Activate() override;
    void SetSize();
    void EnterMatrixValue(MatrixStep& step);
    void EnterName(NameStep& step);
    void EnableOkWhenComplete();
    void Ok();

    StateSpacePlant m_plant{};

    QComboBox* NumStatesComboBox = nullptr;
    QComboBox* NumInputsComboBox = nullptr;
    QComboBox* NumOutputsComboBox = nullptr;
    QPushButton* SetPlantSizesBtn = nullptr;
    QCheckBox* DiscreteChk = nullptr;
    QLineEdit* FreqTxt = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
    std::array<MatrixStep, 4> m_matrixSteps;
    std::array<NameStep, 2> m_nameSteps;
};

} // namespace zelk
