/*
 * Walks through the cells of a matrix of zero-pole-gain models, with one shared ZpkEditor always
 * working on the cell the walk has reached. Set Values fixes the size and opens entry, Add ZPK
 * stores the cell and steps on, and OK sends the whole Plant to the engine. The enabled state of
 * the buttons enforces that order, and currentCell() guards it again by returning null when no
 * cell is open.
 */
#include "plant/zpk_matrix_form.h"

#include "ui/controls.h"
#include "engine/number_text.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace zelk {
namespace {


} // namespace

ZpkMatrixForm::ZpkMatrixForm(IEngine& engine, IPrompts& prompts, QWidget* owner)
    : PanelDialog(engine, prompts, owner, "ZpkMatrixForm", QStringLiteral("ZPK Matrix"), FixedPlantDialog)
{
    buildControls(); // Load: the count lists are filled here, nothing selected
    connectControls();
}

ZpkMatrixForm::~ZpkMatrixForm() = default;

void ZpkMatrixForm::buildControls()
{
    m_settings = MatrixSettings::build(
        this, {.freqLabel = "Label8", .caution = "Label3_1", .ok = "OkBtn", .freqPreset = QString()});

    ZPKFrame = makeFrame(this, "ZPKFrame", QStringLiteral("ZPK(0,0)"));
    m_cells.setFrame(ZPKFrame);
    // The editor calls currentCell() on each Add Pole or Add Zero, so roots land in the right cell
    // without the editor being told of a move.
    m_editor = std::make_unique<ZpkEditor>(ZPKFrame, m_prompts, QStringLiteral("1"), [this] { return currentCell(); });
    ZpkEditor& e = *m_editor;
    AddZPKBtn = makeButton(ZPKFrame, "AddZPKBtn", QStringLiteral("Add ZPK"));

    // Lower part: the entry of one cell.
    auto* cell = new QGridLayout(ZPKFrame);
    // The grid has seven columns: 0-1 for the pole, 2-3 for the zero, then gain, input name and
    // output name. Add ZPK spans the last three in the row of the other Add buttons, and the two
    // lists span all seven.
    cell->addWidget(e.Label3_0, 0, 0, 1, 2);
    cell->addWidget(e.Label1, 1, 0);
    cell->addWidget(e.Label2, 1, 1);
    cell->addWidget(e.RealPoleTxt, 2, 0);
    cell->addWidget(e.ComplexPoleTxt, 2, 1);
    cell->addWidget(e.AddPoleBtn, 3, 0, 1, 2);
    cell->addWidget(e.Zro_1, 0, 2, 1, 2);
    cell->addWidget(e.Label4, 1, 2);
    cell->addWidget(e.Label5, 1, 3);
    cell->addWidget(e.RealZeroTxt, 2, 2);
    cell->addWidget(e.ComplexZeroTxt, 2, 3);
    cell->addWidget(e.AddZeroBtn, 3, 2, 1, 2);
    cell->addWidget(e.Label6, 1, 4);
    cell->addWidget(e.GainTxt, 2, 4);
    cell->addWidget(e.Label7, 1, 5);
    cell->addWidget(e.InputTxt, 2, 5);
    cell->addWidget(e.l1, 1, 6);
    cell->addWidget(e.OutputTxt, 2, 6);
    cell->addWidget(AddZPKBtn, 3, 4, 1, 3);
    cell->addWidget(e.PolesLabel, 4, 0, 1, 7);
    cell->addWidget(e.ZerosLabel, 5, 0, 1, 7);
    // Seven boxes in a row: narrow ones keep the dialog within a small
    // screen (960 logical pixels across at 200 %).
    for (QLineEdit* box : {e.RealPoleTxt, e.ComplexPoleTxt, e.RealZeroTxt, e.ComplexZeroTxt, e.GainTxt, e.InputTxt,
                           e.OutputTxt})
        narrowTextBox(box, 11);

    auto* all = new QVBoxLayout(this);
    all->addLayout(m_settings.layout);
    all->addWidget(ZPKFrame);
    all->setSizeConstraint(QLayout::SetFixedSize);
}

