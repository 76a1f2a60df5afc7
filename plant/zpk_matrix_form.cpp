#include "plant/zpk_matrix_form.h"

#include "engine/fixed_name.h"
#include "engine/number_text.h"
#include "plant/multi_matrix.h"
#include "plant/multi_widgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFont>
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

const QString CellPrefix = QStringLiteral("ZPK(");

QLabel* heading(QWidget* parent, const char* name, const QString& text, QWidget* buddy)
{
    QLabel* label = multi::makeLabel(parent, name, text, buddy);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    return label;
}

} // namespace

using multi::makeLabel;
using multi::makeTextBox;

ZpkMatrixForm::ZpkMatrixForm(IEngine& engine, IPrompts& prompts, QWidget* owner)
    : QDialog(owner), m_engine(engine), m_prompts(prompts)
{
    setObjectName(QStringLiteral("ZpkMatrixForm"));
    setWindowTitle(QStringLiteral("ZPK Matrix"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    buildControls(); // Load: the count lists are filled here, nothing selected
    connectControls();
}

void ZpkMatrixForm::buildControls()
{
    NumInputsComboBox = multi::makeNumberList(this, "NumInputsComboBox", 1, MaxMatrixCols);
    NumLbl = makeLabel(this, "NumLbl", QStringLiteral("# Inputs"), NumInputsComboBox);
    NumOutputsComboBox = multi::makeNumberList(this, "NumOutputsComboBox", 1, MaxMatrixRows);
    Labe = makeLabel(this, "Labe", QStringLiteral("# Outputs"), NumOutputsComboBox);
    SetInOutValsBtn = makeStepButton(this, "SetInOutValsBtn", QStringLiteral("Set Values"));
    DiscreteChk = multi::makeCheck(this, "DiscreteChk", QStringLiteral("Is Discrete"));
    FreqTxt = makeTextBox(this, "FreqTxt");
    Label8 = makeLabel(this, "Label8", QStringLiteral("Frequency in Hz"), FreqTxt);
    Label3_1 = makeLabel(this, "Label3_1", multi::matrixCautionText());
    Label3_1->setWordWrap(true);
    OkBtn = makeStepButton(this, "OkBtn", QStringLiteral("OK"));
    CancelBtn = makeStepButton(this, "CancelBtn", QStringLiteral("Cancel"));

    ZPKFrame = multi::makeFrame(this, "ZPKFrame", QStringLiteral("ZPK(0,0)"));
    RealPoleTxt = makeTextBox(ZPKFrame, "RealPoleTxt", QStringLiteral("0"));
    ComplexPoleTxt = makeTextBox(ZPKFrame, "ComplexPoleTxt", QStringLiteral("0"));
    Label3_0 = heading(ZPKFrame, "Label3_0", QStringLiteral("Pole"), RealPoleTxt);
    Label1 = makeLabel(ZPKFrame, "Label1", QStringLiteral("Real"), RealPoleTxt);
    Label2 = makeLabel(ZPKFrame, "Label2", QStringLiteral("Complex"), ComplexPoleTxt);
    AddPoleBtn = makeStepButton(ZPKFrame, "AddPoleBtn", QStringLiteral("Add Pole"));
    RealZeroTxt = makeTextBox(ZPKFrame, "RealZeroTxt", QStringLiteral("0"));
    ComplexZeroTxt = makeTextBox(ZPKFrame, "ComplexZeroTxt", QStringLiteral("0"));
    Zro_1 = heading(ZPKFrame, "Zro_1", QStringLiteral("Zero"), RealZeroTxt);
    Label4 = makeLabel(ZPKFrame, "Label4", QStringLiteral("Real"), RealZeroTxt);
    Label5 = makeLabel(ZPKFrame, "Label5", QStringLiteral("Complex"), ComplexZeroTxt);
    AddZeroBtn = makeStepButton(ZPKFrame, "AddZeroBtn", QStringLiteral("Add Zero"));
    GainTxt = makeTextBox(ZPKFrame, "GainTxt", QStringLiteral("1"));
    Label6 = makeLabel(ZPKFrame, "Label6", QStringLiteral("Gain"), GainTxt);
    InputTxt = makeTextBox(ZPKFrame, "InputTxt");
    Label7 = makeLabel(ZPKFrame, "Label7", QStringLiteral("Input Name"), InputTxt);
    OutputTxt = makeTextBox(ZPKFrame, "OutputTxt");
    l1 = makeLabel(ZPKFrame, "l1", QStringLiteral("Output Name"), OutputTxt);
    AddZPKBtn = makeStepButton(ZPKFrame, "AddZPKBtn", QStringLiteral("Add ZPK"));
    PolesLabel = makeLabel(ZPKFrame, "PolesLabel", PolesListHeading);
    ZerosLabel = makeLabel(ZPKFrame, "ZerosLabel", ZerosListHeading);
    PolesLabel->setWordWrap(true);
    ZerosLabel->setWordWrap(true);

    m_poles.realBox = RealPoleTxt;
    m_poles.complexBox = ComplexPoleTxt;
    m_poles.button = AddPoleBtn;
    m_poles.label = PolesLabel;
    m_zeros.realBox = RealZeroTxt;
    m_zeros.complexBox = ComplexZeroTxt;
    m_zeros.button = AddZeroBtn;
    m_zeros.label = ZerosLabel;

    // Upper part: the matrix settings, the caution, OK and Cancel.
    auto* settings = new QGridLayout;
    settings->addWidget(NumLbl, 0, 0);
    settings->addWidget(NumInputsComboBox, 1, 0);
    settings->addWidget(Labe, 0, 1);
    settings->addWidget(NumOutputsComboBox, 1, 1);
    settings->addWidget(SetInOutValsBtn, 2, 0, 1, 2);
    settings->addWidget(DiscreteChk, 3, 0, 1, 2);
    settings->addWidget(Label8, 4, 0, 1, 2);
    settings->addWidget(FreqTxt, 5, 0, 1, 2);
    settings->setRowStretch(6, 1);

    auto* closing = new QVBoxLayout;
    closing->addWidget(OkBtn);
    closing->addWidget(CancelBtn);
    closing->addStretch(1);

    Label3_1->setMinimumWidth(Label3_1->fontMetrics().averageCharWidth() * 48);
    auto* upper = new QHBoxLayout;
    upper->addLayout(settings);
    upper->addWidget(Label3_1, 1);
    upper->addLayout(closing);

    // Lower part: the entry of one cell.
    auto* cell = new QGridLayout(ZPKFrame);
    cell->addWidget(Label3_0, 0, 0, 1, 2);
    cell->addWidget(Label1, 1, 0);
    cell->addWidget(Label2, 1, 1);
    cell->addWidget(RealPoleTxt, 2, 0);
    cell->addWidget(ComplexPoleTxt, 2, 1);
    cell->addWidget(AddPoleBtn, 3, 0, 1, 2);
    cell->addWidget(Zro_1, 0, 2, 1, 2);
    cell->addWidget(Label4, 1, 2);
    cell->addWidget(Label5, 1, 3);
    cell->addWidget(RealZeroTxt, 2, 2);
    cell->addWidget(ComplexZeroTxt, 2, 3);
    cell->addWidget(AddZeroBtn, 3, 2, 1, 2);
    cell->addWidget(Label6, 1, 4);
    cell->addWidget(GainTxt, 2, 4);
    cell->addWidget(Label7, 1, 5);
    cell->addWidget(InputTxt, 2, 5);
    cell->addWidget(l1, 1, 6);
    cell->addWidget(OutputTxt, 2, 6);
    cell->addWidget(AddZPKBtn, 3, 4, 1, 3);
    cell->addWidget(PolesLabel, 4, 0, 1, 7);
    cell->addWidget(ZerosLabel, 5, 0, 1, 7);

    auto* all = new QVBoxLayout(this);
    all->addLayout(upper);
    all->addWidget(ZPKFrame);
    all->setSizeConstraint(QLayout::SetFixedSize);
}

void ZpkMatrixForm::connectControls()
{
    connect(SetInOutValsBtn, &QPushButton::clicked, this, &ZpkMatrixForm::SetInOutVals);
    connect(AddPoleBtn, &QPushButton::clicked, this, [this] { AddRoot(m_poles); });
    connect(AddZeroBtn, &QPushButton::clicked, this, [this] { AddRoot(m_zeros); });
    connect(AddZPKBtn, &QPushButton::clicked, this, &ZpkMatrixForm::AddZpk);
    connect(OkBtn, &QPushButton::clicked, this, &ZpkMatrixForm::Ok);
    connect(CancelBtn, &QPushButton::clicked, this, &ZpkMatrixForm::reject);

    for (QLineEdit* box : {RealPoleTxt, ComplexPoleTxt})
        bindEnterToStep(box, AddPoleBtn);
    for (QLineEdit* box : {RealZeroTxt, ComplexZeroTxt})
        bindEnterToStep(box, AddZeroBtn);
    for (QLineEdit* box : {GainTxt, InputTxt, OutputTxt})
        bindEnterToStep(box, AddZPKBtn);
}

void ZpkMatrixForm::showEvent(QShowEvent* event)
{
    if (!event->spontaneous())
        Activate();
    QDialog::showEvent(event);
}

void ZpkMatrixForm::reject()
{
    Success = false;
    QDialog::reject();
}

void ZpkMatrixForm::Activate()
{
    m_cursor.restart();
    ZPKFrame->setTitle(m_cursor.prompt(CellPrefix));
    for (QPushButton* button : {OkBtn, AddPoleBtn, AddZeroBtn, AddZPKBtn})
        button->setEnabled(false);
    ResetPoleZeroEntry();
}

void ZpkMatrixForm::ResetPoleZeroEntry()
{
    for (RootStep* step : {&m_poles, &m_zeros}) {
        step->list.restart();
        step->label->setText(step->list.text());
    }
}

ZpkPlant* ZpkMatrixForm::currentCell()
{
    if (!m_cursor.open(numOutputs(), numInputs()))
        return nullptr;
    return &Plant.Zpks[m_cursor.row][m_cursor.column];
}

void ZpkMatrixForm::SetInOutVals()
{
    const int inputs = multi::selectedCount(NumInputsComboBox);
    const int outputs = multi::selectedCount(NumOutputsComboBox);
    if (inputs == 0 || outputs == 0) {
        m_prompts.showError(InvalidNumberEntry);
        return;
    }
    Plant.NumInputs = inputs;
    Plant.NumOutputs = outputs;

    // Counts that no longer hold the position, or a matrix already complete,
    // start the entry again at the first cell.
    if (!m_cursor.open(outputs, inputs)) {
        m_cursor.restart();
        ResetPoleZeroEntry();
        OkBtn->setEnabled(false);
        ZPKFrame->setTitle(m_cursor.prompt(CellPrefix));
    }
    AddZPKBtn->setEnabled(true);
    // A cell that already holds twelve poles or zeros takes no more.
    AddPoleBtn->setEnabled(!m_poles.list.full());
    AddZeroBtn->setEnabled(!m_zeros.list.full());
}

void ZpkMatrixForm::AddRoot(RootStep& step)
{
    ZpkPlant* cell = currentCell();
    if (!cell || step.list.full())
        return;
    const auto root = readRoot(step.realBox->text(), step.complexBox->text());
    if (!root) {
        m_prompts.showError(InvalidNumberEntry);
        return;
    }
    step.list.add(cell->*step.roots, *root);
    step.label->setText(step.list.text());
    if (step.list.full())
        step.button->setEnabled(false);
}

void ZpkMatrixForm::AddZpk()
{
    ZpkPlant* cell = currentCell();
    if (!cell)
        return;
    const auto gain = textToFloat(GainTxt->text());
    const auto frequency = textToInt(FreqTxt->text());
    if (!gain || !frequency) {
        m_prompts.showError(InvalidNumberEntry);
        return;
    }
    cell->Gain = *gain;
    writeFixedName(cell->InputName, InputTxt->text(), NameForm::Terminated);
    cell->IsDiscrete = DiscreteChk->isChecked() ? 1 : 0;
    cell->NumPoles = m_poles.list.count();
    cell->NumZeros = m_zeros.list.count();
    writeFixedName(cell->OutputName, OutputTxt->text(), NameForm::Terminated);
    cell->Frequency = *frequency;

    if (m_cursor.advance(numOutputs(), numInputs())) {
        OkBtn->setEnabled(true);
        for (QPushButton* button : {AddZPKBtn, AddPoleBtn, AddZeroBtn})
            button->setEnabled(false);
        ZPKFrame->setTitle(QStringLiteral("Complete"));
    } else {
        PrepareNextCell();
    }
}

// Add Pole and Add Zero keep their state: one disabled by a twelfth entry
// stays so until "Set Values".
void ZpkMatrixForm::PrepareNextCell()
{
    ResetPoleZeroEntry();
    InputTxt->clear();
    OutputTxt->clear();
    for (QLineEdit* box : {RealPoleTxt, ComplexPoleTxt, RealZeroTxt, ComplexZeroTxt})
        box->setText(QStringLiteral("0"));
    GainTxt->setText(QStringLiteral("1"));
    ZPKFrame->setTitle(m_cursor.prompt(CellPrefix));
}

void ZpkMatrixForm::Ok()
{
    // Read before anything changes, so a refused OK leaves the engine alone.
    const auto frequency = textToInt(FreqTxt->text());
    if (!frequency) {
        m_prompts.showError(InvalidNumberEntry);
        return;
    }
    Plant.IsDiscrete = DiscreteChk->isChecked() ? 1 : 0;
    Plant.Frequency = *frequency;
    m_prompts.showNotice(intToText(Plant.Frequency));
    Success = m_engine.CallSetPlantZPKMatrix(&Plant) != 0;
    if (!Success)
        m_prompts.showError(QStringLiteral("Failed to Set Plant"));
    done(Success ? QDialog::Accepted : QDialog::Rejected);
}

} // namespace zelk
