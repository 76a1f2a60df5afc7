// The upper part that both matrix dialogs share: the two count lists with
// "Set Values", the discrete flag, the frequency, the caution and OK and
// Cancel, laid out the same way in both.
#pragma once

#include <QString>

class QCheckBox;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace zelk {

// The caution of both matrix dialogs: two paragraphs, the second on a line
// of its own.
QString matrixCautionText();

// The objectNames that differ between the two dialogs.
struct MatrixSettingsNames {
    const char* freqLabel;
    const char* caution;
    const char* ok;
    QString freqPreset;
};

struct MatrixSettings {
    QLabel* NumLbl = nullptr;
    QComboBox* NumInputsComboBox = nullptr;
    QLabel* Labe = nullptr;
    QComboBox* NumOutputsComboBox = nullptr;
    QPushButton* SetInOutValsBtn = nullptr;
    QCheckBox* DiscreteChk = nullptr;
    QLabel* freqLabel = nullptr;
    QLineEdit* FreqTxt = nullptr;
    QLabel* caution = nullptr;
    QPushButton* ok = nullptr;
    QPushButton* CancelBtn = nullptr;
    QHBoxLayout* layout = nullptr; // settings, caution, OK and Cancel side by side

    static MatrixSettings build(QWidget* dialog, const MatrixSettingsNames& names);

    // The counts the lists stand for; 0 when a list has no selection.
    int inputs() const;
    int outputs() const;
    unsigned char discrete() const;
};

} // namespace zelk
