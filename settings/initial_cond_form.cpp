#include "settings/initial_cond_form.h"

#include "engine/number_text.h"
#include "settings/run_keys.h"

#include <QComboBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>

namespace zelk {

namespace {

const QString ConditionsCaption = QStringLiteral("Init Conditions:  ");
const QString ValuePrompt = QStringLiteral("Enter Value ");

QPushButton* makeButton(QWidget* parent, const char* name, const QString& caption)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    button->setAutoDefault(false);
    return button;
}

} // namespace

InitialCondForm::InitialCondForm(IEngine& engine, IPrompts& prompts, QWidget* owner)
    : QDialog(owner), m_engine(engine), m_prompts(prompts)
{
    setObjectName(QStringLiteral("InitialCondForm"));
    setWindowTitle(QStringLiteral("Initial Conditions"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    buildControls(); // Load: the count list is filled here, nothing selected
    connectControls();
}

void InitialCondForm::buildControls()
{
    NumInitCondComboBox = new QComboBox(this);
    NumInitCondComboBox->setObjectName(QStringLiteral("NumInitCondComboBox"));
    for (int count = 1; count <= MaxInitialConditions; ++count)
        NumInitCondComboBox->addItem(intToText(count));
    NumInitCondComboBox->setCurrentIndex(-1);

    Label2_0 = new QLabel(QStringLiteral("# Initial Conditions"), this);
    Label2_0->setObjectName(QStringLiteral("Label2_0"));
    Label2_0->setBuddy(NumInitCondComboBox);

    SetNumBtn = makeButton(this, "SetNumBtn", QStringLiteral("Set Num"));

    ValueTxt = new QLineEdit(QStringLiteral("0"), this);
    ValueTxt->setObjectName(QStringLiteral("ValueTxt"));

    ValueLabel = new QLabel(ValuePrompt + intToText(1), this);
    ValueLabel->setObjectName(QStringLiteral("ValueLabel"));
    ValueLabel->setBuddy(ValueTxt);

    EnterValueBtn = makeButton(this, "EnterValueBtn", QStringLiteral("Enter Value"));
    EnterValueBtn->setEnabled(false);

    ConditionsLabel = new QLabel(ConditionsCaption, this);
    ConditionsLabel->setObjectName(QStringLiteral("ConditionsLabel"));
    ConditionsLabel->setWordWrap(true);
    // Room for a dozen values before the text wraps onto a new line.
    ConditionsLabel->setMinimumWidth(ConditionsLabel->fontMetrics().averageCharWidth() * 48);

    OkBtn = makeButton(this, "OkBtn", QStringLiteral("OK"));
    OkBtn->setEnabled(false);
    CancelBtn = makeButton(this, "CancelBtn", QStringLiteral("Cancel"));

    auto* grid = new QGridLayout(this);
    grid->addWidget(Label2_0, 0, 0);
    grid->addWidget(NumInitCondComboBox, 1, 0);
    grid->addWidget(SetNumBtn, 2, 0);
    grid->addWidget(ValueLabel, 0, 1);
    grid->addWidget(ValueTxt, 1, 1);
    grid->addWidget(EnterValueBtn, 2, 1);
    grid->addWidget(ConditionsLabel, 3, 0, 1, 2);
    grid->addWidget(OkBtn, 4, 0);
    grid->addWidget(CancelBtn, 4, 1);
    grid->setRowMinimumHeight(3, ConditionsLabel->fontMetrics().height() * 3);
    grid->setSizeConstraint(QLayout::SetFixedSize); // fixed dialog border
}

void InitialCondForm::connectControls()
{
    connect(SetNumBtn, &QPushButton::clicked, this, &InitialCondForm::SetNum);
    connect(EnterValueBtn, &QPushButton::clicked, this, &InitialCondForm::EnterValue);
    connect(OkBtn, &QPushButton::clicked, this, &InitialCondForm::Ok);
    connect(CancelBtn, &QPushButton::clicked, this, &InitialCondForm::reject);
}

void InitialCondForm::showEvent(QShowEvent* event)
{
    if (!event->spontaneous())
        Activate();
    QDialog::showEvent(event);
}

void InitialCondForm::keyPressEvent(QKeyEvent* event)
{
    if (!handleRunDialogKey(*this, *event, EscapeKey::Cancels))
        QDialog::keyPressEvent(event);
}

void InitialCondForm::Activate()
{
    m_success = false;
    OkBtn->setEnabled(false);
    EnterValueBtn->setEnabled(false);
    m_entryIndex = 0;
    m_chosenCount = 0;
    ValueLabel->setText(ValuePrompt + intToText(1));
    ConditionsLabel->setText(ConditionsCaption);
}

void InitialCondForm::SetNum()
{
    const int index = NumInitCondComboBox->currentIndex();
    if (index < 0) {
        m_prompts.showError(InvalidNumberEntry);
        return;
    }
    m_entryIndex = 0;
    OkBtn->setEnabled(false);
    EnterValueBtn->setEnabled(true);
    ValueLabel->setText(ValuePrompt + intToText(1));
    ConditionsLabel->setText(ConditionsCaption);
    m_chosenCount = static_cast<std::int16_t>(qMin(index + 1, MaxInitialConditions));
}

void InitialCondForm::EnterValue()
{
    if (m_entryIndex >= m_chosenCount || m_entryIndex >= MaxInitialConditions)
        return;
    const std::optional<float> value = textToFloat(ValueTxt->text());
    if (!value) {
        m_prompts.showError(InvalidNumberEntry);
        return;
    }
    InitialConditions[m_entryIndex] = *value;
    QString conditions = ConditionsLabel->text() + floatToText(*value);
    ++m_entryIndex;
    if (m_entryIndex == m_chosenCount) {
        OkBtn->setEnabled(true);
        EnterValueBtn->setEnabled(false);
        ValueLabel->setText(QStringLiteral("Complete"));
    } else {
        conditions += QStringLiteral(", ");
        ValueLabel->setText(ValuePrompt + intToText(m_entryIndex + 1));
    }
    ConditionsLabel->setText(conditions);
}

void InitialCondForm::Ok()
{
    m_success = m_engine.CallSetInitialConditions(InitialConditions) != 0;
    if (!m_success)
        m_prompts.showError(QStringLiteral("Failure setting initial conditions"));
    done(m_success ? Accepted : Rejected);
}

void InitialCondForm::reject()
{
    m_success = false;
    QDialog::reject();
}

} // namespace zelk
