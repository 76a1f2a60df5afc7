/*
 * Keeps cursor, frame title and buttons in step during cell-by-cell entry; setFrame must come
 * first, since restart() and next() write the title through m_frame, which starts null.
 */
#include "plant/matrix_cell_walk.h"

#include <QGroupBox>
#include <QPushButton>

namespace zelk {

void MatrixCellWalk::restart()
{
    m_cursor.restart();
    m_frame->setTitle(m_cursor.prompt(m_prefix));
}

bool MatrixCellWalk::restartUnlessOpen(int outputs, int inputs)
{
    if (m_cursor.open(outputs, inputs))
        return false;
    restart();
    return true;
}

bool MatrixCellWalk::next(int outputs, int inputs, QPushButton* ok, std::initializer_list<QPushButton*> entry)
{
    if (!m_cursor.advance(outputs, inputs)) {
        m_frame->setTitle(m_cursor.prompt(m_prefix));
        return false;
    }
    // restart() does not undo this; turning the buttons back is left to the caller.
    ok->setEnabled(true);
    for (QPushButton* button : entry)
        button->setEnabled(false);
    m_frame->setTitle(QStringLiteral("Complete"));
    return true;
}

} // namespace zelk