void ZpkMatrixForm::connectControls()
{
    connect(m_settings.SetInOutValsBtn, &QPushButton::clicked, this, &ZpkMatrixForm::SetInOutVals);
    connect(AddZPKBtn, &QPushButton::clicked, this, &ZpkMatrixForm::AddZpk);
    connect(m_settings.ok, &QPushButton::clicked, this, &ZpkMatrixForm::Ok);
    connect(m_settings.CancelBtn, &QPushButton::clicked, this, &ZpkMatrixForm::reject);
    // The root boxes are absent here because the editor has already bound Enter in them to their
    // own Add buttons.
    for (QLineEdit* box : {m_editor->GainTxt, m_editor->InputTxt, m_editor->OutputTxt})
        bindEnterToStep(box, AddZPKBtn);
}

void ZpkMatrixForm::Activate()
{
    // Entry stays shut until Set Values is pressed. Plant keeps its earlier contents, including
    // its counts, so the disabled buttons are what holds the user back.
    m_cells.restart();
    for (QPushButton* button : {m_settings.ok, m_editor->AddPoleBtn, m_editor->AddZeroBtn, AddZPKBtn})
        button->setEnabled(false);
    m_editor->restartLists();
}

// Rows are outputs and columns are inputs, and the clamped counts keep the index inside Zpks.
// Callers must handle null, which means the walk has no open cell.
ZpkPlant* ZpkMatrixForm::currentCell()
{
    if (!m_cells.open(numOutputs(), numInputs()))
        return nullptr;
    return &Plant.Zpks[m_cells.row()][m_cells.column()];
}

void ZpkMatrixForm::SetInOutVals()
{
    const int inputs = m_settings.inputs();
    const int outputs = m_settings.outputs();
    // A zero count is refused before Plant is touched, so the previous size stays in force.
    if (inputs == 0 || outputs == 0) {
        m_prompts.showError(InvalidNumberEntry);
        return;
    }
    Plant.NumInputs = inputs;
    Plant.NumOutputs = outputs;

    // Counts that no longer hold the position, or a matrix already complete,
    // start the entry again at the first cell.
    if (m_cells.restartUnlessOpen(outputs, inputs)) {
        m_editor->restartLists();
        m_settings.ok->setEnabled(false);
    }
    AddZPKBtn->setEnabled(true);
    // This must follow any restart, because it looks at how full the lists are. If the position
    // was kept with twelve poles listed, Add Pole stays off.
    m_editor->openAdding();
}

void ZpkMatrixForm::AddZpk()
{
    ZpkPlant* cell = currentCell();
    if (!cell)
        return;
    // The frequency must already be a number at each Add ZPK, not just at OK, or the cell is
    // refused and the walk stays put. The cell takes the flag and frequency as they stand at this
    // press.
    if (!m_editor->store(*cell, textToInt(m_settings.FreqTxt->text()), m_settings.discrete(), NameForm::Terminated))
        return;

    // The walk is handed OK and the Add buttons to switch when the last cell is in. The entry is
    // cleared only when another cell follows.
    if (!m_cells.next(numOutputs(), numInputs(), m_settings.ok,
                      {AddZPKBtn, m_editor->AddPoleBtn, m_editor->AddZeroBtn}))
        PrepareNextCell();
}

// Add Pole and Add Zero keep their state: one disabled by a twelfth entry
// stays so until "Set Values".
void ZpkMatrixForm::PrepareNextCell()
{
    ZpkEditor& e = *m_editor;
    e.restartLists();
    e.InputTxt->clear();
    e.OutputTxt->clear();
    for (QLineEdit* box : {e.RealPoleTxt, e.ComplexPoleTxt, e.RealZeroTxt, e.ComplexZeroTxt})
        box->setText(QStringLiteral("0"));
    // The same preset as at construction, so a cell left untouched gets a gain of 1.
    e.GainTxt->setText(QStringLiteral("1"));
}

void ZpkMatrixForm::Ok()
{
    // Read before anything changes, so a refused OK leaves the engine alone.
    const auto frequency = textToInt(m_settings.FreqTxt->text());
    if (!frequency) {
        m_prompts.showError(InvalidNumberEntry);
        return;
    }
    // These are the matrix's own flag and frequency, apart from those store() put in each cell.
    Plant.IsDiscrete = m_settings.discrete();
    Plant.Frequency = *frequency;
    // The notice comes before the engine call, so it appears even if the engine then refuses the
    // plant.
    m_prompts.showNotice(intToText(Plant.Frequency));
    finishOk(m_engine.CallSetPlantZPKMatrix(&Plant), Refusal::byEngine(QStringLiteral("Failed to Set Plant")));
}

} // namespace zelk
