/*
 * Lets the user pick one of the device's ports and a period, and sends both to the engine.
 * Activate refills the list at each showing, and Ok checks the period before anything is sent. The
 * period text is not reset between showings.
 */
#include "settings/schedule_port_form.h"

#include "ui/controls.h"
#include "engine/fixed_name.h"
#include "engine/number_text.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace zelk {

QStringList schedulablePortNames(const PhysicalPortInfo& info)
{
    QStringList names;
    // The counts come from the engine and index fixed arrays, so they are clamped before the
    // loops.
    const int analog = clampCount(info.AnalogPortCount, MaxPorts);
    const int digital = clampCount(info.DigitalPortCount, MaxPorts);
    for (int i = 0; i < analog; ++i)
        names.append(fixedText(info.AnalogPorts[i].Name));
    for (int i = 0; i < digital; ++i)
        names.append(fixedText(info.DigitalPorts[i].Name));
    return names;
}

SchedulePortForm::SchedulePortForm(IEngine& engine, IPrompts& prompts, QWidget* owner)
    : PanelDialog(engine, prompts, owner, "SchedulePortForm", QStringLiteral("Schedule Port Update"),
                  SettingDialogEscIgnored)
{
    buildControls();
    connect(OkBtn, &QPushButton::clicked, this, &SchedulePortForm::Ok);
}

void SchedulePortForm::buildControls()
{
    PhyPortComboBox = new QComboBox(this);
    PhyPortComboBox->setObjectName(QStringLiteral("PhyPortComboBox"));
    PhyPortComboBox->setEditable(false);
    PhyPortComboBox->setMinimumContentsLength(NameWidth);
    // The width follows NameWidth, not the items, so refilling the list does not resize the
    // dialog.
    PhyPortComboBox->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    Label1 = makeLabel(this, "Label1", QStringLiteral("Physical Port Name"));
    PeriodTxt = makeTextBox(this, "PeriodTxt");
    Label2 = makeLabel(this, "Label2", QStringLiteral("Period in Ms"));

    auto* column = new QVBoxLayout(this);
    column->addLayout(captioned(Label1, PhyPortComboBox));
    column->addLayout(captioned(Label2, PeriodTxt));
    column->addLayout(okCancelRow(OkBtn, "OkBtn", CancelBtn));
    column->setSizeConstraint(QLayout::SetFixedSize); // fixed dialog border
}

void SchedulePortForm::Activate()
{
    forgetSuccess();
    PhysicalPortInfo info{};
    // A result of 0 is a failure; the return leaves the list untouched.
    if (m_engine.CallGetPhysicalPortInfo(&info) == 0) {
        refuse(Refusal::byEngine(QStringLiteral("Error retrieving Physical Ports")));
        return;
    }
    PhyPortComboBox->clear();
    PhyPortComboBox->addItems(schedulablePortNames(info));
    // Qt selects the first item added to an empty box, so the selection is removed to make the
    // user choose.
    PhyPortComboBox->setCurrentIndex(-1);
}

void SchedulePortForm::Ok()
{
    const std::optional<std::int32_t> period = textToInt(PeriodTxt->text());
    if (!period) {
        m_prompts.showError(InvalidNumberEntry);
        return;
    }
    // 24 is refused and 25 is accepted. The message spells out the limit, so it must change
    // together with MinPeriodMs.
    if (*period < MinPeriodMs) {
        refuse(Refusal::ofEntry(QStringLiteral("Min Period = 25"), BoxStyle::Notice));
        return;
    }
    // The item text holds the name's bytes as Latin-1, so this gives back
    // exactly what the engine reported; no selection sends an empty name.
    const QByteArray name =
        PhyPortComboBox->currentIndex() < 0 ? QByteArray() : PhyPortComboBox->currentText().toLatin1();
    // The name must stay alive through the call, since constData points into it. An empty array
    // still gives a valid pointer to a NUL.
    finishOk(m_engine.CallSchedulePortActivity(name.constData(), *period),
             Refusal::byEngine(QStringLiteral("Error setting prot activity")));
}

} // namespace zelk
