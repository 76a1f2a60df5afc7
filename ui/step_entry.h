// Step-by-step entry: the cursors of the entry steps and the keyboard and
// button habits every step shares.
//
// Use: a GridCursor walks a rows x columns block row by row (the column
// running fastest), a ListCursor walks 0..count-1 (its prompt may count
// from 1). Both refuse to move once
// done, and open() tells whether a value may still be stored, so a step can
// never write past its array. bindEnterToStep() makes Enter in a step's text
// box press the step's button (only while it is enabled) and select the
// box's text, so values can be typed without the mouse.
#pragma once

#include <QString>

#include <cstdint>

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace zelk {

struct GridCursor {
    std::int16_t row = 0;
    std::int16_t column = 0;
    bool done = false;

    void restart()
    {
        row = 0;
        column = 0;
        done = false;
    }
    bool open(int rows, int columns) const
    {
        return !done && row >= 0 && row < rows && column >= 0 && column < columns;
    }
    // Moves past the element just stored; true once the block is full.
    bool advance(int rows, int columns)
    {
        if (done)
            return true;
        ++column;
        if (column >= columns) {
            column = 0;
            ++row;
            done = row >= rows;
        }
        return done;
    }
    // e.g. "State Val (" + "1,0)".
    QString prompt(const QString& prefix) const;
};

struct ListCursor {
    std::int16_t index = 0;
    bool done = false;
    // The number the prompt shows for the first value (0 or 1).
    std::int16_t firstShown = 0;

    void restart()
    {
        index = 0;
        done = false;
    }
    bool open(int count) const { return !done && index >= 0 && index < count; }
    bool advance(int count)
    {
        if (!done) {
            ++index;
            done = index >= count;
        }
        return done;
    }
    // e.g. "Input " + "1" + " in term? (y/n)".
    QString prompt(const QString& prefix, const QString& suffix = QString()) const;
};

// After a value is stored: moves the cursor on, then the prompt names the
// next value, or reads `complete` with the button off once the step is
// done. True when done.
bool advanceStep(GridCursor& cursor, int rows, int columns, QLabel* prompt, QPushButton* button,
                 const QString& prefix);
bool advanceStep(ListCursor& cursor, int count, QLabel* prompt, QPushButton* button, const QString& prefix,
                 const QString& complete = QStringLiteral("Complete"), const QString& suffix = QString());

// Prompt over text box over button, the shape of every entry step.
QVBoxLayout* stepColumn(QWidget* prompt, QWidget* box, QWidget* button);

void bindEnterToStep(QLineEdit* box, QPushButton* button);

} // namespace zelk
