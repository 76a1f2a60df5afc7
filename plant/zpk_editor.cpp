/*
 * Builds the entry controls for one zero-pole-gain model and moves what is typed into a ZpkPlant.
 * Data reaches the record in two stages: addRoot() writes each root the moment its button is
 * pressed, while store() writes the gain, names, flag, frequency and root counts together. The two
 * root lists link these stages, since their counts give the place of the next root and later
 * become NumPoles and NumZeros. Poles and zeros run through the same code, each with its own
 * RootStep.
 */
#include "plant/zpk_editor.h"

#include "engine/fixed_name.h"
#include "engine/number_text.h"
#include "ui/controls.h"
#include "ui/prompts.h"
#include "ui/step_entry.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace zelk {

ZpkEditor::ZpkEditor(QWidget* parent, IPrompts& prompts, const QString& gainPreset, RecordSource record)
    : m_prompts(prompts), m_record(std::move(record))
{
    struct RootNames {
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
        // The editor's members the controls are kept in.
        QLabel* ZpkEditor::*headingControl;
        QLabel* ZpkEditor::*realLabelControl;
        QLabel* ZpkEditor::*complexLabelControl;
        QLineEdit* ZpkEditor::*realBoxControl;
        QLineEdit* ZpkEditor::*complexBoxControl;
        QPushButton* ZpkEditor::*buttonControl;
        QLabel* ZpkEditor::*listControl;
    };
    // Each row ties one RootStep to its texts and to the public members that dialogs use for
    // layout. The member pointers let the loop below fill both sets of controls, so a new per-root
    // control needs a field in RootNames and an entry in both rows.
    const RootNames roots[] = {
        {&m_poles, "Label3_0", "Pole", "Label1", "RealPoleTxt", "Label2", "ComplexPoleTxt", "AddPoleBtn",
         "Add Pole", "PolesLabel", &ZpkEditor::Label3_0, &ZpkEditor::Label1, &ZpkEditor::Label2,
         &ZpkEditor::RealPoleTxt, &ZpkEditor::ComplexPoleTxt, &ZpkEditor::AddPoleBtn, &ZpkEditor::PolesLabel},
        {&m_zeros, "Zro_1", "Zero", "Label4", "RealZeroTxt", "Label5", "ComplexZeroTxt", "AddZeroBtn",
         "Add Zero", "ZerosLabel", &ZpkEditor::Zro_1, &ZpkEditor::Label4, &ZpkEditor::Label5,
         &ZpkEditor::RealZeroTxt, &ZpkEditor::ComplexZeroTxt, &ZpkEditor::AddZeroBtn, &ZpkEditor::ZerosLabel},
    };
    for (const RootNames& names : roots) {
        RootStep& step = *names.step;
        // The boxes are made first because the heading and labels are handed them as their
        // partner.
        step.realBox = this->*names.realBoxControl = makeTextBox(parent, names.realBox, QStringLiteral("0"));
        step.complexBox = this->*names.complexBoxControl =
            makeTextBox(parent, names.complexBox, QStringLiteral("0"));
        this->*names.headingControl =
            makeHeading(parent, names.heading, QString::fromLatin1(names.headingText), step.realBox);
        this->*names.realLabelControl = makeLabel(parent, names.realLabel, QStringLiteral("Real"), step.realBox);
        this->*names.complexLabelControl =
            makeLabel(parent, names.complexLabel, QStringLiteral("Complex"), step.complexBox);
        step.button = this->*names.buttonControl =
            makeButton(parent, names.button, QString::fromLatin1(names.buttonText));
        step.listLabel = this->*names.listControl = makeLabel(parent, names.listLabel, step.list.text());
        step.listLabel->setWordWrap(true);
        // The lambda keeps references to this editor and to its m_poles or m_zeros, so the editor
        // must stay at the same address for as long as the button can be clicked.
        QObject::connect(step.button, &QPushButton::clicked, parent, [this, &step] { addRoot(step); });
        bindEnterToStep(step.realBox, step.button);
        bindEnterToStep(step.complexBox, step.button);
    }

    GainTxt = makeTextBox(parent, "GainTxt", gainPreset);
    Label6 = makeLabel(parent, "Label6", QStringLiteral("Gain"), GainTxt);
    InputTxt = makeTextBox(parent, "InputTxt");
    Label7 = makeLabel(parent, "Label7", QStringLiteral("Input Name"), InputTxt);
    OutputTxt = makeTextBox(parent, "OutputTxt");
    l1 = makeLabel(parent, "l1", QStringLiteral("Output Name"), OutputTxt);
}

void ZpkEditor::restartLists()
{
    // Only the lists and their labels are reset. Roots already in the record stay there until new
    // ones overwrite them from index 0, and the count tells how many are current.
    for (RootStep* step : {&m_poles, &m_zeros}) {
        step->list.restart();
        step->listLabel->setText(step->list.text());
    }
}

void ZpkEditor::openAdding()
{
    // A list that already holds twelve roots takes no more.
    for (RootStep* step : {&m_poles, &m_zeros})
        step->button->setEnabled(!step->list.full());
}

void ZpkEditor::addRoot(RootStep& step)
{
    // The record is asked for on every press, never kept, because the matrix dialog's answer
    // changes as it moves from cell to cell.
    ZpkPlant* zpk = m_record();
    if (!zpk || step.list.full())
        return;
    // Both boxes must hold a number; otherwise the list, the label and the record keep their
    // contents.
    const auto root = readRoot(step.realBox->text(), step.complexBox->text());
    if (!root) {
        m_prompts.showError(InvalidNumberEntry);
        return;
    }
    step.list.add(zpk->*step.roots, *root);
    step.listLabel->setText(step.list.text());
    if (step.list.full())
        step.button->setEnabled(false);
}

bool ZpkEditor::store(ZpkPlant& zpk, std::optional<std::int32_t> frequency, unsigned char discrete,
                      NameForm form) const
{
    // Both numbers are checked before the first write, so a refused call leaves `zpk` as it was.
    // The caller parses the frequency and passes an empty optional when that failed.
    const auto gain = textToFloat(GainTxt->text());
    if (!gain || !frequency) {
        m_prompts.showError(InvalidNumberEntry);
        return false;
    }
    zpk.Gain = *gain;
    writeFixedName(zpk.InputName, InputTxt->text(), form);
    zpk.IsDiscrete = discrete;
    zpk.NumPoles = m_poles.list.count();
    zpk.NumZeros = m_zeros.list.count();
    writeFixedName(zpk.OutputName, OutputTxt->text(), form);
    zpk.Frequency = *frequency;
    return true;
}

} // namespace zelk
