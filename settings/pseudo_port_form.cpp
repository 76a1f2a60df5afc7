#include "settings/pseudo_port_form.h"

#include "engine/fixed_name.h"
#include "engine/number_text.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace zelk {
namespace {

template <typename Widget>
Widget* named(Widget* widget, const char* name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// A caption above the box it names.
QVBoxLayout* captioned(QLabel* caption, QWidget* box)
{
    caption->setBuddy(box);
    auto* column = new QVBoxLayout;
    column->addWidget(caption);
    column->addWidget(box);
    return column;
}

} // namespace

PseudoPortForm::PseudoPortForm(IEngine& engine, IPrompts& prompts, QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                         | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
    , m_engine(engine)
    , m_prompts(prompts)
{
    setObjectName(QStringLiteral("PseudoPortForm"));
    setWindowTitle(QStringLiteral("PseudoPort"));
    setModal(true);
    buildControls();

    connect(IsDigitalChk, &QCheckBox::clicked, this, &PseudoPortForm::onIsDigitalClick);
    connect(Ok_btn, &QPushButton::clicked, this, &PseudoPortForm::onOk);
    connect(CancelBtn, &QPushButton::clicked, this, &PseudoPortForm::reject);
}

void PseudoPortForm::buildControls()
{
    PortName = named(new QLabel(QStringLiteral("Port Name"), this), "PortName");
    PortNameTxt = named(new QLineEdit(this), "PortNameTxt");
    Label1 = named(new QLabel(QStringLiteral("Connected Physical Port"), this), "Label1");
    PhyPortTxt = named(new QLineEdit(this), "PhyPortTxt");
    IsDigitalChk = named(new QCheckBox(QStringLiteral("Is Digital"), this), "IsDigitalChk");
    IsInputChk = named(new QCheckBox(QStringLiteral("Is Input"), this), "IsInputChk");
    HighCap = named(new QLabel(QStringLiteral("High Bit"), this), "HighCap");
    MaxTxt = named(new QLineEdit(this), "MaxTxt");
    LowCap = named(new QLabel(QStringLiteral("LowBit"), this), "LowCap");
    MinTxt = named(new QLineEdit(this), "MinTxt");
    Ok_btn = named(new QPushButton(QStringLiteral("OK"), this), "Ok_btn");
    CancelBtn = named(new QPushButton(QStringLiteral("Cancel"), this), "CancelBtn");
    // No default button: Enter in a box stores nothing by itself.
    Ok_btn->setAutoDefault(false);
    CancelBtn->setAutoDefault(false);

    auto* grid = new QGridLayout;
    grid->addLayout(captioned(PortName, PortNameTxt), 0, 0);
    grid->addWidget(IsDigitalChk, 0, 1, Qt::AlignBottom);
    grid->addWidget(IsInputChk, 0, 2, Qt::AlignBottom);
    grid->addLayout(captioned(Label1, PhyPortTxt), 1, 0);
    grid->addLayout(captioned(HighCap, MaxTxt), 1, 1);
    grid->addLayout(captioned(LowCap, MinTxt), 1, 2);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Ok_btn);
    buttons->addWidget(CancelBtn);

    auto* form = new QVBoxLayout(this);
    form->addLayout(grid);
    form->addLayout(buttons);
    // A fixed border: the dialog keeps the size its contents need.
    form->setSizeConstraint(QLayout::SetFixedSize);
}

void PseudoPortForm::showEvent(QShowEvent* event)
{
    if (!event->spontaneous())
        Activate();
    QDialog::showEvent(event);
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
        m_binaryMax = *highBit;
        m_binaryMin = *lowBit;
    } else {
        const auto maxVoltage = textToFloat(MaxTxt->text());
        const auto minVoltage = textToFloat(MinTxt->text());
        if (!maxVoltage || !minVoltage)
            return m_prompts.showError(InvalidNumberEntry);
        storeEntry();
        m_analogMax = *maxVoltage;
        m_analogMin = *minVoltage;
    }
    done(Accepted);
}

// What every OK stores; the range pair depends on the kind of port.
void PseudoPortForm::storeEntry()
{
    m_success = true;
    m_name = toFixedName(PortNameTxt->text(), NameForm::Terminated);
    m_phyPortName = toFixedName(PhyPortTxt->text(), NameForm::Terminated);
    m_isBinary = IsDigitalChk->isChecked() ? 1 : 0;
    m_isInput = IsInputChk->isChecked() ? 1 : 0;
}

void PseudoPortForm::reject()
{
    m_success = false;
    QDialog::reject();
}

} // namespace zelk
