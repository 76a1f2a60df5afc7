/*
 * Collects a chosen number of initial values one at a time and hands the array to the engine.
 * m_cursor holds the next index and m_chosenCount the number wanted; Set Num resets the first and
 * sets the second, and each accepted value moves the cursor on. OK becomes available only when the
 * last value is in, and choosing a number again starts the entry over.
 */
#include "settings/initial_cond_form.h"

#include "ui/controls.h"
#include "engine/number_text.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace zelk {

namespace {

// The caption ends in spaces because the values are appended directly to it.
const QString ConditionsCaption = QStringLiteral("Init Conditions:  ");
const QString ValuePrompt = QStringLiteral("Enter Value ");

} // namespace

InitialCondForm::InitialCondForm(IEngine& engine, IPrompts& prompts, QWidget* owner)
    : PanelDialog(engine, prompts, owner, "InitialCondForm", QStringLiteral("Initial Conditions"), SettingDialog)
{
    buildControls(); // Load: the count list is filled here, nothing selected
    connectControls();
}

void InitialCondForm::buildControls()
{
    NumInitCondComboBox = makeNumberList(this, "NumInitCondComboBox", 1, MaxInitialConditions);
    Label2_0 = makeLabel(this, "Label2_0", QStringLiteral("# Initial Conditions"), NumInitCondComboBox);

    SetNumBtn = makeButton(this, "SetNumBtn", QStringLiteral("Set Num"));

    ValueTxt = makeTextBox(this, "ValueTxt", QStringLiteral("0"));
    ValueLabel = makeLabel(this, "ValueLabel", m_cursor.prompt(ValuePrompt), ValueTxt);

    EnterValueBtn = makeButton(this, "EnterValueBtn", QStringLiteral("Enter Value"));
    EnterValueBtn->setEnabled(false);

    ConditionsLabel = makeLabel(this, "ConditionsLabel", ConditionsCaption);
    ConditionsLabel->setWordWrap(true);
    // Room for a dozen values before the text wraps onto a new line.
    ConditionsLabel->setMinimumWidth(ConditionsLabel->fontMetrics().averageCharWidth() * 48);

    // OkBtn is filled in by this call, so it can be disabled only afterwards.
    QHBoxLayout* okCancel = okCancelRow(OkBtn, "OkBtn", CancelBtn);
    OkBtn->setEnabled(false);

    auto* grid = new QGridLayout(this);
    grid->addWidget(Label2_0, 0, 0);
    grid->addWidget(NumInitCondComboBox, 1, 0);
    grid->addWidget(SetNumBtn, 2, 0);
    grid->addWidget(ValueLabel, 0, 1);
    grid->addWidget(ValueTxt, 1, 1);
    grid->addWidget(EnterValueBtn, 2, 1);
    grid->addWidget(ConditionsLabel, 3, 0, 1, 2);
    grid->addLayout(okCancel, 4, 0, 1, 2);
    grid->setRowMinimumHeight(3, ConditionsLabel->fontMetrics().height() * 3);
    grid->setSizeConstraint(QLayout::SetFixedSize); // fixed dialog border
}

void InitialCondForm::connectControls()
{
    connect(SetNumBtn, &QPushButton::clicked, this, &InitialCondForm::SetNum);
    connect(EnterValueBtn, &QPushButton::clicked, this, &InitialCondForm::EnterValue);
    connect(OkBtn, &QPushButton::clicked, this, &InitialCondForm::Ok);
}

void InitialCondForm::Activate()
{
    forgetSuccess();
    OkBtn->setEnabled(false);
    EnterValueBtn->setEnabled(false);
    m_cursor.restart();
    // With a count of zero no value can be entered until Set Num has run. The selection in the
    // count list is left alone.
    m_chosenCount = 0;
    ValueLabel->setText(m_cursor.prompt(ValuePrompt));
    ConditionsLabel->setText(ConditionsCaption);
}

void InitialCondForm::SetNum()
{
    // A combo box reports -1 when nothing is selected, as after loading.
    const int index = NumInitCondComboBox->currentIndex();
    if (index < 0) {
        m_prompts.showError(InvalidNumberEntry);
        return;
    }
    m_cursor.restart();
    OkBtn->setEnabled(false);
    EnterValueBtn->setEnabled(true);
    ValueLabel->setText(m_cursor.prompt(ValuePrompt));
    ConditionsLabel->setText(ConditionsCaption);
    // The list starts at 1, so the count is the index plus one: index 0 gives 1 and index 3 gives
    // 4. The cap keeps it within the array.
    m_chosenCount = static_cast<std::int16_t>(qMin(index + 1, MaxInitialConditions));
}

void InitialCondForm::EnterValue()
{
    // Guards the array write below: without an open position nothing is stored.
    if (!m_cursor.open(qMin<int>(m_chosenCount, MaxInitialConditions)))
        return;
    const std::optional<float> value = textToFloat(ValueTxt->text());
    if (!value) {
        m_prompts.showError(InvalidNumberEntry);
        return;
    }
    // The value must be stored before advanceStep(), which moves the cursor on.
    InitialConditions[m_cursor.index] = *value;
    QString conditions = ConditionsLabel->text() + floatToText(*value);
    // True means that was the last value. With a count of 2, the first entry adds its value and a
    // comma, and the second adds just its value and turns OK on.
    if (advanceStep(m_cursor, m_chosenCount, ValueLabel, EnterValueBtn, ValuePrompt))
        OkBtn->setEnabled(true);
    else
        conditions += QStringLiteral(", ");
    ConditionsLabel->setText(conditions);
}

void InitialCondForm::Ok()
{
    // The array is passed without a count, so slots beyond the chosen number go along with
    // whatever they hold.
    finishOk(m_engine.CallSetInitialConditions(InitialConditions),
             Refusal::byEngine(QStringLiteral("Failure setting initial conditions")));
}

} // namespace zelk
