// Small builders for the controls of the matrix and nonlinear dialogs, so
// each dialog's construction reads as its list of controls.
#pragma once

#include <QString>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QWidget;

namespace zelk::multi {

QLineEdit* makeTextBox(QWidget* parent, const char* name, const QString& text = QString());
QCheckBox* makeCheck(QWidget* parent, const char* name, const QString& text);
QGroupBox* makeFrame(QWidget* parent, const char* name, const QString& title);
// A label that captions or prompts for `buddy` (may be null for plain labels).
QLabel* makeLabel(QWidget* parent, const char* name, const QString& text, QWidget* buddy = nullptr);
// A selection-only list of the numbers first..last, nothing selected.
QComboBox* makeNumberList(QWidget* parent, const char* name, int first, int last);

// The count a list stands for: the selected position plus one; 0 when nothing
// is selected.
int selectedCount(const QComboBox* list);

} // namespace zelk::multi
