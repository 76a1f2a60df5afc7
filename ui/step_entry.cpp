/*
 * Moves an entry step on: the cursor advances, then its new position becomes the prompt, or the
 * completion text once the last value is in.
 */
#include "ui/step_entry.h"

#include "engine/number_text.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace zelk {

QString GridCursor::prompt(const QString& prefix) const
{
    // The prefix must bring the opening parenthesis, as only the closing one is added here.
    return prefix + intToText(row) + QLatin1Char(',') + intToText(column) + QLatin1Char(')');
}

QString ListCursor::prompt(const QString& prefix, const QString& suffix) const
{
    return prefix + intToText(index + firstShown) + suffix;
}

namespace {

bool showStep(bool done, const QString& next, QLabel* prompt, QPushButton* button, const QString& complete)
{
    prompt->setText(done ? complete : next);
    // Nothing here enables the button again, so restarting the cursor alone leaves it off.
    if (done)
        button->setEnabled(false);
    return done;
}

} // namespace

bool advanceStep(GridCursor& cursor, int rows, int columns, QLabel* prompt, QPushButton* button,
                 const QString& prefix)
{
    // In a 2 x 3 block (0,2) moves to (1,0); after (1,2) the cursor stands at row 2, and showStep
    // drops that prompt.
    const bool done = cursor.advance(rows, columns);
    return showStep(done, cursor.prompt(prefix), prompt, button, QStringLiteral("Complete"));
}

bool advanceStep(ListCursor& cursor, int count, QLabel* prompt, QPushButton* button, const QString& prefix,
                 const QString& complete, const QString& suffix)
{
    const bool done = cursor.advance(count);
    return showStep(done, cursor.prompt(prefix, suffix), prompt, button, complete);
}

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
        // click() does nothing on a disabled button anyway, but selectAll() would still run.
        if (!button->isEnabled())
            return;
        button->click();
        box->selectAll();
    });
}

} // namespace zelk
