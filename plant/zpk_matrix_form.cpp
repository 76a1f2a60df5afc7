#include "plant/zpk_matrix_form.h"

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
#include <QShowEvent>
#include <QVBoxLayout>

namespace zelk {
namespace {

const QString CellPrefix = QStringLiteral("ZPK(");

} // namespace

ZpkMatrixForm::ZpkMatrixForm(IEngine& engine, IPrompts& prompts, QWidget* owner)
    : PanelDialog(engine, prompts, owner, "ZpkMatrixForm", QStringLiteral("ZPK Matrix"),
                  {Border::Fixed, EscapeKey::Cancels, EnterKey::Unbound})
{
    buildControls(); // Load: the count lists are filled here, nothing selected
    connectControls();
}

void ZpkMatrixForm::buildControls()
{
    m_settings = MatrixSettings::build(
        this, {.freqLabel = "Label8", .caution = "Label3_1", .ok = "OkBtn", .freqPreset = QString()});

    ZPKFrame = makeFrame(this, "ZPKFrame", QStringLiteral("ZPK(0,0)"));
    RealPoleTxt = makeTextBox(ZPKFrame, "RealPoleTxt", QStringLiteral("0"));
    ComplexPoleTxt = makeTextBox(ZPKFrame, "ComplexPoleTxt", QStringLiteral("0"));
    Label3_0 = makeHeading(ZPKFrame, "Label3_0", QStringLiteral("Pole"), RealPoleTxt);
    Label1 = makeLabel(ZPKFrame, "Label1", QStringLiteral("Real"), RealPoleTxt);
    Label2 = makeLabel(ZPKFrame, "Label2", QStringLiteral("Complex"), ComplexPoleTxt);
    AddPoleBtn = makeButton(ZPKFrame, "AddPoleBtn", QStringLiteral("Add Pole"));
    RealZeroTxt = makeTextBox(ZPKFrame, "RealZeroTxt", QStringLiteral("0"));
    ComplexZeroTxt = makeTextBox(ZPKFrame, "ComplexZeroTxt", QStringLiteral("0"));
    Zro_1 = makeHeading(ZPKFrame, "Zro_1", QStringLiteral("Zero"), RealZeroTxt);
    Label4 = makeLabel(ZPKFrame, "Label4", QStringLiteral("Real"), RealZeroTxt);
    Label5 = makeLabel(ZPKFrame, "Label5", QStringLiteral("Complex"), ComplexZeroTxt);
    AddZeroBtn = makeButton(ZPKFrame, "AddZeroBtn", QStringLiteral("Add Zero"));
    GainTxt = makeTextBox(ZPKFrame, "GainTxt", QStringLiteral("1"));
    Label6 = makeLabel(ZPKFrame, "Label6", QStringLiteral("Gain"), GainTxt);
    InputTxt = makeTextBox(ZPKFrame, "InputTxt");
    Label7 = makeLabel(ZPKFrame, "Label7", QStringLiteral("Input Name"), InputTxt);
    OutputTxt = makeTextBox(ZPKFrame, "OutputTxt");
    l1 = makeLabel(ZPKFrame, "l1", QStringLiteral("Output Name"), OutputTxt);
    AddZPKBtn = makeButton(ZPKFrame, "AddZPKBtn", QStringLiteral("Add ZPK"));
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
    all->addLayout(m_settings.layout);
    all->addWidget(ZPKFrame);
    all->setSizeConstraint(QLayout::SetFixedSize);
}

void ZpkMatrixForm::connectControls()
{
    connect(m_settings.SetInOutValsBtn, &QPushButton::clicked, this, &ZpkMatrixForm::SetInOutVals);
    connect(AddPoleBtn, &QPushButton::clicked, this, [this] { AddRoot(m_poles); });
    connect(AddZeroBtn, &QPushButton::clicked, this, [this] { AddRoot(m_zeros); });
    connect(AddZPKBtn, &QPushButton::clicked, this, &ZpkMatrixForm::AddZpk);
    connect(m_settings.ok, &QPushButton::clicked, this, &ZpkMatrixForm::Ok);
    connect(m_settings.CancelBtn, &QPushButton::clicked, this, &ZpkMatrixForm::reject);

    for (QLineEdit* box : {RealPoleTxt, ComplexPoleTxt})
        bindEnterToStep(box, AddPoleBtn);
    for (QLineEdit* box : {RealZeroTxt, ComplexZeroTxt})
        bindEnterToStep(box, AddZeroBtn);
    for (QLineEdit* box : {GainTxt, InputTxt, OutputTxt})
        bindEnterToStep(box, AddZPKBtn);
}

void ZpkMatrixForm::Activate()
{
    m_cursor.restart();
    ZPKFrame->setTitle(m_cursor.prompt(CellPrefix));
    for (QPushButton* button : {m_settings.ok, AddPoleBtn, AddZeroBtn, AddZPKBtn})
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
    const int inputs = m_settings.inputs();
    const int outputs = m_settings.outputs();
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
        m_settings.ok->setEnabled(false);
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
    const auto frequency = textToInt(m_settings.FreqTxt->text());
    if (!gain || !frequency) {
        m_prompts.showError(InvalidNumberEntry);
        return;
    }
    cell->Gain = *gain;
    writeFixedName(cell->InputName, InputTxt->text(), NameForm::Terminated);
    cell->IsDiscrete = m_settings.discrete();
    cell->NumPoles = m_poles.list.count();
    cell->NumZeros = m_zeros.list.count();
    writeFixedName(cell->OutputName, OutputTxt->text(), NameForm::Terminated);
    cell->Frequency = *frequency;

    if (m_cursor.advance(numOutputs(), numInputs())) {
        m_settings.ok->setEnabled(true);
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
    const auto frequency = textToInt(m_settings.FreqTxt->text());
    if (!frequency) {
        m_prompts.showError(InvalidNumberEntry);
        return;
    }
    Plant.IsDiscrete = m_settings.discrete();
    Plant.Frequency = *frequency;
    m_prompts.showNotice(intToText(Plant.Frequency));
    finishOk(m_engine.CallSetPlantZPKMatrix(&Plant), QStringLiteral("Failed to Set Plant"));
}

} // namespace zelk
