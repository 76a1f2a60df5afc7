/*
 * Joins a ZpkEditor to the dialog's own m_plant, adds the frequency box and discrete check box,
 * and sends the finished record to the engine. Add Pole and Add Zero write straight into m_plant
 * through the editor, so by the time OK is pressed only the remaining fields have to be stored.
 * Each activation restarts the root lists.
 */
#include "plant/zpk_form.h"

#include "engine/number_text.h"
#include "ui/controls.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace zelk {

ZPKForm::ZPKForm(IEngine& engine, IPrompts& prompts, QWidget* owner)
    : PanelDialog(engine, prompts, owner, "ZPKForm", QStringLiteral("ZPK"), FixedPlantDialog)
{
    buildControls();
}

ZPKForm::~ZPKForm() = default;

void ZPKForm::buildControls()
{
    // The source never returns null here, so only a full list or a bad number can stop a root from
    // being added. The editor must exist before the layout code below, which places its controls.
    m_editor = std::make_unique<ZpkEditor>(this, m_prompts, QStringLiteral("0"), [this] { return &m_plant; });
    ZpkEditor& e = *m_editor;
    FreqTxt = makeTextBox(this, "FreqTxt");
    Label8 = makeLabel(this, "Label8", QStringLiteral("Frequency"), FreqTxt);
    DiscreteChk = makeCheck(this, "DiscreteChk", QStringLiteral("Is Discrete"));
    // Short numbers and 9-character names: keep the row of boxes compact.
    for (QLineEdit* box : {e.RealPoleTxt, e.ComplexPoleTxt, e.RealZeroTxt, e.ComplexZeroTxt, e.GainTxt, e.InputTxt,
                           e.OutputTxt, FreqTxt})
        box->setMaximumWidth(box->fontMetrics().averageCharWidth() * 14);

    struct RootGroup {
        QLabel* heading;
        QLabel* realLabel;
        QLabel* complexLabel;
        QLineEdit* realBox;
        QLineEdit* complexBox;
        QPushButton* button;
        QLabel* list;
    };
    // Both groups get the same grid: heading across two columns, labels, boxes, then the button.
    // Their lists go to a separate column so that long text can use the dialog's width.
    const RootGroup groups[] = {
        {e.Label3_0, e.Label1, e.Label2, e.RealPoleTxt, e.ComplexPoleTxt, e.AddPoleBtn, e.PolesLabel},
        {e.Zro_1, e.Label4, e.Label5, e.RealZeroTxt, e.ComplexZeroTxt, e.AddZeroBtn, e.ZerosLabel},
    };
    auto* top = new QHBoxLayout;
    auto* lists = new QVBoxLayout;
    for (const RootGroup& g : groups) {
        auto* group = new QGridLayout;
        group->addWidget(g.heading, 0, 0, 1, 2, Qt::AlignHCenter);
        group->addWidget(g.realLabel, 1, 0);
        group->addWidget(g.complexLabel, 1, 1);
        group->addWidget(g.realBox, 2, 0);
        group->addWidget(g.complexBox, 2, 1);
        group->addWidget(g.button, 3, 0, 1, 2);
        top->addLayout(group);
        top->addSpacing(12);
        // The list labels wrap, so this width decides how many roots fit before the text takes
        // another line.
        g.list->setMinimumWidth(g.list->fontMetrics().averageCharWidth() * 60);
        lists->addWidget(g.list);
    }

    auto* gain = captioned(e.Label6, e.GainTxt);
    gain->addWidget(DiscreteChk);
    gain->addStretch();
    auto* input = captioned(e.Label7, e.InputTxt);
    input->addStretch();
    auto* output = captioned(e.l1, e.OutputTxt);
    output->addStretch();
    auto* frequency = captioned(Label8, FreqTxt);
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
    // The dialog follows its layout's size hint and can't be resized by hand, so it adjusts when a
    // list wraps onto more lines.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(OkBtn, &QPushButton::clicked, this, &ZPKForm::Ok);
    connect(CancelBtn, &QPushButton::clicked, this, &ZPKForm::reject);
}

void ZPKForm::Activate()
{
    // The lists are emptied first because openAdding() leaves a button off while its list is full.
    // Text in the boxes is kept from the last use.
    m_editor->restartLists();
    m_editor->openAdding();
}

void ZPKForm::Ok()
{
    // When store() refuses, it has already shown the error, and the engine is not called.
    if (!m_editor->store(m_plant, textToInt(FreqTxt->text()), DiscreteChk->isChecked() ? 1 : 0, NameForm::Bare))
        return;
    finishOk(m_engine.CallSetPlantZPK(&m_plant), Refusal::byEngine(QStringLiteral("Error Setting Plant")));
}

} // namespace zelk
