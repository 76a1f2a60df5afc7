/*
 * Collects a nonlinear plant in small steps and passes the filled record to the engine.
 * SetPlantSizes has to come first: it stores the counts that bound the later entries and unlocks
 * the lists and the equations. Names and Eq Values run on their own cursors, while the equations
 * go through a state phase and then an output phase that share m_equationIndex and m_termIndex.
 * Within an equation SetTerms opens term 0, SetStatePow and SetInput fill a term in either order,
 * and SetTerm stores the coefficient and moves on. OkCheck follows each stored list value and
 * term, and enables OK when nothing is left.
 */
#include "plant/nonlinear_form.h"

#include "ui/controls.h"
#include "engine/fixed_name.h"
#include "engine/number_text.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace zelk {
namespace {

// Shown by SetInput when a term's last input is in, and as the frame title after the last output
// equation.
const QString CompleteText = QStringLiteral("Complete");
const QString InputPrefix = QStringLiteral("Input ");
const QString InputSuffix = QStringLiteral(" in term? (y/n)");

// Builds the question for one input, so index 2 gives "Input 2 in term? (y/n)". SetInput passes
// the same prefix and suffix to advanceStep, which keeps later questions in this wording.
QString inputQuestion(int index)
{
    return InputPrefix + intToText(index) + InputSuffix;
}

} // namespace

// The controls must exist before they are connected, because connectControls uses the pointers
// that buildControls fills.
NonlinearForm::NonlinearForm(IEngine& engine, IPrompts& prompts, QWidget* owner)
    : PanelDialog(engine, prompts, owner, "NonlinearForm", QStringLiteral("Nonlinear Plant"), SizablePlantDialogEscIgnored)
{
    buildControls(); // Load: the four lists are filled here, nothing selected
    connectControls();
}

