#include "settings/schedule_port_form.h"

#include "engine/fixed_name.h"
#include "engine/number_text.h"
#include "settings/run_keys.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace zelk {

QStringList schedulablePortNames(const PhysicalPortInfo& info)
{
    QStringList names;
    const int analog = clampCount(info.AnalogPortCount, MaxPorts);
    const int digital = clampCount(info.DigitalPortCount, MaxPorts);
    for (int i = 0; i < analog; ++i)
        names.append(fixedText(info.AnalogPorts[i].Name));
    for (int i = 0; i < digital; ++i)
        names.append(fixedText(info.DigitalPorts[i].Name));
    return names;
}

SchedulePortForm::SchedulePortForm(IEngine& engine, IPrompts& prompts, QWidget* owner)
    : QDialog(owner), m_engine(engine), m_prompts(prompts)
{
    setObjectName(QStringLiteral("SchedulePortForm"));
    setWindowTitle(QStringLiteral("Schedule Port Update"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    buildControls();
    connect(OkBtn, &QPushButton::clicked, this, &SchedulePortForm::Ok);
    connect(CancelBtn, &QPushButton::clicked, this, &SchedulePortForm::reject);
}

void SchedulePortForm::buildControls()
{
    PhyPortComboBox = new QComboBox(this);
    PhyPortComboBox->setObjectName(QStringLiteral("PhyPortComboBox"));
    PhyPortComboBox->setMinimumContentsLength(NameWidth);
    PhyPortComboBox->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    Label1 = new QLabel(QStringLiteral("Physical Port Name"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setBuddy(PhyPortComboBox);

    PeriodTxt = new QLineEdit(this);
    PeriodTxt->setObjectName(QStringLiteral("PeriodTxt"));
    Label2 = new QLabel(QStringLiteral("Period in Ms"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setBuddy(PeriodTxt);

    OkBtn = new QPushButton(QStringLiteral("OK"), this);
    OkBtn->setObjectName(QStringLiteral("OkBtn"));
    OkBtn->setAutoDefault(false);
    CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    CancelBtn->setAutoDefault(false);

    auto* column = new QVBoxLayout(this);
    column->addWidget(Label1);
    column->addWidget(PhyPortComboBox);
    column->addWidget(Label2);
    column->addWidget(PeriodTxt);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(OkBtn);
    buttons->addWidget(CancelBtn);
    column->addLayout(buttons);
    column->setSizeConstraint(QLayout::SetFixedSize); // fixed dialog border
}

void SchedulePortForm::showEvent(QShowEvent* event)
{
    if (!event->spontaneous())
        Activate();
    QDialog::showEvent(event);
}

void SchedulePortForm::keyPressEvent(QKeyEvent* event)
{
    if (!handleRunDialogKey(*this, *event, EscapeKey::DoesNothing))
        QDialog::keyPressEvent(event);
}

void SchedulePortForm::Activate()
{
    m_success = false;
    PhysicalPortInfo info{};
    if (m_engine.CallGetPhysicalPortInfo(&info) == 0) {
        // Ending the showing from inside the show would leave exec() waiting
        // for a dialog that is already hidden, so it ends once shown.
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_prompts.showError(QStringLiteral("Error retrieving Physical Ports"));
                if (isVisible())
                    done(Rejected);
            },
            Qt::QueuedConnection);
        return;
    }
    PhyPortComboBox->clear();
    PhyPortComboBox->addItems(schedulablePortNames(info));
    PhyPortComboBox->setCurrentIndex(-1);
}

void SchedulePortForm::Ok()
{
    const std::optional<std::int32_t> period = textToInt(PeriodTxt->text());
    if (!period) {
        m_prompts.showError(InvalidNumberEntry);
        return;
    }
    if (*period < MinPeriodMs) {
        m_prompts.showNotice(QStringLiteral("Min Period = 25"));
        return;
    }
    // The item text holds the name's bytes as Latin-1, so this gives back
    // exactly what the engine reported; no selection sends an empty name.
    const QByteArray name =
        PhyPortComboBox->currentIndex() < 0 ? QByteArray() : PhyPortComboBox->currentText().toLatin1();
    m_success = m_engine.CallSchedulePortActivity(name.constData(), *period) != 0;
    if (!m_success)
        m_prompts.showError(QStringLiteral("Error setting prot activity"));
    done(m_success ? Accepted : Rejected);
}

void SchedulePortForm::reject()
{
    m_success = false;
    QDialog::reject();
}

} // namespace zelk
