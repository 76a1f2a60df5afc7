/*
 * Creates each control with its parent, which owns and deletes it, and sets the objectName by
 * which it can be found. The number lists and selectedCount() work as a pair: one fills the
 * positions, the other turns a position back into a count.
 */
#include "plant/multi_widgets.h"

#include "engine/number_text.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

namespace zelk::multi {

QLineEdit* makeTextBox(QWidget* parent, const char* name, const QString& text)
{
    auto* box = new QLineEdit(text, parent);
    box->setObjectName(QLatin1String(name));
    return box;
}

QCheckBox* makeCheck(QWidget* parent, const char* name, const QString& text)
{
    auto* check = new QCheckBox(text, parent);
    check->setObjectName(QLatin1String(name));
    return check;
}

QGroupBox* makeFrame(QWidget* parent, const char* name, const QString& title)
{
    auto* frame = new QGroupBox(title, parent);
    frame->setObjectName(QLatin1String(name));
    return frame;
}

QLabel* makeLabel(QWidget* parent, const char* name, const QString& text, QWidget* buddy)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    // Captions are shown as they stand, never as mnemonics or rich text.
    label->setTextFormat(Qt::PlainText);
    if (buddy)
        label->setBuddy(buddy);
    return label;
}

QComboBox* makeNumberList(QWidget* parent, const char* name, int first, int last)
{
    auto* list = new QComboBox(parent);
    list->setObjectName(QLatin1String(name));
    list->setEditable(false);
    for (int n = first; n <= last; ++n)
        list->addItem(intToText(n));
    // QComboBox selects the first item added to an empty list by itself; this undoes it, so that
    // no count is taken as chosen.
    list->setCurrentIndex(-1);
    return list;
}

int selectedCount(const QComboBox* list)
{
    // Matches the number shown only when the list starts at 1: in a list from 1 to 4, "3" is at
    // index 2 and gives 3.
    return list->currentIndex() < 0 ? 0 : list->currentIndex() + 1;
}

} // namespace zelk::multi
