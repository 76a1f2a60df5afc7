#include "plant/num_denom_form.h"

#include "ui/controls.h"
#include "engine/fixed_name.h"
#include "engine/number_text.h"
#include "plant/poly_pattern.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace zelk {

NumDenomForm::NumDenomForm(IEngine& engine, IPrompts& prompts, QWidget* owner)
    : PanelDialog(engine, prompts, owner, "NumDenomForm", QStringLiteral("Transfer Function"),
                  {Border::Fixed, EscapeKey::Cancels, EnterKey::Unbound})
{
    buildControls(); // Load: the two lists are filled here, nothing selected
}

void NumDenomForm::buildControls()
{
    OrderNumComboBox = makeNumberList(this, "OrderNumComboBox", 0, MaxOrder);
    OrderDenomComboBox = makeNumberList(this, "OrderDenomComboBox", 0, MaxOrder);
    SetOrderBtn = makeButton(this, "SetOrderBtn", QStringLiteral("Set Order"));
    auto* orders = new QVBoxLayout;
    orders->addLayout(captioned(makeLabel(this, "Label1", QStringLiteral("Order Num"), OrderNumComboBox),
                                OrderNumComboBox));
    orders->addLayout(captioned(makeLabel(this, "Label2", QStringLiteral("Order Denom"), OrderDenomComboBox),
                                OrderDenomComboBox));
    orders->addWidget(SetOrderBtn);
    orders->addStretch();

    InputNameTxt = makeTextBox(this, "InputNameTxt");
    OutputNameTxt = makeTextBox(this, "OutputNameTxt");
    FreqTxt = makeTextBox(this, "FreqTxt");
    auto* top = new QHBoxLayout;
    top->addLayout(captioned(makeLabel(this, "Label4", QStringLiteral("Input Name"), InputNameTxt), InputNameTxt));
    top->addLayout(captioned(makeLabel(this, "Label5", QStringLiteral("Output Name"), OutputNameTxt), OutputNameTxt));
    top->addLayout(captioned(makeLabel(this, "Label6", QStringLiteral("Frequency in Hz"), FreqTxt), FreqTxt));

    struct StepControls {
        CoefficientStep* step;
        const char* label;
        const char* box;
        const char* button;
        const char* prefix;
        float* coefficients;
        const std::int32_t* order;
    };
    const StepControls steps[] = {
        {&m_num, "NumInputLabel", "NumTxt", "NumValBtn", "Enter A", m_plant.Num, &m_plant.NumOrder},
        {&m_denom, "DenomInputLabel", "DenomTxt", "DenomValBtn", "Enter B", m_plant.Denom, &m_plant.DenomOrder},
    };
    auto* entry = new QHBoxLayout;
    for (const StepControls& c : steps) {
        CoefficientStep& step = *c.step;
        step.prefix = QString::fromLatin1(c.prefix);
        step.box = makeTextBox(this, c.box);
        step.prompt = makeLabel(this, c.label, step.cursor.prompt(step.prefix), step.box);
        step.button = makeButton(this, c.button, QStringLiteral("Enter Value"));
        step.coefficients = c.coefficients;
        step.order = c.order;
        connect(step.button, &QPushButton::clicked, this, [this, &step] { EnterCoefficient(step); });
        bindEnterToStep(step.box, step.button);
        entry->addLayout(stepColumn(step.prompt, step.box, step.button));
    }

    DiscreteChk = makeCheck(this, "DiscreteChk", QStringLiteral("Is Discrete"));

    NumLabel = makeLabel(this, "NumLabel", QString());
    DenomLabel = makeLabel(this, "DenomLabel", QString());
    Line1 = new FractionBar(BarStartTwips, 840, this);
    Line1->setObjectName(QStringLiteral("Line1"));
    QVBoxLayout* fraction = fractionLayout(NumLabel, Line1, DenomLabel);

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
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(SetOrderBtn, &QPushButton::clicked, this, &NumDenomForm::SetOrder);
    connect(DiscreteChk, &QCheckBox::clicked, this, &NumDenomForm::DiscreteClicked);
    connect(OkBtn, &QPushButton::clicked, this, &NumDenomForm::Ok);
    connect(CancelBtn, &QPushButton::clicked, this, &NumDenomForm::reject);
}

void NumDenomForm::Activate()
{
    for (CoefficientStep* step : {&m_num, &m_denom}) {
        step->cursor.restart();
        step->prompt->setText(step->cursor.prompt(step->prefix));
        step->button->setEnabled(false);
    }
    OkBtn->setEnabled(false);
    forgetSuccess();
}

void NumDenomForm::SetOrder()
{
    Activate();
    const int numOrder = OrderNumComboBox->currentIndex();
    const int denomOrder = OrderDenomComboBox->currentIndex();
    // An unselected list would give order -1, which no polynomial has.
    if (numOrder < 0 || denomOrder < 0) {
        m_prompts.showError(InvalidNumberEntry);
        return;
    }
    m_plant.NumOrder = numOrder;
    m_plant.DenomOrder = denomOrder;
    m_plant.IsDiscrete = DiscreteChk->isChecked() ? 1 : 0;
    if (m_plant.DenomOrder < m_plant.NumOrder) {
        m_prompts.showError(QStringLiteral("Denominator must be > or = numerator order"));
        return;
    }
    DrawPolynomials();
    m_num.button->setEnabled(true);
    m_denom.button->setEnabled(true);
}

void NumDenomForm::EnterCoefficient(CoefficientStep& step)
{
    const auto value = textToFloat(step.box->text());
    if (!value) {
        m_prompts.showError(InvalidNumberEntry);
        return;
    }
    const int count = clampCount(*step.order, MaxOrder) + 1;
    if (!step.cursor.open(count))
        return;
    step.coefficients[step.cursor.index] = *value;
    advanceStep(step.cursor, count, step.prompt, step.button, step.prefix, QStringLiteral("Completed"));
    if (m_num.cursor.done && m_denom.cursor.done)
        OkBtn->setEnabled(true);
}

void NumDenomForm::DiscreteClicked()
{
    m_plant.IsDiscrete = DiscreteChk->isChecked() ? 1 : 0;
    DrawPolynomials();
}

void NumDenomForm::DrawPolynomials()
{
    showFraction(NumLabel, Line1, DenomLabel, m_plant.NumOrder, m_plant.DenomOrder, m_plant.IsDiscrete != 0);
}

void NumDenomForm::Ok()
{
    const auto frequency = textToInt(FreqTxt->text());
    if (!frequency) {
        m_prompts.showError(InvalidNumberEntry);
        return;
    }
    writeFixedName(m_plant.InputName, InputNameTxt->text(), NameForm::Bare);
    writeFixedName(m_plant.OutputName, OutputNameTxt->text(), NameForm::Bare);
    m_plant.Frequency = *frequency;
    finishOk(m_engine.CallSetPlantTF(&m_plant), QStringLiteral("Failed To Set Plant"));
}

} // namespace zelk
