/*
 * Collects a state-space plant step by step and passes the finished record to the engine. SetSize
 * comes first: it stores the three counts in m_plant and turns the step buttons on. Each press
 * then writes one matrix element or one name straight into m_plant and moves on that step's own
 * cursor, so the six steps can be filled in any order. Tables in buildControls describe the steps,
 * which lets one handler serve the four matrices and another the two name lists. OK opens once all
 * six cursors are done, and Ok adds the discrete flag and the frequency before calling the engine.
 */
#include "plant/state_space_form.h"

#include "ui/controls.h"
#include "engine/fixed_name.h"
#include "engine/number_text.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace zelk {

StateSpaceForm::StateSpaceForm(IEngine& engine, IPrompts& prompts, QWidget* owner)
    : PanelDialog(engine, prompts, owner, "StateSpaceForm", QStringLiteral("State Space Matrices"), FixedPlantDialog)
{
    buildControls(); // Load: the three lists are filled here, nothing selected
}

void StateSpaceForm::buildControls()
{
    // The lists start at 1, because a plant needs at least one state, input and output; SetSize
    // turns down a count of 0.
    NumStatesComboBox = makeNumberList(this, "NumStatesComboBox", 1, MaxStates);
    NumInputsComboBox = makeNumberList(this, "NumInputsComboBox", 1, MaxInputs);
    NumOutputsComboBox = makeNumberList(this, "NumOutputsComboBox", 1, MaxOutputs);
    SetPlantSizesBtn = makeButton(this, "SetPlantSizesBtn", QStringLiteral("Set Size"));

    auto* sizes = new QVBoxLayout;
    const std::array<std::pair<QComboBox*, QString>, 3> sizeLists{{
        {NumStatesComboBox, QStringLiteral("# States")},
        {NumInputsComboBox, QStringLiteral("# Inputs")},
        {NumOutputsComboBox, QStringLiteral("# Outputs")},
    }};
    for (std::size_t i = 0; i < sizeLists.size(); ++i) {
        // The labels get the object names Label2_0, Label2_1 and Label2_2, in the order of the
        // table above.
        const QByteArray name = "Label2_" + QByteArray::number(static_cast<int>(i));
        sizes->addWidget(makeLabel(this, name.constData(), sizeLists[i].second, sizeLists[i].first));
        sizes->addWidget(sizeLists[i].first);
    }
    sizes->addWidget(SetPlantSizesBtn);
    sizes->addStretch();

    struct MatrixControls {
        const char* label;
        const char* box;
        const char* button;
        const char* startPrompt;
        const char* buttonText;
        const char* prefix;
        // First element of a two-dimensional array in the record, which EnterMatrixValue addresses
        // as one flat run of floats.
        float* base;
        int stride;
        int maxRows;
        const std::int32_t* rows;
        const std::int32_t* columns;
    };
    // Each row ties a matrix to its array in m_plant. The stride must be the declared column count
    // of that array, not the size chosen by the user. Rows and columns are pointers to the counts,
    // because the sizes are not known yet and may change with each Set Size; the state matrix is
    // square, so both point to NumStates.
    const std::array<MatrixControls, 4> matrices{{
        {"StateLabel", "StateTxt", "StateBtn", "State Val (0,0)", "Enter State Val", "State Val (",
         &m_plant.StateMatrix[0][0], MaxStates, MaxStates, &m_plant.NumStates, &m_plant.NumStates},
        {"InputLabel", "InputTxt", "InputBtn", "Input Val (0,0)", "Enter Input Val", "Input Val (",
         &m_plant.InputMatrix[0][0], MaxInputs, MaxStates, &m_plant.NumStates, &m_plant.NumInputs},
        {"OutputLabel", "OutputTxt", "OutputBtn", "Output Val(0,0)", "Enter Output Val", "Output Val (",
         &m_plant.OutputMatrix[0][0], MaxStates, MaxOutputs, &m_plant.NumOutputs, &m_plant.NumStates},
        {"FeedThroughLabel", "FeedThroughTxt", "FeedThroughBtn", "FeedThrough Val (0,0)", "Enter FeedThru",
         "FeedThrough Val (", &m_plant.FeedThroughMatrix[0][0], MaxInputs, MaxOutputs, &m_plant.NumOutputs,
         &m_plant.NumInputs},
    }};
    for (std::size_t i = 0; i < matrices.size(); ++i) {
        const MatrixControls& c = matrices[i];
        MatrixStep& step = m_matrixSteps[i];
        step.box = makeTextBox(this, c.box);
        // The box is made before its label, since the label takes it as its buddy.
        step.prompt = makeLabel(this, c.label, QString::fromLatin1(c.startPrompt), step.box);
        step.button = makeButton(this, c.button, QString::fromLatin1(c.buttonText));
        step.prefix = QString::fromLatin1(c.prefix);
        step.base = c.base;
        step.stride = c.stride;
        step.maxRows = c.maxRows;
        step.rows = c.rows;
        step.columns = c.columns;
        // The handler keeps a reference to the step. That holds because m_matrixSteps is a member
        // array whose elements do not move; a reference to c would dangle once this function
        // returns.
        connect(step.button, &QPushButton::clicked, this, [this, &step] { EnterMatrixValue(step); });
        bindEnterToStep(step.box, step.button);
    }

    struct NameControls {
        const char* label;
        const char* box;
        const char* button;
        const char* startPrompt;
        const char* buttonText;
        const char* prefix;
        FixedName* names;
        int maxNames;
        const std::int32_t* count;
    };
    // As with the matrices, the count is a pointer, so a step follows whatever Set Size last
    // stored.
    const std::array<NameControls, 2> names{{
        {"InputNameLabel", "InputNameTxt", "InputNameBtn", "Input name 0", "Enter Input Name", "Input name ",
         m_plant.InputNames, MaxInputs, &m_plant.NumInputs},
        {"OutputNameLabel", "OutputNameTxt", "OutputNameBtn", "Output Name 0", "Enter Output Name",
         "Output name ", m_plant.OutputNames, MaxOutputs, &m_plant.NumOutputs},
    }};
    for (std::size_t i = 0; i < names.size(); ++i) {
        const NameControls& c = names[i];
        NameStep& step = m_nameSteps[i];
        step.box = makeTextBox(this, c.box);
        step.startText = QString::fromLatin1(c.startPrompt);
        step.prompt = makeLabel(this, c.label, step.startText, step.box);
        step.button = makeButton(this, c.button, QString::fromLatin1(c.buttonText));
        step.prefix = QString::fromLatin1(c.prefix);
        step.names = c.names;
        step.maxNames = c.maxNames;
        step.count = c.count;
        connect(step.button, &QPushButton::clicked, this, [this, &step] { EnterName(step); });
        bindEnterToStep(step.box, step.button);
    }

    DiscreteChk = makeCheck(this, "DiscreteChk", QStringLiteral("Is Discrete"));
    // Activate does not touch this box or the check box, so their contents survive a new Set Size.
    FreqTxt = makeTextBox(this, "FreqTxt", QStringLiteral("10"));
    auto* freqLabel = makeLabel(this, "Label1", QStringLiteral("Freq in Hz"), FreqTxt);
    OKBtn = makeButton(this, "OKBtn", QStringLiteral("OK"));
    CancelBtn = makeButton(this, "CancelBtn", QStringLiteral("Cancel"));

    auto* matrixGrid = new QGridLayout;
    for (std::size_t i = 0; i < m_matrixSteps.size(); ++i) {
        const MatrixStep& step = m_matrixSteps[i];
        // Index 0 to 3 maps to a two by two grid: state (0,0) and input (0,1) above output (1,0)
        // and feedthrough (1,1), the usual block form of the four matrices.
        matrixGrid->addLayout(stepColumn(step.prompt, step.box, step.button), static_cast<int>(i / 2),
                              static_cast<int>(i % 2));
    }
    auto* run = new QHBoxLayout;
    run->addWidget(DiscreteChk);
    run->addStretch();
    run->addWidget(freqLabel);
    run->addWidget(FreqTxt);
    auto* middle = new QVBoxLayout;
    middle->addLayout(matrixGrid);
    middle->addLayout(run);

    auto* nameColumn = new QVBoxLayout;
    for (const NameStep& step : m_nameSteps)
        nameColumn->addLayout(stepColumn(step.prompt, step.box, step.button));
    nameColumn->addStretch();

    auto* body = new QHBoxLayout;
    body->addLayout(sizes);
    body->addSpacing(12);
    body->addLayout(middle, 1);
    body->addSpacing(12);
    body->addLayout(nameColumn);

    auto* buttons = okCancelBox(OKBtn, CancelBtn);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(body);
    layout->addLayout(buttons);
    // The dialog follows its layout's size hint, so it adapts when a prompt gets longer and cannot
    // be resized by hand.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(SetPlantSizesBtn, &QPushButton::clicked, this, &StateSpaceForm::SetSize);
    connect(OKBtn, &QPushButton::clicked, this, &StateSpaceForm::Ok);
    connect(CancelBtn, &QPushButton::clicked, this, &StateSpaceForm::reject);
}