void NonlinearForm::buildControls()
{
    // The upper limits here are the ones numStates(), numInputs() and numOutputs() clamp to, so
    // change them together.
    NumStatesComboBox = makeNumberList(this, "NumStatesComboBox", 1, MaxStates);
    NumInputsComboBox = makeNumberList(this, "NumInputsComboBox", 1, MaxInputs);
    NumOutputsComboBox = makeNumberList(this, "NumOutputsComboBox", 1, MaxOutputs);
    // Each label is given the control it describes, so that control has to be created first; until
    // then its pointer is null.
    Label2_0 = makeLabel(this, "Label2_0", QStringLiteral("# States"), NumStatesComboBox);
    Label2_1 = makeLabel(this, "Label2_1", QStringLiteral("# Inputs"), NumInputsComboBox);
    Label2_2 = makeLabel(this, "Label2_2", QStringLiteral("# Outputs"), NumOutputsComboBox);
    SetPlantSizesBtn = makeButton(this, "SetPlantSizesBtn", QStringLiteral("Set Size"));

    InputNameTxt = makeTextBox(this, "InputNameTxt");
    InputNameLabel = makeLabel(this, "InputNameLabel", QStringLiteral("Input name 0"), InputNameTxt);
    InputNameBtn = makeButton(this, "InputNameBtn", QStringLiteral("Enter Input Name"));
    DiscreteChk = makeCheck(this, "DiscreteChk", QStringLiteral("Is Discrete"));
    FreqTxt = makeTextBox(this, "FreqTxt", QStringLiteral("10"));
    FreqLbl = makeLabel(this, "FreqLbl", QStringLiteral("Freq in Hz"), FreqTxt);

    OutputNameTxt = makeTextBox(this, "OutputNameTxt");
    OutputNameLabel = makeLabel(this, "OutputNameLabel", QStringLiteral("Output Name 0"), OutputNameTxt);
    OutputNameBtn = makeButton(this, "OutputNameBtn", QStringLiteral("Enter Output Name"));
    EqValTxt = makeTextBox(this, "EqValTxt", QStringLiteral("0"));
    SetEqLabel = makeLabel(this, "SetEqLabel", QStringLiteral("Set Eq Value 0"), EqValTxt);
    EqValBtn = makeButton(this, "EqValBtn", QStringLiteral("Set Eq Value"));

    OkBtn = makeButton(this, "OkBtn", QStringLiteral("OK"));
    CancelBtn = makeButton(this, "CancelBtn", QStringLiteral("Cancel"));

    // The controls from here on are children of TermFrame, not of the dialog, and are laid out in
    // its own grid below.
    TermFrame = makeFrame(this, "TermFrame", QStringLiteral("State Eq 0"));
    NumTermsComboBox = makeNumberList(TermFrame, "NumTermsComboBox", 1, MaxTerms);
    Termslbl = makeLabel(TermFrame, "Termslbl", QStringLiteral("#Terms"), NumTermsComboBox);
    SetTermsBtn = makeButton(TermFrame, "SetTermsBtn", QStringLiteral("Set #Terms"));
    CurrentTermLabel = makeLabel(TermFrame, "CurrentTermLabel", QStringLiteral("Setting Term 0"));
    CoefficientTxt = makeTextBox(TermFrame, "CoefficientTxt", QStringLiteral("1"));
    CoeffLabel = makeLabel(TermFrame, "CoeffLabel", QStringLiteral("Coefficient"), CoefficientTxt);
    StatePowerTxt = makeTextBox(TermFrame, "StatePowerTxt");
    StatePowerLabel = makeLabel(TermFrame, "StatePowerLabel", QStringLiteral("Power of State 0"), StatePowerTxt);
    StatePowBtn = makeButton(TermFrame, "StatePowBtn", QStringLiteral("Set State Pow"));
    InputExistTxt = makeTextBox(TermFrame, "InputExistTxt");
    InputExistLabel = makeLabel(TermFrame, "InputExistLabel", inputQuestion(0), InputExistTxt);
    InputBtn = makeButton(TermFrame, "InputBtn", QStringLiteral("Set Input"));
    SetTermBtn = makeButton(TermFrame, "SetTermBtn", QStringLiteral("Set Term"));

    // The table copies the widget pointers, so it is filled after the widgets exist and before
    // connectControls loops over it. The prefix lets Activate and EnterListValue build captions
    // such as "Input name 0" without knowing which list they serve.
    m_lists[InputNames] = {InputNameLabel, InputNameTxt, InputNameBtn, QStringLiteral("Input name "), {}};
    m_lists[OutputNames] = {OutputNameLabel, OutputNameTxt, OutputNameBtn, QStringLiteral("Output name "), {}};
    m_lists[EqValues] = {SetEqLabel, EqValTxt, EqValBtn, QStringLiteral("Set Eq Value "), {}};

    auto* sizes = new QVBoxLayout;
    // The casts give the braced list a single element type; without them the mixed widget pointers
    // could not form one list.
    for (QWidget* w : {static_cast<QWidget*>(Label2_0), static_cast<QWidget*>(NumStatesComboBox),
                       static_cast<QWidget*>(Label2_1), static_cast<QWidget*>(NumInputsComboBox),
                       static_cast<QWidget*>(Label2_2), static_cast<QWidget*>(NumOutputsComboBox),
                       static_cast<QWidget*>(SetPlantSizesBtn)})
        sizes->addWidget(w);
    // The stretch takes up spare height, so the controls stay together at the top of the column.
    sizes->addStretch(1);

    auto* inputs = new QVBoxLayout;
    for (QWidget* w : {static_cast<QWidget*>(InputNameLabel), static_cast<QWidget*>(InputNameTxt),
                       static_cast<QWidget*>(InputNameBtn), static_cast<QWidget*>(DiscreteChk),
                       static_cast<QWidget*>(FreqLbl), static_cast<QWidget*>(FreqTxt)})
        inputs->addWidget(w);
    inputs->addStretch(1);

    auto* outputs = new QVBoxLayout;
    for (QWidget* w : {static_cast<QWidget*>(OutputNameLabel), static_cast<QWidget*>(OutputNameTxt),
                       static_cast<QWidget*>(OutputNameBtn), static_cast<QWidget*>(SetEqLabel),
                       static_cast<QWidget*>(EqValTxt), static_cast<QWidget*>(EqValBtn)})
        outputs->addWidget(w);
    outputs->addStretch(1);

    auto* closing = new QVBoxLayout;
    closing->addWidget(OkBtn);
    closing->addWidget(CancelBtn);
    closing->addStretch(1);

    auto* top = new QHBoxLayout;
    // The three entry columns share the width equally; the OK and Cancel column has no stretch and
    // stays narrow.
    top->addLayout(sizes, 1);
    top->addLayout(inputs, 1);
    top->addLayout(outputs, 1);
    top->addLayout(closing);

    // One grid column per step: number of terms, coefficient, state powers, inputs. Set Term sits
    // one row lower than the other buttons, under the coefficient it stores.
    auto* term = new QGridLayout(TermFrame);
    term->addWidget(Termslbl, 0, 0);
    term->addWidget(NumTermsComboBox, 1, 0);
    term->addWidget(SetTermsBtn, 2, 0);
    term->addWidget(CurrentTermLabel, 0, 1);
    term->addWidget(CoeffLabel, 1, 1);
    term->addWidget(CoefficientTxt, 2, 1);
    term->addWidget(SetTermBtn, 3, 1);
    term->addWidget(StatePowerLabel, 0, 2);
    term->addWidget(StatePowerTxt, 1, 2);
    term->addWidget(StatePowBtn, 2, 2);
    term->addWidget(InputExistLabel, 0, 3);
    term->addWidget(InputExistTxt, 1, 3);
    term->addWidget(InputBtn, 2, 3);
    for (int column = 0; column < 4; ++column)
        term->setColumnStretch(column, 1);

    // Giving the layout the dialog as parent installs it there, and the nested layouts and the
    // frame come under the dialog with it.
    auto* all = new QVBoxLayout(this);
    all->addLayout(top);
    all->addWidget(TermFrame);
}

