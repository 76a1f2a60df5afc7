#include "plant/num_denom_matrix.h"

#include "ui/controls.h"
#include "engine/fixed_name.h"
#include "engine/number_text.h"
#include "plant/poly_pattern.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace zelk {
namespace {

const QString CellPrefix = QStringLiteral("TF(");
constexpr int BarStartTwips = 360;
constexpr int BarDesignEndTwips = 720;

} // namespace

NumDenomMatrix::NumDenomMatrix(IEngine& engine, IPrompts& prompts, QWidget* owner)
    : PanelDialog(engine, prompts, owner, "NumDenomMatrix", QStringLiteral("Form1"),
                  {Border::Sizable, EscapeKey::Cancels, EnterKey::Unbound})
{
    buildControls(); // Load: the four lists are filled here, nothing selected
    connectControls();
}

void NumDenomMatrix::buildControls()
{
    m_settings = MatrixSettings::build(
        this, {.freqLabel = "Label6", .caution = "Label3", .ok = "OKBtn", .freqPreset = QStringLiteral("10")});

    TfEntryFrame = makeFrame(this, "TfEntryFrame", QStringLiteral("TF(0,0)"));
    OrderNumComboBox = makeNumberList(TfEntryFrame, "OrderNumComboBox", 0, MaxOrder);
    Label1 = makeLabel(TfEntryFrame, "Label1", QStringLiteral("Order Num"), OrderNumComboBox);
    OrderDenomComboBox = makeNumberList(TfEntryFrame, "OrderDenomComboBox", 0, MaxOrder);
    Label2 = makeLabel(TfEntryFrame, "Label2", QStringLiteral("Order Denom"), OrderDenomComboBox);
    SetOrderBtn = makeButton(TfEntryFrame, "SetOrderBtn", QStringLiteral("Set Order"));
    InputNameTxt = makeTextBox(TfEntryFrame, "InputNameTxt");
    Label4 = makeLabel(TfEntryFrame, "Label4", QStringLiteral("Input Name"), InputNameTxt);
    OutputNameTxt = makeTextBox(TfEntryFrame, "OutputNameTxt");
    Label5 = makeLabel(TfEntryFrame, "Label5", QStringLiteral("Output Name"), OutputNameTxt);
    NumTxt = makeTextBox(TfEntryFrame, "NumTxt");
    NumInputLabel = makeLabel(TfEntryFrame, "NumInputLabel", QStringLiteral("Enter A0"), NumTxt);
    NumValBtn = makeButton(TfEntryFrame, "NumValBtn", QStringLiteral("Enter Value"));
    DenomTxt = makeTextBox(TfEntryFrame, "DenomTxt");
    DenomInputLabel = makeLabel(TfEntryFrame, "DenomInputLabel", QStringLiteral("Enter B0"), DenomTxt);
    DenomValBtn = makeButton(TfEntryFrame, "DenomValBtn", QStringLiteral("Enter Value"));
    EnterTFBtn = makeButton(TfEntryFrame, "EnterTFBtn", QStringLiteral("Enter TF"));
    NumLabel = makeLabel(TfEntryFrame, "NumLabel", QString());
    DenomLabel = makeLabel(TfEntryFrame, "DenomLabel", QString());
    Line1 = new FractionBar(BarStartTwips, BarDesignEndTwips, TfEntryFrame);
    Line1->setObjectName(QStringLiteral("Line1"));

    m_num = {NumInputLabel, NumTxt, NumValBtn, QStringLiteral("Enter A"),
             &TransferFunctionPlant::Num, &TransferFunctionPlant::NumOrder, {}};
    m_denom = {DenomInputLabel, DenomTxt, DenomValBtn, QStringLiteral("Enter B"),
               &TransferFunctionPlant::Denom, &TransferFunctionPlant::DenomOrder, {}};

    // Lower part: the entry of one cell.
    auto* cell = new QGridLayout;
    cell->addWidget(Label1, 0, 0);
    cell->addWidget(OrderNumComboBox, 1, 0);
    cell->addWidget(Label2, 2, 0);
    cell->addWidget(OrderDenomComboBox, 3, 0);
    cell->addWidget(SetOrderBtn, 4, 0);
    cell->addWidget(Label4, 0, 1);
    cell->addWidget(InputNameTxt, 1, 1);
    cell->addWidget(Label5, 0, 2);
    cell->addWidget(OutputNameTxt, 1, 2);
    cell->addWidget(NumInputLabel, 2, 1);
    cell->addWidget(NumTxt, 3, 1);
    cell->addWidget(NumValBtn, 4, 1);
    cell->addWidget(DenomInputLabel, 2, 2);
    cell->addWidget(DenomTxt, 3, 2);
    cell->addWidget(DenomValBtn, 4, 2);
    cell->addWidget(EnterTFBtn, 4, 3);
    cell->setColumnStretch(1, 1);
    cell->setColumnStretch(2, 1);

    auto* entry = new QVBoxLayout(TfEntryFrame);
    entry->addLayout(cell);
    entry->addLayout(fractionLayout(NumLabel, Line1, DenomLabel));

    auto* all = new QVBoxLayout(this);
    all->addLayout(m_settings.layout);
    all->addWidget(TfEntryFrame, 1);
}

