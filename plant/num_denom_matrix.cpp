/*
 * Fills a matrix of transfer functions by moving one TfEditor from cell to cell. m_cells holds the
 * position, and currentCell() turns it into a pointer into Plant that the editor, SetOrder and
 * EnterTf all work through. SetInOutVals must run first to store the size, then SetOrder and
 * EnterTf alternate until the walk is done. ResetCoefficientEntry is the shared way back to an
 * empty cell entry and also closes OK.
 */
#include "plant/num_denom_matrix.h"

#include "ui/controls.h"
#include "engine/number_text.h"
#include "plant/poly_pattern.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace zelk {
namespace {

// A twip is 1/1440 inch, so the bar starts a quarter inch in and is designed to end at half an
// inch.
constexpr int BarStartTwips = 360;
constexpr int BarDesignEndTwips = 720;

} // namespace

NumDenomMatrix::NumDenomMatrix(IEngine& engine, IPrompts& prompts, QWidget* owner)
    : PanelDialog(engine, prompts, owner, "NumDenomMatrix", QStringLiteral("Form1"), ListedSizablePlantDialog)
{
    buildControls(); // Load: the four lists are filled here, nothing selected
    connectControls();
}

NumDenomMatrix::~NumDenomMatrix() = default;

void NumDenomMatrix::buildControls()
{
    m_settings = MatrixSettings::build(
        this, {.freqLabel = "Label6", .caution = "Label3", .ok = "OKBtn", .freqPreset = QStringLiteral("10")});

    TfEntryFrame = makeFrame(this, "TfEntryFrame", QStringLiteral("TF(0,0)"));
    // The walk writes the cell's caption to this frame, so it needs the frame before Activate
    // restarts it.
    m_cells.setFrame(TfEntryFrame);
    // The editor asks for the cell through the callback instead of keeping a pointer, so it
    // follows when the walk moves on. EnterTFBtn is created just below and is read only when the
    // second callback runs.
    m_editor = std::make_unique<TfEditor>(
        TfEntryFrame, m_prompts, TfEditor::BarTwips{BarStartTwips, BarDesignEndTwips},
        [this] { return currentCell(); }, [this] { EnterTFBtn->setEnabled(true); });
    TfEditor& e = *m_editor;
    EnterTFBtn = makeButton(TfEntryFrame, "EnterTFBtn", QStringLiteral("Enter TF"));

    // Lower part: the entry of one cell.
    auto* cell = new QGridLayout;
    // Column 0 holds the orders, column 1 the input name and numerator, column 2 the output name
    // and denominator, column 3 the button that stores the cell.
    cell->addWidget(e.Label1, 0, 0);
    cell->addWidget(e.OrderNumComboBox, 1, 0);
    cell->addWidget(e.Label2, 2, 0);
    cell->addWidget(e.OrderDenomComboBox, 3, 0);
    cell->addWidget(e.SetOrderBtn, 4, 0);
    cell->addWidget(e.Label4, 0, 1);
    cell->addWidget(e.InputNameTxt, 1, 1);
    cell->addWidget(e.Label5, 0, 2);
    cell->addWidget(e.OutputNameTxt, 1, 2);
    cell->addWidget(e.NumInputLabel, 2, 1);
    cell->addWidget(e.NumTxt, 3, 1);
    cell->addWidget(e.NumValBtn, 4, 1);
    cell->addWidget(e.DenomInputLabel, 2, 2);
    cell->addWidget(e.DenomTxt, 3, 2);
    cell->addWidget(e.DenomValBtn, 4, 2);
    cell->addWidget(EnterTFBtn, 4, 3);
    // Only the columns with text boxes take extra width.
    cell->setColumnStretch(1, 1);
    cell->setColumnStretch(2, 1);

    auto* entry = new QVBoxLayout(TfEntryFrame);
    entry->addLayout(cell);
    entry->addLayout(fractionLayout(e.NumLabel, e.Line1, e.DenomLabel));

    auto* all = new QVBoxLayout(this);
    all->addLayout(m_settings.layout);
    all->addWidget(TfEntryFrame, 1);
}