void NonlinearForm::connectControls()
{
    connect(SetPlantSizesBtn, &QPushButton::clicked, this, &NonlinearForm::SetPlantSizes);
    // The three list buttons share one handler; the lambda supplies the list, since the clicked
    // signal carries only a checked flag.
    connect(InputNameBtn, &QPushButton::clicked, this, [this] { EnterListValue(InputNames); });
    connect(OutputNameBtn, &QPushButton::clicked, this, [this] { EnterListValue(OutputNames); });
    connect(EqValBtn, &QPushButton::clicked, this, [this] { EnterListValue(EqValues); });
    connect(SetTermsBtn, &QPushButton::clicked, this, &NonlinearForm::SetTerms);
    connect(StatePowBtn, &QPushButton::clicked, this, &NonlinearForm::SetStatePow);
    connect(InputBtn, &QPushButton::clicked, this, &NonlinearForm::SetInput);
    connect(SetTermBtn, &QPushButton::clicked, this, &NonlinearForm::SetTerm);
    connect(OkBtn, &QPushButton::clicked, this, &NonlinearForm::Ok);
    connect(CancelBtn, &QPushButton::clicked, this, &NonlinearForm::reject);

    // Enter in a step's box presses the step's button.
    for (const ListStep& step : m_lists)
        bindEnterToStep(step.box, step.button);
    // These three boxes are not in m_lists, so they are bound one by one.
    bindEnterToStep(StatePowerTxt, StatePowBtn);
    bindEnterToStep(InputExistTxt, InputBtn);
    bindEnterToStep(CoefficientTxt, SetTermBtn);
}

// Puts captions, buttons and completion flags back to the start, leaving Set Size as the only
// entry step that can be pressed. Plant and the typed texts stay as they are. The positions are
// not reset here but in SetPlantSizes, which has to run before another step opens.
void NonlinearForm::Activate()
{
    for (ListStep& step : m_lists) {
        step.label->setText(step.prefix + intToText(0));
        // A done flag left from an earlier entry would let OkCheck enable OK before this list was
        // entered again.
        step.counter.done = false;
    }
    TermFrame->setTitle(QStringLiteral("State Eq 0"));
    CurrentTermLabel->setText(QStringLiteral("Setting Term 0"));
    StatePowerLabel->setText(QStringLiteral("Power of State 0"));
    InputExistLabel->setText(inputQuestion(0));

    for (QPushButton* button : {OkBtn, SetTermBtn, SetTermsBtn, StatePowBtn, InputBtn,
                                InputNameBtn, OutputNameBtn, EqValBtn})
        button->setEnabled(false);
    SetPlantSizesBtn->setEnabled(true);

    m_stateEquationsDone = false;
    m_outputEquationsDone = false;
}

// Stores the three counts only when all are valid, so a refused entry changes neither the record
// nor the buttons.
void NonlinearForm::SetPlantSizes()
{
    const int states = selectedCount(NumStatesComboBox);
    const int inputs = selectedCount(NumInputsComboBox);
    const int outputs = selectedCount(NumOutputsComboBox);
    // A count of 0 is an entry that could never complete.
    if (states == 0 || inputs == 0 || outputs == 0) {
        m_prompts.showError(InvalidNumberEntry);
        return;
    }
    Plant.NumStates = states;
    Plant.NumInputs = inputs;
    Plant.NumOutputs = outputs;

    // The sizes are locked from here until the next Activate, because the positions and the
    // completion tests depend on them.
    SetPlantSizesBtn->setEnabled(false);
    for (QPushButton* button : {InputNameBtn, OutputNameBtn, EqValBtn, SetTermsBtn})
        button->setEnabled(true);

    for (ListStep& step : m_lists)
        step.counter.index = 0;
    // With both phase flags cleared by Activate, index 0 means the first state equation. The power
    // and input cursors are not touched here; SetTerms restarts them.
    m_equationIndex = 0;
    m_termIndex = 0;
}