void NumDenomMatrix::connectControls()
{
    connect(m_settings.SetInOutValsBtn, &QPushButton::clicked, this, &NumDenomMatrix::SetInOutVals);
    connect(SetOrderBtn, &QPushButton::clicked, this, &NumDenomMatrix::SetOrder);
    connect(NumValBtn, &QPushButton::clicked, this, [this] { EnterValue(m_num); });
    connect(DenomValBtn, &QPushButton::clicked, this, [this] { EnterValue(m_denom); });
    connect(EnterTFBtn, &QPushButton::clicked, this, &NumDenomMatrix::EnterTf);
    connect(m_settings.ok, &QPushButton::clicked, this, &NumDenomMatrix::Ok);
    connect(m_settings.CancelBtn, &QPushButton::clicked, this, &NumDenomMatrix::reject);

    bindEnterToStep(NumTxt, NumValBtn);
    bindEnterToStep(DenomTxt, DenomValBtn);
    bindEnterToStep(InputNameTxt, EnterTFBtn);
    bindEnterToStep(OutputNameTxt, EnterTFBtn);
}

void NumDenomMatrix::Activate()
{
    TfEntryFrame->setTitle(QStringLiteral("TF(0,0)"));
    m_settings.ok->setEnabled(false);
    SetOrderBtn->setEnabled(false);
    EnterTFBtn->setEnabled(false);
    m_settings.SetInOutValsBtn->setEnabled(true);
    ResetCoefficientEntry();
    m_cursor.restart();
}

void NumDenomMatrix::ResetCoefficientEntry()
{
    NumInputLabel->setText(QStringLiteral("Enter A0"));
    DenomInputLabel->setText(QStringLiteral("Enter B0"));
    for (QPushButton* button : {EnterTFBtn, NumValBtn, DenomValBtn, m_settings.ok})
        button->setEnabled(false);
    forgetSuccess();
    m_num.cursor.restart();
    m_denom.cursor.restart();
}

TransferFunctionPlant* NumDenomMatrix::currentCell()
{
    if (!m_cursor.open(numOutputs(), numInputs()))
        return nullptr;
    return &Plant.Tfs[m_cursor.row][m_cursor.column];
}

void NumDenomMatrix::DrawPolynomials()
{
    const TransferFunctionPlant* cell = currentCell();
    if (!cell)
        return;
    showFraction(NumLabel, Line1, DenomLabel, cell->NumOrder, cell->DenomOrder, Plant.IsDiscrete != 0);
}

