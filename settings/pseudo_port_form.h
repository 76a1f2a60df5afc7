// PseudoPortForm: collects one pseudo port (its name, the physical port it
// is tied to, digital or analog, input or output, and its range) in its
// record and hands it out. It never calls the engine; the main window adds
// the port it hands out.
//
// Created once and then only hidden and shown again, so the texts and the
// stored values persist between showings.
#pragma once

#include "abi/records.h"
#include "ui/panel_dialog.h"

#include <cstdint>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace zelk {

class PseudoPortForm : public PanelDialog {
    Q_OBJECT
public:
    PseudoPortForm(IEngine& engine, IPrompts& prompts, QWidget* owner);

    // The port as the engine takes it: only the range pair of its kind, the
    // other pair zero. Both names with a terminator: up to 8 characters, a
    // NUL, spaces.
    PseudoPortSpec GetPort() const;
    FixedName GetName() const { return Port.Name; }
    FixedName GetPhyPortName() const { return Port.PhyPortName; }
    std::uint8_t GetIsBinary() const { return Port.IsBinary; }
    std::uint8_t GetIsInput() const { return Port.IsInput; }
    std::int32_t GetBinaryMax() const { return Port.BinaryMax; }
    std::int32_t GetBinaryMin() const { return Port.BinaryMin; }
    float GetAnalogMax() const { return Port.AnalogMax; }
    float GetAnalogMin() const { return Port.AnalogMin; }

private:
    void buildControls();
    void Activate() override;
    void onIsDigitalClick();
    void onOk();
    void storeEntry();
    void showRangeCaptions();

    // Every value as last stored: the pair of the other kind stays from an
    // earlier showing.
    PseudoPortSpec Port{};

    QLabel* PortName = nullptr;
    QLineEdit* PortNameTxt = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* PhyPortTxt = nullptr;
    QCheckBox* IsDigitalChk = nullptr;
    QCheckBox* IsInputChk = nullptr;
    QLabel* HighCap = nullptr;
    QLineEdit* MaxTxt = nullptr;
    QLabel* LowCap = nullptr;
    QLineEdit* MinTxt = nullptr;
    QPushButton* Ok_btn = nullptr;
    QPushButton* CancelBtn = nullptr;
};

} // namespace zelk
