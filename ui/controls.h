// Builders for the panel's controls, shared by every window, so a window's
// construction reads as its list of controls and every control gets its
// objectName, and every caption its buddy, the same way.
#pragma once

#include <QString>
#include <Qt>

class QAbstractButton;
class QBoxLayout;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLayout;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QVBoxLayout;
class QWidget;

namespace zelk {

// Auto-default off: Enter never presses a button just because it has focus
// or was pressed last.
QPushButton* makeButton(QWidget* parent, const char* name, const QString& text);
QLineEdit* makeTextBox(QWidget* parent, const char* name, const QString& text = QString());
// A text box no wider than `characters` digits need, so a row of many
// boxes still fits a small screen; longer text scrolls inside the box.
void narrowTextBox(QLineEdit* box, int characters);
QCheckBox* makeCheck(QWidget* parent, const char* name, const QString& text);
QRadioButton* makeOption(QWidget* parent, const char* name, const QString& text);
QGroupBox* makeFrame(QWidget* parent, const char* name, const QString& title);
// A plain single-selection list box without sorting.
QListWidget* makeList(QWidget* parent, const char* name);

// A label that captions or prompts for `buddy` (may be null for plain labels).
QLabel* makeLabel(QWidget* parent, const char* name, const QString& text, QWidget* buddy = nullptr);

// The bold heading over a group of controls, e.g. a pole or zero group.
QLabel* makeHeading(QWidget* parent, const char* name, const QString& text, QWidget* buddy = nullptr);

// The caption directly above its control; the caption becomes its buddy.
QVBoxLayout* captioned(QLabel* caption, QWidget* control, int stretch = 0);

// OK and Cancel, pushed to the end of a row (or column) by a stretch.
QBoxLayout* okCancelBox(QPushButton* ok, QPushButton* cancel, Qt::Orientation orientation = Qt::Horizontal);

// Esc and Ctrl+W close `window`, a window of its own beside the main one
// (the dialogs' Esc is their kind's, in PanelDialog).
void closeOnEscapeAndCtrlW(QWidget& window);

// A selection-only list of the numbers first..last, nothing selected.
QComboBox* makeNumberList(QWidget* parent, const char* name, int first, int last);
// The count a list stands for: the selected position plus one; 0 when nothing
// is selected.
int selectedCount(const QComboBox* list);

} // namespace zelk
