// PseudoPortForm: collects one pseudo port (its name, the physical port it
// is tied to, digital or analog, input or output, and its range) and hands
// the values out through its getters. It never calls the engine; the main
// window builds the record from the getters and adds the port.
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

    // Both names with a terminator: up to 8 characters, a NUL, spaces.
    FixedName GetName() const { return m_name; }
    FixedName GetPhyPortName() const { return m_phyPortName; }
    std::uint8_t GetIsBinary() const { return m_isBinary; }
    std::uint8_t GetIsInput() const { return m_isInput; }
    std::int32_t GetBinaryMax() const { return m_binaryMax; }
    std::int32_t GetBinaryMin() const { return m_binaryMin; }
    float GetAnalogMax() const { return m_analogMax; }
    float GetAnalogMin() const { return m_analogMin; }

private:
    void buildControls();
    void Activate() override;
    void onIsDigitalClick();
    void onOk();
    void storeEntry();
    void showRangeCaptions();

    FixedName m_name{};
    FixedName m_phyPortName{};
    std::uint8_t m_isBinary = 0;
    std::uint8_t m_isInput = 0;
    std::int32_t m_binaryMax = 0;
    std::int32_t m_binaryMin = 0;
    float m_analogMax = 0.0f;
    float m_analogMin = 0.0f;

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
