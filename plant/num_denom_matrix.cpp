#include "plant/num_denom_matrix.h"

#include "engine/fixed_name.h"
#include "engine/number_text.h"
#include "plant/multi_matrix.h"
#include "plant/multi_widgets.h"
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

using multi::makeLabel;
using multi::makeTextBox;

NumDenomMatrix::NumDenomMatrix(IEngine& engine, IPrompts& prompts, QWidget* owner)
    : QDialog(owner), m_engine(engine), m_prompts(prompts)
{
    setObjectName(QStringLiteral("NumDenomMatrix"));
    setWindowTitle(QStringLiteral("Form1"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    buildControls(); // Load: the four lists are filled here, nothing selected
    connectControls();
}

void NumDenomMatrix::buildControls()
{
    NumInputsComboBox = multi::makeNumberList(this, "NumInputsComboBox", 1, MaxMatrixCols);
    NumLbl = makeLabel(this, "NumLbl", QStringLiteral("# Inputs"), NumInputsComboBox);
    NumOutputsComboBox = multi::makeNumberList(this, "NumOutputsComboBox", 1, MaxMatrixRows);
    Labe = makeLabel(this, "Labe", QStringLiteral("# Outputs"), NumOutputsComboBox);
    SetInOutValsBtn = makeStepButton(this, "SetInOutValsBtn", QStringLiteral("Set Values"));
    DiscreteChk = multi::makeCheck(this, "DiscreteChk", QStringLiteral("Is Discrete"));
    FreqTxt = makeTextBox(this, "FreqTxt", QStringLiteral("10"));
    Label6 = makeLabel(this, "Label6", QStringLiteral("Frequency in Hz"), FreqTxt);
    Label3 = makeLabel(this, "Label3", multi::matrixCautionText());
    Label3->setWordWrap(true);
    Label3->setMinimumWidth(Label3->fontMetrics().averageCharWidth() * 48);
    OKBtn = makeStepButton(this, "OKBtn", QStringLiteral("OK"));
    CancelBtn = makeStepButton(this, "CancelBtn", QStringLiteral("Cancel"));

    TfEntryFrame = multi::makeFrame(this, "TfEntryFrame", QStringLiteral("TF(0,0)"));
    OrderNumComboBox = multi::makeNumberList(TfEntryFrame, "OrderNumComboBox", 0, MaxOrder);
    Label1 = makeLabel(TfEntryFrame, "Label1", QStringLiteral("Order Num"), OrderNumComboBox);
    OrderDenomComboBox = multi::makeNumberList(TfEntryFrame, "OrderDenomComboBox", 0, MaxOrder);
    Label2 = makeLabel(TfEntryFrame, "Label2", QStringLiteral("Order Denom"), OrderDenomComboBox);
    SetOrderBtn = makeStepButton(TfEntryFrame, "SetOrderBtn", QStringLiteral("Set Order"));
    InputNameTxt = makeTextBox(TfEntryFrame, "InputNameTxt");
    Label4 = makeLabel(TfEntryFrame, "Label4", QStringLiteral("Input Name"), InputNameTxt);
    OutputNameTxt = makeTextBox(TfEntryFrame, "OutputNameTxt");
    Label5 = makeLabel(TfEntryFrame, "Label5", QStringLiteral("Output Name"), OutputNameTxt);
    NumTxt = makeTextBox(TfEntryFrame, "NumTxt");
    NumInputLabel = makeLabel(TfEntryFrame, "NumInputLabel", QStringLiteral("Enter A0"), NumTxt);
    NumValBtn = makeStepButton(TfEntryFrame, "NumValBtn", QStringLiteral("Enter Value"));
    DenomTxt = makeTextBox(TfEntryFrame, "DenomTxt");
    DenomInputLabel = makeLabel(TfEntryFrame, "DenomInputLabel", QStringLiteral("Enter B0"), DenomTxt);
    DenomValBtn = makeStepButton(TfEntryFrame, "DenomValBtn", QStringLiteral("Enter Value"));
    EnterTFBtn = makeStepButton(TfEntryFrame, "EnterTFBtn", QStringLiteral("Enter TF"));
    NumLabel = makeLabel(TfEntryFrame, "NumLabel", QString());
    DenomLabel = makeLabel(TfEntryFrame, "DenomLabel", QString());
    Line1 = new FractionBar(BarStartTwips, BarDesignEndTwips, TfEntryFrame);
    Line1->setObjectName(QStringLiteral("Line1"));

    m_num = {NumInputLabel, NumTxt, NumValBtn, QStringLiteral("Enter A"),
             &TransferFunctionPlant::Num, &TransferFunctionPlant::NumOrder, {}};
    m_denom = {DenomInputLabel, DenomTxt, DenomValBtn, QStringLiteral("Enter B"),
               &TransferFunctionPlant::Denom, &TransferFunctionPlant::DenomOrder, {}};

    // Upper part: the matrix settings, the caution, OK and Cancel.
    auto* settings = new QGridLayout;
    settings->addWidget(NumLbl, 0, 0);
    settings->addWidget(NumInputsComboBox, 1, 0);
    settings->addWidget(Labe, 0, 1);
    settings->addWidget(NumOutputsComboBox, 1, 1);
    settings->addWidget(SetInOutValsBtn, 2, 0, 1, 2);
    settings->addWidget(DiscreteChk, 3, 0, 1, 2);
    settings->addWidget(Label6, 4, 0, 1, 2);
    settings->addWidget(FreqTxt, 5, 0, 1, 2);
    settings->setRowStretch(6, 1);

    auto* closing = new QVBoxLayout;
    closing->addWidget(OKBtn);
    closing->addWidget(CancelBtn);
    closing->addStretch(1);

    auto* upper = new QHBoxLayout;
    upper->addLayout(settings);
    upper->addWidget(Label3, 1);
    upper->addLayout(closing);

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

    // The patterns start where the bar does.
    const int indent = twipsToPixels(BarStartTwips, logicalDpiX());
    for (QLabel* label : {NumLabel, DenomLabel})
        label->setContentsMargins(indent, 0, 0, 0);
    auto* fraction = new QVBoxLayout;
    fraction->setSpacing(2);
    fraction->addWidget(NumLabel);
    fraction->addWidget(Line1);
    fraction->addWidget(DenomLabel);

    auto* entry = new QVBoxLayout(TfEntryFrame);
    entry->addLayout(cell);
    entry->addLayout(fraction);

    auto* all = new QVBoxLayout(this);
    all->addLayout(upper);
    all->addWidget(TfEntryFrame, 1);
}

void NumDenomMatrix::connectControls()
{
    connect(SetInOutValsBtn, &QPushButton::clicked, this, &NumDenomMatrix::SetInOutVals);
    connect(SetOrderBtn, &QPushButton::clicked, this, &NumDenomMatrix::SetOrder);
    connect(NumValBtn, &QPushButton::clicked, this, [this] { EnterValue(m_num); });
    connect(DenomValBtn, &QPushButton::clicked, this, [this] { EnterValue(m_denom); });
    connect(EnterTFBtn, &QPushButton::clicked, this, &NumDenomMatrix::EnterTf);
    connect(OKBtn, &QPushButton::clicked, this, &NumDenomMatrix::Ok);
    connect(CancelBtn, &QPushButton::clicked, this, &NumDenomMatrix::reject);

    bindEnterToStep(NumTxt, NumValBtn);
    bindEnterToStep(DenomTxt, DenomValBtn);
    bindEnterToStep(InputNameTxt, EnterTFBtn);
    bindEnterToStep(OutputNameTxt, EnterTFBtn);
}

void NumDenomMatrix::showEvent(QShowEvent* event)
{
    if (!event->spontaneous())
        Activate();
    QDialog::showEvent(event);
}

void NumDenomMatrix::reject()
{
    Success = false;
    QDialog::reject();
}

void NumDenomMatrix::Activate()
{
    TfEntryFrame->setTitle(QStringLiteral("TF(0,0)"));
    OKBtn->setEnabled(false);
    SetOrderBtn->setEnabled(false);
    EnterTFBtn->setEnabled(false);
    SetInOutValsBtn->setEnabled(true);
    ResetCoefficientEntry();
    m_cursor.restart();
}

void NumDenomMatrix::ResetCoefficientEntry()
{
    NumInputLabel->setText(QStringLiteral("Enter A0"));
    DenomInputLabel->setText(QStringLiteral("Enter B0"));
    for (QPushButton* button : {EnterTFBtn, NumValBtn, DenomValBtn, OKBtn})
        button->setEnabled(false);
    Success = false;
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
    const FractionText text = fractionPattern(cell->NumOrder, cell->DenomOrder, Plant.IsDiscrete != 0);
    NumLabel->setText(text.numerator);
    DenomLabel->setText(text.denominator);
    Line1->setEndTwips(fractionBarEndTwips(cell->DenomOrder));
}

void NumDenomMatrix::SetInOutVals()
{
    const auto frequency = textToInt(FreqTxt->text());
    const int inputs = multi::selectedCount(NumInputsComboBox);
    const int outputs = multi::selectedCount(NumOutputsComboBox);
    if (!frequency || inputs == 0 || outputs == 0) {
        m_prompts.showError(InvalidNumberEntry);
        return;
    }
    Plant.IsDiscrete = DiscreteChk->isChecked() ? 1 : 0;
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
    cell->IsDiscrete = DiscreteChk->isChecked() ? 1 : 0;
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
    if (step.cursor.advance(count)) {
        step.button->setEnabled(false);
        step.prompt->setText(QStringLiteral("Completed"));
    } else {
        step.prompt->setText(step.cursor.prompt(step.prefix));
    }
    if (m_num.cursor.done && m_denom.cursor.done)
        EnterTFBtn->setEnabled(true);
}

void NumDenomMatrix::EnterTf()
{
    TransferFunctionPlant* cell = currentCell();
    if (!cell || !m_num.cursor.done || !m_denom.cursor.done)
        return;
    const auto frequency = textToInt(FreqTxt->text());
    if (!frequency) {
        m_prompts.showError(InvalidNumberEntry);
        return;
    }
    writeFixedName(cell->InputName, InputNameTxt->text(), NameForm::Terminated);
    writeFixedName(cell->OutputName, OutputNameTxt->text(), NameForm::Terminated);
    cell->IsDiscrete = DiscreteChk->isChecked() ? 1 : 0;
    cell->Frequency = *frequency;

    if (m_cursor.advance(numOutputs(), numInputs())) {
        OKBtn->setEnabled(true);
        for (QPushButton* button : {EnterTFBtn, SetOrderBtn, SetInOutValsBtn})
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
    Success = m_engine.CallSetPlantTFMatrix(&Plant) != 0;
    if (!Success)
        m_prompts.showError(QStringLiteral("Error Setting Plant"));
    done(Success ? QDialog::Accepted : QDialog::Rejected);
}

} // namespace zelk