// Gives the number of values a list needs. Eq Values follow the state count, not the output count,
// although their box stands in the output column. ListKindCount is only the array size and gives
// 0.
int NonlinearForm::listCount(ListKind kind) const
{
    switch (kind) {
    case InputNames: return numInputs();
    case OutputNames: return numOutputs();
    case EqValues: return numStates();
    case ListKindCount: break;
    }
    return 0;
}

// Stores the box's text at the list's current index and moves that list one step. The three lists
// advance independently of each other and of the equations.
void NonlinearForm::EnterListValue(ListKind kind)
{
    ListStep& step = m_lists[kind];
    const int count = listCount(kind);
    // A press when the list has no open position is ignored, which also keeps the index inside the
    // record's arrays.
    if (!step.counter.open(count))
        return;
    const QString text = step.box->text();
    const int index = step.counter.index;
    switch (kind) {
    case InputNames:
        writeFixedName(Plant.InputNames[index], text, NameForm::Terminated);
        break;
    case OutputNames:
        writeFixedName(Plant.OutputNames[index], text, NameForm::Terminated);
        break;
    case EqValues: {
        // Names are taken as typed, but an Eq Value must parse as a number. A refused value
        // returns before the advance, so the same index is asked for again.
        const auto value = textToFloat(text);
        if (!value) {
            m_prompts.showError(InvalidNumberEntry);
            return;
        }
        Plant.EqValues[index] = *value;
        break;
    }
    case ListKindCount: return;
    }

    advanceStep(step.counter, count, step.label, step.button, step.prefix);
    // The lists and the equations may finish in any order, so this value may be the last one OK
    // was waiting for.
    OkCheck();
}

// Returns a pointer into Plant, so SetTerms can write the count through it and the others can read
// it. The phase flag picks the state or the output array, and the index is checked against that
// array's own count.
std::int32_t* NonlinearForm::currentTermCount()
{
    if (m_outputEquationsDone || m_equationIndex < 0)
        return nullptr;
    if (!m_stateEquationsDone)
        return m_equationIndex < numStates() ? &Plant.StateTermCounts[m_equationIndex] : nullptr;
    return m_equationIndex < numOutputs() ? &Plant.OutputTermCounts[m_equationIndex] : nullptr;
}

// Finds the term being entered, or null when the position lies outside the current equation. With
// a count of 3, term indices 0 to 2 are accepted and 3 gives null. The count is clamped to
// MaxTerms before it is used as a bound.
NonlinearTerm* NonlinearForm::currentTerm()
{
    const std::int32_t* count = currentTermCount();
    if (!count || m_termIndex < 0 || m_termIndex >= clampCount(*count, MaxTerms))
        return nullptr;
    return m_stateEquationsDone ? &Plant.OutputTerms[m_equationIndex][m_termIndex]
                                : &Plant.StateTerms[m_equationIndex][m_termIndex];
}

// Stores the number of terms of the current equation and opens its term 0. A count of 0 is
// refused, since such an equation would have no term whose entry could finish it.
void NonlinearForm::SetTerms()
{
    std::int32_t* count = currentTermCount();
    if (!count)
        return;
    const int terms = selectedCount(NumTermsComboBox);
    if (terms == 0) {
        m_prompts.showError(InvalidNumberEntry);
        return;
    }
    *count = terms;

    CurrentTermLabel->setText(QStringLiteral("Setting Term 0"));
    StatePowerLabel->setText(QStringLiteral("Power of State 0"));
    InputExistLabel->setText(QStringLiteral("Input 0 in term?"));
    // Both cursors still say done from the previous equation's last term; SetTerm tests these
    // flags, so they must be cleared before a new term is filled.
    m_powers.restart();
    m_inputs.restart();
    m_termIndex = 0;
    StatePowBtn->setEnabled(true);
    InputBtn->setEnabled(true);
    // The count stays fixed while its terms are entered; beginEquation enables the button again
    // for the next equation.
    SetTermsBtn->setEnabled(false);
}

// Stores the power of one state in the current term. Text that is not a number leaves both the
// record and the cursor unchanged.
void NonlinearForm::SetStatePow()
{
    NonlinearTerm* term = currentTerm();
    if (!term || !m_powers.open(numStates()))
        return;
    const auto power = textToFloat(StatePowerTxt->text());
    if (!power) {
        m_prompts.showError(InvalidNumberEntry);
        return;
    }
    term->StatePowers[m_powers.index] = *power;

    advanceStep(m_powers, numStates(), StatePowerLabel, StatePowBtn, QStringLiteral("Power of State "));
    // Powers and inputs can be finished in either order, so SetStatePow and SetInput both make
    // this test and the later one enables Set Term.
    if (m_powers.done && m_inputs.done)
        SetTermBtn->setEnabled(true);
}

