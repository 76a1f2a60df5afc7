/*
 * Words the prompts of the two step cursors, stacks a step's widgets and lets Enter in its box
 * press its button.
 */
#include "plant/step_entry.h"

#include "engine/number_text.h"

#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace zelk {

QString GridCursor::prompt(const QString& prefix) const
{
    // The prefix brings the opening bracket: "State Val (" with row 1, column 0 gives "State Val
    // (1,0)".
    return prefix + intToText(row) + QLatin1Char(',') + intToText(column) + QLatin1Char(')');
}

QString ListCursor::prompt(const QString& prefix) const { return prefix + intToText(index); }

QVBoxLayout* stepColumn(QWidget* prompt, QWidget* box, QWidget* button)
{
    auto* column = new QVBoxLayout;
    column->addWidget(prompt);
    column->addWidget(box);
    column->addWidget(button);
    return column;
}

void bindEnterToStep(QLineEdit* box, QPushButton* button)
{
    QObject::connect(box, &QLineEdit::returnPressed, button, [box, button] {
        if (!button->isEnabled())
            return;
        button->click();
        // With the old text selected, the next value typed replaces it, so a run of values needs
        // only the keyboard.
        box->selectAll();
    });
}

} // namespace zelk