void NumDenomMatrix::connectControls()
{
    connect(m_settings.SetInOutValsBtn, &QPushButton::clicked, this, &NumDenomMatrix::SetInOutVals);
    connect(m_editor->SetOrderBtn, &QPushButton::clicked, this, &NumDenomMatrix::SetOrder);
    connect(EnterTFBtn, &QPushButton::clicked, this, &NumDenomMatrix::EnterTf);
    connect(m_settings.ok, &QPushButton::clicked, this, &NumDenomMatrix::Ok);
    connect(m_settings.CancelBtn, &QPushButton::clicked, this, &NumDenomMatrix::reject);

    // The names are stored by Enter TF and have no button of their own, so Enter in either box
    // presses that one.
    bindEnterToStep(m_editor->InputNameTxt, EnterTFBtn);
    bindEnterToStep(m_editor->OutputNameTxt, EnterTFBtn);
}

// Goes back to the first cell with only Set Values open for entry. Plant keeps its contents.
void NumDenomMatrix::Activate()
{
    m_cells.restart(); // "TF(0,0)"
    m_settings.ok->setEnabled(false);
    m_editor->SetOrderBtn->setEnabled(false);
    EnterTFBtn->setEnabled(false);
    m_settings.SetInOutValsBtn->setEnabled(true);
    ResetCoefficientEntry();
}

// Used whenever the coefficients of a cell start over. Closing Enter TF and OK keeps a
// half-entered cell from being stored or sent.
void NumDenomMatrix::ResetCoefficientEntry()
{
    m_editor->restartCoefficients();
    EnterTFBtn->setEnabled(false);
    m_settings.ok->setEnabled(false);
    forgetSuccess();
}

// Rows are outputs and columns are inputs. The result is null when the walk has no open cell
// within the stored size, so callers must test it.
TransferFunctionPlant* NumDenomMatrix::currentCell()
{
    if (!m_cells.open(numOutputs(), numInputs()))
        return nullptr;
    return &Plant.Tfs[m_cells.row()][m_cells.column()];
}

void NumDenomMatrix::DrawPolynomials()
{
    if (const TransferFunctionPlant* cell = currentCell())
        m_editor->drawFraction(*cell, Plant.IsDiscrete != 0);
}

// All three values are checked before any is stored, so a refused entry keeps the old size.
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
    if (m_cells.restartUnlessOpen(outputs, inputs))
        ResetCoefficientEntry();
    m_editor->SetOrderBtn->setEnabled(true);
}

// The orders are read before the reset, so a refused choice keeps the coefficients already entered
// for this cell.
void NumDenomMatrix::SetOrder()
{
    TransferFunctionPlant* cell = currentCell();
    if (!cell)
        return;
    const auto orders = m_editor->readOrders();
    if (!orders)
        return;
    ResetCoefficientEntry();
    if (!m_editor->setOrders(*cell, orders->first, orders->second, m_settings.discrete()))
        return;
    DrawPolynomials();
    m_editor->openCoefficients();
}

// Stores names, flag and frequency in the cell and moves on. Both checks come first, so a refused
// press leaves the cell and the position as they were.
void NumDenomMatrix::EnterTf()
{
    TransferFunctionPlant* cell = currentCell();
    if (!cell || !m_editor->complete())
        return;
    const auto frequency = textToInt(m_settings.FreqTxt->text());
    if (!frequency) {
        m_prompts.showError(InvalidNumberEntry);
        return;
    }
    m_editor->writeNames(*cell, NameForm::Terminated);
    // Each cell carries its own flag and frequency, taken from the settings at this press, beside
    // those SetInOutVals stores for the whole plant.
    cell->IsDiscrete = m_settings.discrete();
    cell->Frequency = *frequency;

    // After the last cell the method must stop here, because ResetCoefficientEntry below would
    // switch OK off again. A matrix of 2 by 2 gets there on the fourth press, after TF(1,1).
    if (m_cells.next(numOutputs(), numInputs(), m_settings.ok,
                     {EnterTFBtn, m_editor->SetOrderBtn, m_settings.SetInOutValsBtn}))
        return;
    ResetCoefficientEntry();
    TfEditor& e = *m_editor;
    // The next cell starts with empty boxes and the first entry of both order lists, so nothing
    // carries over from the cell just stored.
    for (QLineEdit* box : {e.InputNameTxt, e.OutputNameTxt, e.NumTxt, e.DenomTxt})
        box->clear();
    e.OrderNumComboBox->setCurrentIndex(0);
    e.OrderDenomComboBox->setCurrentIndex(0);
}

// Reads no control: SetInOutVals and EnterTf have already put everything into Plant.
void NumDenomMatrix::Ok()
{
    finishOk(m_engine.CallSetPlantTFMatrix(&Plant), Refusal::byEngine(QStringLiteral("Error Setting Plant")));
}

} // namespace zelk
