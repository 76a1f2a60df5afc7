/*
 * Runs the dialog for a single transfer function held in m_plant. A TfEditor supplies the order,
 * name and coefficient controls and reaches the record through a callback, while the form adds the
 * frequency, the discrete flag and the closing buttons. SetOrder has to come first, as it prepares
 * the record and opens the coefficients; the editor's other callback enables OK. Ok then adds
 * names and frequency and calls the engine.
 */
#include "plant/num_denom_form.h"

#include "plant/poly_pattern.h"
#include "ui/controls.h"
#include "engine/number_text.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace zelk {

NumDenomForm::NumDenomForm(IEngine& engine, IPrompts& prompts, QWidget* owner)
    : PanelDialog(engine, prompts, owner, "NumDenomForm", QStringLiteral("Transfer Function"), FixedPlantDialog)
{
    buildControls(); // Load: the two lists are filled here, nothing selected
}

NumDenomForm::~NumDenomForm() = default;

void NumDenomForm::buildControls()
{
    // The callbacks capture the form, not the present values: OkBtn is still null here and is
    // created further down, so it is read only when the callback runs.
    m_editor = std::make_unique<TfEditor>(
        this, m_prompts, TfEditor::BarTwips{BarStartTwips, 840}, [this] { return &m_plant; },
        [this] { OkBtn->setEnabled(true); });
    TfEditor& e = *m_editor;

    auto* orders = new QVBoxLayout;
    orders->addLayout(captioned(e.Label1, e.OrderNumComboBox));
    orders->addLayout(captioned(e.Label2, e.OrderDenomComboBox));
    orders->addWidget(e.SetOrderBtn);
    orders->addStretch();

    FreqTxt = makeTextBox(this, "FreqTxt");
    Label6 = makeLabel(this, "Label6", QStringLiteral("Frequency in Hz"), FreqTxt);
    // The frequency is typed after the names, before the coefficients.
    setTabOrder(e.OutputNameTxt, FreqTxt);
    // Qt puts the second widget right after the first, so the two calls chain output name,
    // frequency and numerator box.
    setTabOrder(FreqTxt, e.NumTxt);
    auto* top = new QHBoxLayout;
    top->addLayout(captioned(e.Label4, e.InputNameTxt));
    top->addLayout(captioned(e.Label5, e.OutputNameTxt));
    top->addLayout(captioned(Label6, FreqTxt));

    auto* entry = new QHBoxLayout;
    entry->addLayout(stepColumn(e.NumInputLabel, e.NumTxt, e.NumValBtn));
    entry->addLayout(stepColumn(e.DenomInputLabel, e.DenomTxt, e.DenomValBtn));

    DiscreteChk = makeCheck(this, "DiscreteChk", QStringLiteral("Is Discrete"));
    QVBoxLayout* fraction = fractionLayout(e.NumLabel, e.Line1, e.DenomLabel);

    OkBtn = makeButton(this, "OkBtn", QStringLiteral("OK"));
    CancelBtn = makeButton(this, "CancelBtn", QStringLiteral("Cancel"));
    auto* buttons = okCancelBox(OkBtn, CancelBtn, Qt::Vertical);

    auto* middle = new QVBoxLayout;
    middle->addLayout(top);
    middle->addLayout(entry);
    middle->addWidget(DiscreteChk);

    auto* upper = new QHBoxLayout;
    upper->addLayout(orders);
    upper->addSpacing(12);
    upper->addLayout(middle, 1);
    upper->addSpacing(12);
    upper->addLayout(buttons);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(upper);
    layout->addSpacing(8);
    layout->addLayout(fraction);
    // Holds the dialog at the size its layout asks for, so the user cannot resize it and it
    // follows changes in the fraction's text.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(e.SetOrderBtn, &QPushButton::clicked, this, &NumDenomForm::SetOrder);
    connect(DiscreteChk, &QCheckBox::clicked, this, &NumDenomForm::DiscreteClicked);
    connect(OkBtn, &QPushButton::clicked, this, &NumDenomForm::Ok);
    connect(CancelBtn, &QPushButton::clicked, this, &NumDenomForm::reject);
}

// Drops the coefficient progress and closes OK, but leaves m_plant and the typed texts alone.
// SetOrder calls it too, to begin a new entry.
void NumDenomForm::Activate()
{
    m_editor->restartCoefficients();
    OkBtn->setEnabled(false);
    forgetSuccess();
}

// The reset comes before the orders are read, so even a refused choice ends the entry in progress
// and OK stays off until orders are set again.
void NumDenomForm::SetOrder()
{
    Activate();
    const auto orders = m_editor->readOrders();
    if (!orders)
        return;
    if (!m_editor->setOrders(m_plant, orders->first, orders->second, DiscreteChk->isChecked() ? 1 : 0))
        return;
    // The fraction is drawn with the new orders before the first coefficient is asked for.
    DrawPolynomials();
    m_editor->openCoefficients();
}

// The flag goes into the record at once, because DrawPolynomials reads it from there and not from
// the check box.
void NumDenomForm::DiscreteClicked()
{
    m_plant.IsDiscrete = DiscreteChk->isChecked() ? 1 : 0;
    DrawPolynomials();
}

void NumDenomForm::DrawPolynomials() { m_editor->drawFraction(m_plant, m_plant.IsDiscrete != 0); }

// The frequency is checked before anything is written, so a refused OK leaves m_plant unchanged.
// The discrete flag is not read here, since DiscreteClicked has already stored it.
void NumDenomForm::Ok()
{
    const auto frequency = textToInt(FreqTxt->text());
    if (!frequency) {
        m_prompts.showError(InvalidNumberEntry);
        return;
    }
    // Names are written in Bare form here, whereas the matrix dialog uses Terminated.
    m_editor->writeNames(m_plant, NameForm::Bare);
    m_plant.Frequency = *frequency;
    finishOk(m_engine.CallSetPlantTF(&m_plant), Refusal::byEngine(QStringLiteral("Failed To Set Plant")));
}

} // namespace zelk