void StateSpaceForm::Activate()
{
    // Only the cursors, prompts and buttons go back to the start. Values already in m_plant and
    // the text in the boxes stay until they are overwritten.
    for (MatrixStep& step : m_matrixSteps) {
        step.cursor.restart();
        step.prompt->setText(step.cursor.prompt(step.prefix));
        step.button->setEnabled(false);
    }
    for (NameStep& step : m_nameSteps) {
        step.cursor.restart();
        // The first name prompt is kept apart from the prefix, as the two can differ: "Output Name
        // 0" at the start, "Output name " plus the index later.
        step.prompt->setText(step.startText);
        step.button->setEnabled(false);
    }
    OKBtn->setEnabled(false);
    forgetSuccess();
}

void StateSpaceForm::SetSize()
{
    // New sizes make the old cursor positions meaningless, so the entry restarts first. It also
    // turns off the step buttons and OK, which is the state that the error return below relies on.
    Activate();
    m_plant.NumStates = selectedCount(NumStatesComboBox);
    m_plant.NumInputs = selectedCount(NumInputsComboBox);
    m_plant.NumOutputs = selectedCount(NumOutputsComboBox);
    // The counts are already stored at this point, but with the step buttons off no entry can use
    // a zero count.
    if (m_plant.NumStates == 0 || m_plant.NumInputs == 0 || m_plant.NumOutputs == 0) {
        m_prompts.showError(InvalidNumberEntry);
        return;
    }
    for (MatrixStep& step : m_matrixSteps)
        step.button->setEnabled(true);
    for (NameStep& step : m_nameSteps)
        step.button->setEnabled(true);
}