// Answers the question for one input of the current term. Unlike a power, no text is refused here,
// so each press on an open position moves on.
void NonlinearForm::SetInput()
{
    NonlinearTerm* term = currentTerm();
    if (!term || !m_inputs.open(numInputs()))
        return;
    // Only a lone lower-case y puts the input in the term; any other text,
    // a Y, a yes or nothing, leaves it out.
    term->InputFlags[m_inputs.index] = InputExistTxt->text() == QLatin1String("y") ? 1.0f : 0.0f;

    advanceStep(m_inputs, numInputs(), InputExistLabel, InputBtn, InputPrefix, CompleteText, InputSuffix);
    if (m_powers.done && m_inputs.done)
        SetTermBtn->setEnabled(true);
}

// Finishes a term by storing its coefficient, then picks the next term, the next equation, the
// output phase or completion. It does nothing until every power and input of the term is in.
void NonlinearForm::SetTerm()
{
    NonlinearTerm* term = currentTerm();
    if (!term || !m_powers.done || !m_inputs.done)
        return;
    const auto coefficient = textToFloat(CoefficientTxt->text());
    if (!coefficient) {
        m_prompts.showError(InvalidNumberEntry);
        return;
    }
    term->Coefficient = *coefficient;

    ++m_termIndex;
    // The count is read before m_equationIndex moves, as currentTermCount() would otherwise look
    // at the next equation. It cannot be null here, because currentTerm() has just found a term in
    // this equation.
    if (m_termIndex >= *currentTermCount()) {
        ++m_equationIndex;
        // With 2 states and 1 output, finishing state equation 1 makes the index 2, so the output
        // phase begins and the index returns to 0. Finishing output equation 0 then makes it 1,
        // which reaches the output count and completes the equations.
        const bool phaseBegins = !m_stateEquationsDone && m_equationIndex >= numStates();
        if (phaseBegins) {
            m_stateEquationsDone = true;
            m_equationIndex = 0;
        }
        if (m_stateEquationsDone && m_equationIndex >= numOutputs()) {
            m_outputEquationsDone = true;
            TermFrame->setTitle(CompleteText);
        } else {
            // Reached for the next equation of the same phase and for the first output equation;
            // the flag tells the two apart.
            beginEquation(phaseBegins);
        }
    } else {
        // The same equation has more terms, so the next one starts again at state 0 and input 0.
        // Without the restarts its powers and inputs would already count as done.
        CurrentTermLabel->setText(QStringLiteral("Setting Term ") + intToText(m_termIndex));
        StatePowerLabel->setText(QStringLiteral("Power of State 0"));
        InputExistLabel->setText(inputQuestion(0));
        StatePowBtn->setEnabled(true);
        InputBtn->setEnabled(true);
        m_powers.restart();
        m_inputs.restart();
    }
    // Stays off until the next term's powers and inputs are both complete.
    SetTermBtn->setEnabled(false);
    OkCheck();
}

// Names the new equation in the frame title and enables only Set #Terms, since its number of terms
// must be known before a term can be filled.
void NonlinearForm::beginEquation(bool phaseBegins)
{
    const QString kind = m_stateEquationsDone ? QStringLiteral("Output Eq ") : QStringLiteral("State Eq ");
    TermFrame->setTitle(kind + intToText(m_equationIndex));
    SetTermsBtn->setEnabled(true);
    if (!phaseBegins)
        CurrentTermLabel->setText(QStringLiteral("Setting Term 0"));
    m_termIndex = 0;
}

// Requires both equation phases and all three lists. It only ever enables OK; switching it off is
// left to Activate.
void NonlinearForm::OkCheck()
{
    bool ready = m_stateEquationsDone && m_outputEquationsDone;
    for (const ListStep& step : m_lists)
        ready = ready && step.counter.done;
    if (ready)
        OkBtn->setEnabled(true);
}

void NonlinearForm::Ok()
{
    // Read before anything changes, so a refused OK leaves the engine alone.
    const auto frequency = textToInt(FreqTxt->text());
    if (!frequency) {
        m_prompts.showError(InvalidNumberEntry);
        return;
    }
    // The discrete flag and the frequency are read only at OK, so the user may change them at any
    // time before.
    Plant.IsDiscrete = DiscreteChk->isChecked() ? 1 : 0;
    Plant.Frequency = *frequency;
    finishOk(m_engine.CallSetPlantNonlinear(&Plant), Refusal::byEngine(QStringLiteral("Error Setting Plant")));
}

} // namespace zelk