void NumDenomMatrix::SetInOutVals()
{
    const auto frequency = textToInt(m_settings.FreqTxt->text());
    const int inputs = m_settings.inputs();
    const int outputs = m_settings.outputs();
    if (!frequency || inputs == 0 || outputs == 0) {
        m_prompts.showError(InvalidNumberEntry);
        return;
    }
    Plant.IsDiscrete = m_settings.discrete();
    Plant.Frequency = *frequency;
    Plant.NumInputs = inputs;
    Plant.NumOutputs = outputs;

    // Counts that no longer hold the position start the entry again at the
    // first cell.
    if (!m_cursor.open(outputs, inputs)) {
        m_cursor.restart();
        ResetCoefficientEntry();
        TfEntryFrame->setTitle(m_cursor.prompt(CellPrefix));
    }
    SetOrderBtn->setEnabled(true);
}

void NumDenomMatrix::SetOrder()
{
    TransferFunctionPlant* cell = currentCell();
    if (!cell)
        return;
    const int numOrder = OrderNumComboBox->currentIndex();
    const int denomOrder = OrderDenomComboBox->currentIndex();
    if (numOrder < 0 || denomOrder < 0) {
        m_prompts.showError(InvalidNumberEntry);
        return;
    }
    ResetCoefficientEntry();
    cell->NumOrder = numOrder;
    cell->DenomOrder = denomOrder;
    cell->IsDiscrete = m_settings.discrete();
    if (denomOrder < numOrder) {
        m_prompts.showError(QStringLiteral("Denominator must be > or = numerator order"));
        return;
    }
    DrawPolynomials();
    NumValBtn->setEnabled(true);
    DenomValBtn->setEnabled(true);
}

void NumDenomMatrix::EnterValue(CoefficientStep& step)
{
    TransferFunctionPlant* cell = currentCell();
    if (!cell)
        return;
    const int count = clampCount(cell->*step.order, MaxOrder) + 1;
    if (!step.cursor.open(count))
        return;
    const auto value = textToFloat(step.box->text());
    if (!value) {
        m_prompts.showError(InvalidNumberEntry);
        return;
    }
    (cell->*step.coefficients)[step.cursor.index] = *value;
    advanceStep(step.cursor, count, step.prompt, step.button, step.prefix, QStringLiteral("Completed"));
    if (m_num.cursor.done && m_denom.cursor.done)
        EnterTFBtn->setEnabled(true);
}

void NumDenomMatrix::EnterTf()
{
    TransferFunctionPlant* cell = currentCell();
    if (!cell || !m_num.cursor.done || !m_denom.cursor.done)
        return;
    const auto frequency = textToInt(m_settings.FreqTxt->text());
    if (!frequency) {
        m_prompts.showError(InvalidNumberEntry);
        return;
    }
    writeFixedName(cell->InputName, InputNameTxt->text(), NameForm::Terminated);
    writeFixedName(cell->OutputName, OutputNameTxt->text(), NameForm::Terminated);
    cell->IsDiscrete = m_settings.discrete();
    cell->Frequency = *frequency;

    if (m_cursor.advance(numOutputs(), numInputs())) {
        m_settings.ok->setEnabled(true);
        for (QPushButton* button : {EnterTFBtn, SetOrderBtn, m_settings.SetInOutValsBtn})
            button->setEnabled(false);
        TfEntryFrame->setTitle(QStringLiteral("Complete"));
        return;
    }
    ResetCoefficientEntry();
    for (QLineEdit* box : {InputNameTxt, OutputNameTxt, NumTxt, DenomTxt})
        box->clear();
    OrderNumComboBox->setCurrentIndex(0);
    OrderDenomComboBox->setCurrentIndex(0);
    TfEntryFrame->setTitle(m_cursor.prompt(CellPrefix));
}

void NumDenomMatrix::Ok()
{
    finishOk(m_engine.CallSetPlantTFMatrix(&Plant), QStringLiteral("Error Setting Plant"));
}

} // namespace zelk
