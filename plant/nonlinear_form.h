// NonlinearForm: a plant given by polynomial state and output equations.
//
// The user fixes the sizes, then enters, in any interleaving, the input and
// output names, one Eq Value per state and the equations term by term; OK
// is enabled once all five are complete and hands the NonlinearPlant to the
// engine. The record lives as long as the dialog and is never cleared, so
// an entry overwrites only what it reaches.
#pragma once

#include "abi/records.h"
#include "ui/panel_dialog.h"
#include "ui/step_entry.h"

#include <array>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace zelk {

class NonlinearForm : public PanelDialog {
    Q_OBJECT
public:
    NonlinearForm(IEngine& engine, IPrompts& prompts, QWidget* owner);

private:
    // The three entries of one value per input, output or state.
    enum ListKind { InputNames, OutputNames, EqValues, ListKindCount };
    struct ListStep {
        QLabel* label = nullptr;
        QLineEdit* box = nullptr;
        QPushButton* button = nullptr;
        QString prefix;
        ListCursor counter;
    };

    void buildControls();
    void connectControls();

    void Activate() override;
    void SetPlantSizes();
    void EnterListValue(ListKind kind);
    void SetTerms();
    void SetStatePow();
    void SetInput();
    void SetTerm();
    // The equation m_equationIndex of the phase begins; `phaseBegins`: it
    // is the first output equation, which keeps the term counter as it was.
    void beginEquation(bool phaseBegins);
    void OkCheck();
    void Ok();

    int numStates() const { return clampCount(Plant.NumStates, MaxStates); }
    int numInputs() const { return clampCount(Plant.NumInputs, MaxInputs); }
    int numOutputs() const { return clampCount(Plant.NumOutputs, MaxOutputs); }
    int listCount(ListKind kind) const;
    // The equation being entered in the current phase; null once all are in.
    std::int32_t* currentTermCount();
    NonlinearTerm* currentTerm();

    NonlinearPlant Plant{};
    std::array<ListStep, ListKindCount> m_lists;
    std::int16_t m_equationIndex = 0;
    std::int16_t m_termIndex = 0;
    ListCursor m_powers;
    ListCursor m_inputs;
    bool m_stateEquationsDone = false; // also the phase: output equations once set
    bool m_outputEquationsDone = false;

    QLabel* Label2_0 = nullptr;
    QComboBox* NumStatesComboBox = nullptr;
    QLabel* Label2_1 = nullptr;
    QComboBox* NumInputsComboBox = nullptr;
    QLabel* Label2_2 = nullptr;
    QComboBox* NumOutputsComboBox = nullptr;
    QPushButton* SetPlantSizesBtn = nullptr;
    QLabel* InputNameLabel = nullptr;
    QLineEdit* InputNameTxt = nullptr;
    QPushButton* InputNameBtn = nullptr;
    QCheckBox* DiscreteChk = nullptr;
    QLabel* FreqLbl = nullptr;
    QLineEdit* FreqTxt = nullptr;
    QLabel* OutputNameLabel = nullptr;
    QLineEdit* OutputNameTxt = nullptr;
    QPushButton* OutputNameBtn = nullptr;
    QLabel* SetEqLabel = nullptr;
    QLineEdit* EqValTxt = nullptr;
    QPushButton* EqValBtn = nullptr;
    QPushButton* OkBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
    QGroupBox* TermFrame = nullptr;
    QLabel* Termslbl = nullptr;
    QComboBox* NumTermsComboBox = nullptr;
    QPushButton* SetTermsBtn = nullptr;
    QLabel* CurrentTermLabel = nullptr;
    QLabel* CoeffLabel = nullptr;
    QLineEdit* CoefficientTxt = nullptr;
    QLabel* StatePowerLabel = nullptr;
    QLineEdit* StatePowerTxt = nullptr;
    QPushButton* StatePowBtn = nullptr;
    QLabel* InputExistLabel = nullptr;
    QLineEdit* InputExistTxt = nullptr;
    QPushButton* InputBtn = nullptr;
    QPushButton* SetTermBtn = nullptr;
};

} // namespace zelk
