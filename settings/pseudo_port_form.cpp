#include "settings/pseudo_port_form.h"

#include "ui/controls.h"
#include "engine/fixed_name.h"
#include "engine/number_text.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace zelk {

PseudoPortForm::PseudoPortForm(IEngine& engine, IPrompts& prompts, QWidget* owner)
    : PanelDialog(engine, prompts, owner, "PseudoPortForm", QStringLiteral("PseudoPort"), SettingDialog)
{
    buildControls();

    connect(IsDigitalChk, &QCheckBox::clicked, this, &PseudoPortForm::onIsDigitalClick);
    connect(Ok_btn, &QPushButton::clicked, this, &PseudoPortForm::onOk);
}

void PseudoPortForm::buildControls()
{
    PortName = makeLabel(this, "PortName", QStringLiteral("Port Name"));
    PortNameTxt = makeTextBox(this, "PortNameTxt");
    Label1 = makeLabel(this, "Label1", QStringLiteral("Connected Physical Port"));
    PhyPortTxt = makeTextBox(this, "PhyPortTxt");
    IsDigitalChk = makeCheck(this, "IsDigitalChk", QStringLiteral("Is Digital"));
    IsInputChk = makeCheck(this, "IsInputChk", QStringLiteral("Is Input"));
    HighCap = makeLabel(this, "HighCap", QStringLiteral("High Bit"));
    MaxTxt = makeTextBox(this, "MaxTxt");
    LowCap = makeLabel(this, "LowCap", QStringLiteral("LowBit"));
    MinTxt = makeTextBox(this, "MinTxt");

    auto* grid = new QGridLayout;
    grid->addLayout(captioned(PortName, PortNameTxt), 0, 0);
    grid->addWidget(IsDigitalChk, 0, 1, Qt::AlignBottom);
    grid->addWidget(IsInputChk, 0, 2, Qt::AlignBottom);
    grid->addLayout(captioned(Label1, PhyPortTxt), 1, 0);
    grid->addLayout(captioned(HighCap, MaxTxt), 1, 1);
    grid->addLayout(captioned(LowCap, MinTxt), 1, 2);

    // No default button: Enter in a box stores nothing by itself.
    QHBoxLayout* buttons = okCancelRow(Ok_btn, "Ok_btn", CancelBtn);
    buttons->insertStretch(0, 1);

    auto* form = new QVBoxLayout(this);
    form->addLayout(grid);
    form->addLayout(buttons);
    // A fixed border: the dialog keeps the size its contents need.
    form->setSizeConstraint(QLayout::SetFixedSize);
}

// Every showing starts digital; texts and "Is Input" stay as last left.
void PseudoPortForm::Activate()
{
    IsDigitalChk->setChecked(true);
    showRangeCaptions();
}

void PseudoPortForm::onIsDigitalClick() { showRangeCaptions(); }

void PseudoPortForm::showRangeCaptions()
{
    const bool digital = IsDigitalChk->isChecked();
    HighCap->setText(digital ? QStringLiteral("High Bit") : QStringLiteral("Max Voltage"));
    LowCap->setText(digital ? QStringLiteral("Low Bit") : QStringLiteral("Min Voltage"));
}

// Both range boxes are read before anything is stored, so text that is not
// a number leaves the dialog open with its values as they were.
void PseudoPortForm::onOk()
{
    const bool digital = IsDigitalChk->isChecked();
    if (digital) {
        const auto highBit = textToInt(MaxTxt->text());
        const auto lowBit = textToInt(MinTxt->text());
        if (!highBit || !lowBit)
            return m_prompts.showError(InvalidNumberEntry);
        storeEntry();
        Port.BinaryMax = *highBit;
        Port.BinaryMin = *lowBit;
    } else {
        const auto maxVoltage = textToFloat(MaxTxt->text());
        const auto minVoltage = textToFloat(MinTxt->text());
        if (!maxVoltage || !minVoltage)
            return m_prompts.showError(InvalidNumberEntry);
        storeEntry();
        Port.AnalogMax = *maxVoltage;
        Port.AnalogMin = *minVoltage;
    }
    done(Accepted);
}

PseudoPortSpec PseudoPortForm::GetPort() const
{
    PseudoPortSpec port = Port;
    if (port.IsBinary) {
        port.AnalogMax = 0;
        port.AnalogMin = 0;
    } else {
        port.BinaryMax = 0;
        port.BinaryMin = 0;
    }
    return port;
}

// What every OK stores; the range pair depends on the kind of port.
void PseudoPortForm::storeEntry()
{
    Port.Name = toFixedName(PortNameTxt->text(), NameForm::Terminated);
    Port.PhyPortName = toFixedName(PhyPortTxt->text(), NameForm::Terminated);
    Port.IsBinary = IsDigitalChk->isChecked() ? 1 : 0;
    Port.IsInput = IsInputChk->isChecked() ? 1 : 0;
}

} // namespace zelk