void StateSpaceForm::EnterMatrixValue(MatrixStep& step)
{
    const auto value = textToFloat(step.box->text());
    // A text that is not a number leaves the cursor where it is, so the same element is asked for
    // again.
    if (!value) {
        m_prompts.showError(InvalidNumberEntry);
        return;
    }
    // The counts are clamped to the array's own dimensions on each press, which keeps the index
    // below inside the record.
    const int rows = clampCount(*step.rows, step.maxRows);
    const int columns = clampCount(*step.columns, step.stride);
    if (!step.cursor.open(rows, columns))
        return;
    // Rows lie stride elements apart whatever the chosen size: row 1, column 0 is base[stride],
    // not base[columns]. The store must come before advanceStep, as it uses the cursor's current
    // place.
    step.base[step.cursor.row * step.stride + step.cursor.column] = *value;
    advanceStep(step.cursor, rows, columns, step.prompt, step.button, step.prefix);
    EnableOkWhenComplete();
}

void StateSpaceForm::EnterName(NameStep& step)
{
    const int count = clampCount(*step.count, step.maxNames);
    if (!step.cursor.open(count))
        return;
    // The text is not checked here, so an empty box counts as an entered name and still moves the
    // step on.
    writeFixedName(step.names[step.cursor.index], step.box->text(), NameForm::Terminated);
    advanceStep(step.cursor, count, step.prompt, step.button, step.prefix);
    EnableOkWhenComplete();
}

void StateSpaceForm::EnableOkWhenComplete()
{
    bool complete = true;
    for (const MatrixStep& step : m_matrixSteps)
        complete = complete && step.cursor.done;
    for (const NameStep& step : m_nameSteps)
        complete = complete && step.cursor.done;
    // This only ever turns OK on; turning it off again is left to Activate.
    if (complete)
        OKBtn->setEnabled(true);
}

void StateSpaceForm::Ok()
{
    // The frequency is read before the record is touched, so a bad number leaves the dialog open
    // and m_plant unchanged. It has to be a number even when Is Discrete is not ticked.
    const auto frequency = textToInt(FreqTxt->text());
    if (!frequency) {
        m_prompts.showError(InvalidNumberEntry);
        return;
    }
    m_plant.IsDiscrete = DiscreteChk->isChecked() ? 1 : 0;
    m_plant.Frequency = *frequency;
    finishOk(m_engine.CallSetPlantStateSpace(&m_plant), Refusal::unreported());
}

} // namespace zelk
