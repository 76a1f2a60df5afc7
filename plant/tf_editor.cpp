/*
 * Enters the coefficients of one transfer function into a record that it fetches afresh for each
 * press. The orders must be in the record before the coefficient buttons are opened, because they
 * decide how many values each step takes. Numerator and denominator run through the same
 * enterCoefficient and differ only in the member pointers their steps hold. The two cursors
 * advance independently, and complete() looks at both.
 */
#include "plant/tf_editor.h"

#include "engine/fixed_name.h"
#include "engine/number_text.h"
#include "plant/poly_pattern.h"
#include "ui/controls.h"
#include "ui/prompts.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace zelk {

TfEditor::TfEditor(QWidget* parent, IPrompts& prompts, BarTwips bar, RecordSource record,
                   std::function<void()> complete)
    : m_prompts(prompts), m_record(std::move(record)), m_complete(std::move(complete))
{
    OrderNumComboBox = makeNumberList(parent, "OrderNumComboBox", 0, MaxOrder);
    Label1 = makeLabel(parent, "Label1", QStringLiteral("Order Num"), OrderNumComboBox);
    OrderDenomComboBox = makeNumberList(parent, "OrderDenomComboBox", 0, MaxOrder);
    Label2 = makeLabel(parent, "Label2", QStringLiteral("Order Denom"), OrderDenomComboBox);
    SetOrderBtn = makeButton(parent, "SetOrderBtn", QStringLiteral("Set Order"));
    InputNameTxt = makeTextBox(parent, "InputNameTxt");
    Label4 = makeLabel(parent, "Label4", QStringLiteral("Input Name"), InputNameTxt);
    OutputNameTxt = makeTextBox(parent, "OutputNameTxt");
    Label5 = makeLabel(parent, "Label5", QStringLiteral("Output Name"), OutputNameTxt);

    // Pointers to members, not addresses, say where the values go, because the record can be a
    // different one at each press.
    m_num = {nullptr, nullptr, nullptr, QStringLiteral("Enter A"),
             &TransferFunctionPlant::Num, &TransferFunctionPlant::NumOrder, {}};
    m_denom = {nullptr, nullptr, nullptr, QStringLiteral("Enter B"),
               &TransferFunctionPlant::Denom, &TransferFunctionPlant::DenomOrder, {}};
    // Each step's controls are made once, under the names the dialogs give them.
    struct StepNames {
        CoefficientStep* step;
        const char* prompt;
        // Pointers to the editor's own control fields let one loop fill both the named public
        // fields and the step's copies.
        QLabel* TfEditor::*promptControl;
        const char* box;
        QLineEdit* TfEditor::*boxControl;
        const char* button;
        QPushButton* TfEditor::*buttonControl;
    };
    const StepNames steps[] = {
        {&m_num, "NumInputLabel", &TfEditor::NumInputLabel, "NumTxt", &TfEditor::NumTxt, "NumValBtn",
         &TfEditor::NumValBtn},
        {&m_denom, "DenomInputLabel", &TfEditor::DenomInputLabel, "DenomTxt", &TfEditor::DenomTxt, "DenomValBtn",
         &TfEditor::DenomValBtn},
    };
    for (const StepNames& names : steps) {
        CoefficientStep& step = *names.step;
        // The box comes first because the label below takes it as its buddy.
        step.box = this->*names.boxControl = makeTextBox(parent, names.box);
        step.prompt = this->*names.promptControl =
            makeLabel(parent, names.prompt, step.cursor.prompt(step.prefix), step.box);
        step.button = this->*names.buttonControl = makeButton(parent, names.button, QStringLiteral("Enter Value"));
        // The handler keeps this and the step's address, so the editor must not be copied or moved
        // elsewhere after construction and must live as long as its buttons can be clicked.
        QObject::connect(step.button, &QPushButton::clicked, parent, [this, &step] { enterCoefficient(step); });
        bindEnterToStep(step.box, step.button);
    }

    // Both labels stay empty until drawFraction is first called.
    NumLabel = makeLabel(parent, "NumLabel", QString());
    DenomLabel = makeLabel(parent, "DenomLabel", QString());
    Line1 = new FractionBar(bar.start, bar.end, parent);
    Line1->setObjectName(QStringLiteral("Line1"));
}

void TfEditor::restartCoefficients()
{
    // The record's coefficients and the text in the boxes are left as they are.
    for (CoefficientStep* step : {&m_num, &m_denom}) {
        step->cursor.restart();
        step->prompt->setText(step->cursor.prompt(step->prefix));
        step->button->setEnabled(false);
    }
}

std::optional<std::pair<int, int>> TfEditor::readOrders() const
{
    const int numOrder = OrderNumComboBox->currentIndex();
    const int denomOrder = OrderDenomComboBox->currentIndex();
    // An unselected list would give order -1, which no polynomial has.
    if (numOrder < 0 || denomOrder < 0) {
        m_prompts.showError(InvalidNumberEntry);
        return std::nullopt;
    }
    return std::pair{numOrder, denomOrder};
}

bool TfEditor::setOrders(TransferFunctionPlant& tf, int numOrder, int denomOrder, unsigned char discrete) const
{
    tf.NumOrder = numOrder;
    tf.DenomOrder = denomOrder;
    tf.IsDiscrete = discrete;
    // Equal orders pass, while order 3 over order 2 is refused. The orders are already in the
    // record by then, so the caller must heed the result before opening the coefficients.
    if (denomOrder < numOrder) {
        m_prompts.showError(QStringLiteral("Denominator must be > or = numerator order"));
        return false;
    }
    return true;
}

void TfEditor::openCoefficients()
{
    NumValBtn->setEnabled(true);
    DenomValBtn->setEnabled(true);
}

void TfEditor::drawFraction(const TransferFunctionPlant& tf, bool discrete)
{
    showFraction(NumLabel, Line1, DenomLabel, tf.NumOrder, tf.DenomOrder, discrete);
}

void TfEditor::enterCoefficient(CoefficientStep& step)
{
    TransferFunctionPlant* tf = m_record();
    // With no record to edit, the press is dropped without a message.
    if (!tf)
        return;
    // A polynomial of order n has n + 1 coefficients: order 2 takes three values, at indices 0 to
    // 2. Clamping the order first keeps the index within the array.
    const int count = clampCount(tf->*step.order, MaxOrder) + 1;
    if (!step.cursor.open(count))
        return;
    // The text is read only after the cursor has agreed to take a value, so a press that it turns
    // down shows no number error. A bad number leaves the cursor in place for another try.
    const auto value = textToFloat(step.box->text());
    if (!value) {
        m_prompts.showError(InvalidNumberEntry);
        return;
    }
    (tf->*step.coefficients)[step.cursor.index] = *value;
    advanceStep(step.cursor, count, step.prompt, step.button, step.prefix, QStringLiteral("Completed"));
    // Either polynomial may be finished first; the call comes with the press that completes the
    // other one.
    if (complete())
        m_complete();
}

void TfEditor::writeNames(TransferFunctionPlant& tf, NameForm form) const
{
    // Names reach the record only through this call, not while they are typed, and the caller
    // chooses the form they are stored in.
    writeFixedName(tf.InputName, InputNameTxt->text(), form);
    writeFixedName(tf.OutputName, OutputNameTxt->text(), form);
}

} // namespace zelk
