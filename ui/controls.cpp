/*
 * Creates Qt widgets with the shared settings and object names that windows use, and small layouts
 * to hold them. The widget builders pass through one naming helper, and the heading builder
 * extends the plain label. Widgets belong to the parent they are given, while layouts are returned
 * without one, so the caller has to install them.
 */
#include "ui/controls.h"

#include "engine/number_text.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace zelk {
namespace {

// Returns the pointer in its own type, so a builder can create, name and return a control in one
// expression.
template <typename Control>
Control* named(Control* control, const char* name)
{
    control->setObjectName(QLatin1String(name));
    return control;
}

} // namespace

QPushButton* makeButton(QWidget* parent, const char* name, const QString& text)
{
    auto* button = named(new QPushButton(text, parent), name);
    button->setAutoDefault(false);
    return button;
}

QLineEdit* makeTextBox(QWidget* parent, const char* name, const QString& text)
{
    return named(new QLineEdit(text, parent), name);
}

// Measures with the font the box has at the time of the call, so a font set later is not taken
// into account.
void narrowTextBox(QLineEdit* box, int characters)
{
    // Room for the frame and the text margins, as Qt's own size hint keeps.
    constexpr int Frame = 12;
    box->setMaximumWidth(box->fontMetrics().horizontalAdvance(QString(characters, QLatin1Char('0'))) + Frame);
}

QCheckBox* makeCheck(QWidget* parent, const char* name, const QString& text)
{
    return named(new QCheckBox(text, parent), name);
}

QRadioButton* makeOption(QWidget* parent, const char* name, const QString& text)
{
    return named(new QRadioButton(text, parent), name);
}

QGroupBox* makeFrame(QWidget* parent, const char* name, const QString& title)
{
    return named(new QGroupBox(title, parent), name);
}

QListWidget* makeList(QWidget* parent, const char* name)
{
    auto* list = named(new QListWidget(parent), name);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    // Lines keep the order in which they were added, so a row number can stand for a position in
    // the caller's data.
    list->setSortingEnabled(false);
    list->setUniformItemSizes(true); // lines are plain text; keeps large refreshes cheap
    return list;
}

QLabel* makeLabel(QWidget* parent, const char* name, const QString& text, QWidget* buddy)
{
    auto* label = named(new QLabel(text, parent), name);
    // Captions are shown as they stand, never as rich text.
    label->setTextFormat(Qt::PlainText);
    if (buddy)
        label->setBuddy(buddy);
    return label;
}

QLabel* makeHeading(QWidget* parent, const char* name, const QString& text, QWidget* buddy)
{
    QLabel* heading = makeLabel(parent, name, text, buddy);
    // Changes a copy of the label's font, so family and size stay as they were and just the weight
    // differs.
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    return heading;
}

QVBoxLayout* captioned(QLabel* caption, QWidget* control, int stretch)
{
    // Replaces a buddy the label was given earlier. The stretch goes to the control, so the
    // caption keeps its height when the column grows.
    caption->setBuddy(control);
    auto* column = new QVBoxLayout;
    column->addWidget(caption);
    column->addWidget(control, stretch);
    return column;
}

QBoxLayout* okCancelBox(QPushButton* ok, QPushButton* cancel, Qt::Orientation orientation)
{
    // A plain QBoxLayout, because the direction is known only at run time.
    auto* box = new QBoxLayout(orientation == Qt::Horizontal ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    box->addStretch();
    box->addWidget(ok);
    box->addWidget(cancel);
    return box;
}

void closeOnEscapeAndCtrlW(QWidget& window)
{
    for (const QKeySequence& keys : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)}) {
        auto* shortcut = new QShortcut(keys, &window);
        // Works whichever child of the window has the focus. The shortcuts are children of the
        // window and are deleted with it.
        shortcut->setContext(Qt::WindowShortcut);
        QObject::connect(shortcut, &QShortcut::activated, &window, &QWidget::close);
    }
}

QComboBox* makeNumberList(QWidget* parent, const char* name, int first, int last)
{
    auto* list = named(new QComboBox(parent), name);
    list->setEditable(false);
    for (int n = first; n <= last; ++n)
        list->addItem(intToText(n));
    // Must come after the loop, since a combo box selects its first item by itself when it is
    // added to an empty list.
    list->setCurrentIndex(-1);
    return list;
}

int selectedCount(const QComboBox* list)
{
    // Counts positions, not the numbers shown: in a list from 1 the third entry gives 3, its own
    // number, but in a list from 0 it shows 2 and still gives 3.
    return list->currentIndex() < 0 ? 0 : list->currentIndex() + 1;
}

} // namespace zelk
