// InitialCondForm: the plant's initial conditions, one value at a time.
//
// The user picks a count (1 to 12), types that many values and hands the
// dialog's own array of 12 floats to the engine. The array lives as long
// as the dialog and is never cleared: a shorter entry overwrites only the
// first values and leaves the later ones as an earlier entry left them.
#pragma once

#include "abi/records.h"
#include "ui/panel_dialog.h"
#include "ui/step_entry.h"

#include <cstdint>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace zelk {

class InitialCondForm : public PanelDialog {
    Q_OBJECT
public:
    InitialCondForm(IEngine& engine, IPrompts& prompts, QWidget* owner);

private:
    void buildControls();
    void connectControls();

    void Activate() override;
    void SetNum();
    void EnterValue();
    void Ok();

    float InitialConditions[MaxInitialConditions]{};
    ListCursor m_cursor{.firstShown = 1}; // the value being entered, shown from 1
    std::int16_t m_chosenCount = 0;

    QLabel* Label2_0 = nullptr;
    QComboBox* NumInitCondComboBox = nullptr;
    QPushButton* SetNumBtn = nullptr;
    QLabel* ValueLabel = nullptr;
    QLineEdit* ValueTxt = nullptr;
    QPushButton* EnterValueBtn = nullptr;
    QLabel* ConditionsLabel = nullptr;
    QPushButton* OkBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
};

} // namespace zelk
