#include "plant/zpk_form.h"

#include "ui/controls.h"
#include "engine/fixed_name.h"
#include "engine/number_text.h"
#include "ui/step_entry.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace zelk {

namespace {

QLineEdit* makeBox(QWidget* parent, const char* name, const QString& text = {})
{
    QLineEdit* box = makeTextBox(parent, name, text);
    // Short numbers and 9-character names: keep the row of boxes compact.
    box->setMaximumWidth(box->fontMetrics().averageCharWidth() * 14);
    return box;
}

} // namespace

ZPKForm::ZPKForm(IEngine& engine, IPrompts& prompts, QWidget* owner)
    : PanelDialog(engine, prompts, owner, "ZPKForm", QStringLiteral("ZPK"),
                  {Border::Fixed, EscapeKey::Cancels, EnterKey::Unbound})
{
    buildControls();
}

void ZPKForm::buildControls()
{
    struct RootControls {
        RootStep* step;
        const char* heading;
        const char* headingText;
        const char* realLabel;
        const char* realBox;
        const char* complexLabel;
        const char* complexBox;
        const char* button;
        const char* buttonText;
        const char* listLabel;
        ZpkRoot (*roots)[MaxRoots];
    };
    const RootControls roots[] = {
        {&m_poles, "Label3_0", "Pole", "Label1", "RealPoleTxt", "Label2", "ComplexPoleTxt", "AddPoleBtn",
         "Add Pole", "PolesLabel", &m_plant.Poles},
        {&m_zeros, "Zro_1", "Zero", "Label4", "RealZeroTxt", "Label5", "ComplexZeroTxt", "AddZeroBtn",
         "Add Zero", "ZerosLabel", &m_plant.Zeros},
    };
    auto* top = new QHBoxLayout;
    auto* lists = new QVBoxLayout;
    for (const RootControls& c : roots) {
        RootStep& step = *c.step;
        step.realBox = makeBox(this, c.realBox, QStringLiteral("0"));
        step.complexBox = makeBox(this, c.complexBox, QStringLiteral("0"));
        step.button = makeButton(this, c.button, QString::fromLatin1(c.buttonText));
        step.listLabel = makeLabel(this, c.listLabel, step.list.text());
        step.listLabel->setTextFormat(Qt::PlainText);
        step.listLabel->setWordWrap(true);
        step.listLabel->setMinimumWidth(step.listLabel->fontMetrics().averageCharWidth() * 60);
        step.roots = c.roots;
        connect(step.button, &QPushButton::clicked, this, [this, &step] { AddRoot(step); });
        bindEnterToStep(step.realBox, step.button);
        bindEnterToStep(step.complexBox, step.button);

        auto* group = new QGridLayout;
        group->addWidget(makeHeading(this, c.heading, QString::fromLatin1(c.headingText)), 0, 0, 1, 2,
                         Qt::AlignHCenter);
        group->addWidget(makeLabel(this, c.realLabel, QStringLiteral("Real"), step.realBox), 1, 0);
        group->addWidget(makeLabel(this, c.complexLabel, QStringLiteral("Complex"), step.complexBox), 1, 1);
        group->addWidget(step.realBox, 2, 0);
        group->addWidget(step.complexBox, 2, 1);
        group->addWidget(step.button, 3, 0, 1, 2);
        top->addLayout(group);
        top->addSpacing(12);
        lists->addWidget(step.listLabel);
    }

    GainTxt = makeBox(this, "GainTxt", QStringLiteral("0"));
    InputTxt = makeBox(this, "InputTxt");
    OutputTxt = makeBox(this, "OutputTxt");
    FreqTxt = makeBox(this, "FreqTxt");
    DiscreteChk = makeCheck(this, "DiscreteChk", QStringLiteral("Is Discrete"));
    auto* gain = captioned(makeLabel(this, "Label6", QStringLiteral("Gain"), GainTxt), GainTxt);
    gain->addWidget(DiscreteChk);
    gain->addStretch();
    auto* input = captioned(makeLabel(this, "Label7", QStringLiteral("Input Name"), InputTxt), InputTxt);
    input->addStretch();
    auto* output = captioned(makeLabel(this, "l1", QStringLiteral("Output Name"), OutputTxt), OutputTxt);
    output->addStretch();
    auto* frequency = captioned(makeLabel(this, "Label8", QStringLiteral("Frequency"), FreqTxt), FreqTxt);
    frequency->addStretch();
    for (QVBoxLayout* column : {gain, input, output, frequency})
        top->addLayout(column);

    OkBtn = makeButton(this, "OkBtn", QStringLiteral("OK"));
    CancelBtn = makeButton(this, "CancelBtn", QStringLiteral("Cancel"));
    auto* buttons = okCancelBox(OkBtn, CancelBtn);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(lists);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(OkBtn, &QPushButton::clicked, this, &ZPKForm::Ok);
    connect(CancelBtn, &QPushButton::clicked, this, &ZPKForm::reject);
}

void ZPKForm::Activate()
{
    for (RootStep* step : {&m_poles, &m_zeros}) {
        step->list.restart();
        step->listLabel->setText(step->list.text());
        step->button->setEnabled(true);
    }
}

void ZPKForm::AddRoot(RootStep& step)
{
    const auto root = readRoot(step.realBox->text(), step.complexBox->text());
    if (!root) {
        m_prompts.showError(InvalidNumberEntry);
        return;
    }
    if (!step.list.add(*step.roots, *root))
        return;
    step.listLabel->setText(step.list.text());
    if (step.list.full())
        step.button->setEnabled(false);
}

void ZPKForm::Ok()
{
    const auto gain = textToFloat(GainTxt->text());
    const auto frequency = textToInt(FreqTxt->text());
    if (!gain || !frequency) {
        m_prompts.showError(InvalidNumberEntry);
        return;
    }
    m_plant.Gain = *gain;
    writeFixedName(m_plant.InputName, InputTxt->text(), NameForm::Bare);
    m_plant.IsDiscrete = DiscreteChk->isChecked() ? 1 : 0;
    m_plant.NumPoles = m_poles.list.count();
    m_plant.NumZeros = m_zeros.list.count();
    writeFixedName(m_plant.OutputName, OutputTxt->text(), NameForm::Bare);
    m_plant.Frequency = *frequency;
    finishOk(m_engine.CallSetPlantZPK(&m_plant), QStringLiteral("Error Setting Plant"));
}

} // namespace zelk
