// The walk both matrix dialogs take over their cells: row by row, the
// entry frame's title naming the cell the next entry fills ("TF(0,1)"),
// "Complete" once every cell is in, then OK on and the entry buttons off.
#pragma once

#include "ui/step_entry.h"

#include <QString>

#include <initializer_list>
#include <utility>

class QGroupBox;
class QPushButton;

namespace zelk {

class MatrixCellWalk {
public:
    explicit MatrixCellWalk(QString prefix) : m_prefix(std::move(prefix)) {}

    void setFrame(QGroupBox* frame) { m_frame = frame; }
    // Back to the first cell, the title naming it.
    void restart();
    // The cell the next entry fills, if any, of an outputs x inputs matrix.
    bool open(int outputs, int inputs) const { return m_cursor.open(outputs, inputs); }
    int row() const { return m_cursor.row; }
    int column() const { return m_cursor.column; }
    // New counts: a position they no longer hold, or a matrix already
    // complete, starts again at the first cell. True when it did.
    bool restartUnlessOpen(int outputs, int inputs);
    // After a cell is stored: on to the next, named in the title; or, the
    // matrix complete, "Complete", `ok` on and `entry` off. True when complete.
    bool next(int outputs, int inputs, QPushButton* ok, std::initializer_list<QPushButton*> entry);

private:
    QString m_prefix;
    QGroupBox* m_frame = nullptr;
    GridCursor m_cursor;
};

} // namespace zelk
