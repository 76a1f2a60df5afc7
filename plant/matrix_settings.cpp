/*
 * Builds one set of controls for a matrix dialog and reads the counts and the discrete flag back
 * from them. build() makes the controls first, then arranges them in three columns and returns a
 * struct of plain pointers, so copies of it refer to the same widgets. The accessors read the
 * widgets at the time of the call and need a struct that build() has filled. No signals are
 * connected here.
 */
#include "plant/matrix_settings.h"

#include "ui/controls.h"
#include "abi/records.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace zelk {

QString matrixCautionText()
{
    // The 12 is plain text, not taken from a constant, so a change of the state limit has to be
    // made here by hand.
    return QStringLiteral(
               "Take Caution when defining a plant by this method.  The total order of all of the "
               "transfer functions added together must not exceed the maximum number of states "
               "(12).  The 'is discrete' flag and the frequency must be set before entering any "
               "transfer functions.")
        + QLatin1Char('\n')
        + QStringLiteral("Outputs make up the rows of the matrix, Inputs make up the columns.  "
                         "Make sure that they match properly.");
}

MatrixSettings MatrixSettings::build(QWidget* dialog, const MatrixSettingsNames& names)
{
    MatrixSettings s;
    s.NumInputsComboBox = makeNumberList(dialog, "NumInputsComboBox", 1, MaxMatrixCols);
    s.NumLbl = makeLabel(dialog, "NumLbl", QStringLiteral("# Inputs"), s.NumInputsComboBox);
    s.NumOutputsComboBox = makeNumberList(dialog, "NumOutputsComboBox", 1, MaxMatrixRows);
    s.Labe = makeLabel(dialog, "Labe", QStringLiteral("# Outputs"), s.NumOutputsComboBox);
    s.SetInOutValsBtn = makeButton(dialog, "SetInOutValsBtn", QStringLiteral("Set Values"));
    s.DiscreteChk = makeCheck(dialog, "DiscreteChk", QStringLiteral("Is Discrete"));
    s.FreqTxt = makeTextBox(dialog, "FreqTxt", names.freqPreset);
    s.freqLabel = makeLabel(dialog, names.freqLabel, QStringLiteral("Frequency in Hz"), s.FreqTxt);
    s.caution = makeLabel(dialog, names.caution, matrixCautionText());
    // Each paragraph is one long line, so without wrapping the label would ask for its full width.
    // The minimum keeps about 48 average characters a line in the label's own font: at 7 pixels
    // each, 336 pixels.
    s.caution->setWordWrap(true);
    s.caution->setMinimumWidth(s.caution->fontMetrics().averageCharWidth() * 48);
    s.ok = makeButton(dialog, names.ok, QStringLiteral("OK"));
    s.CancelBtn = makeButton(dialog, "CancelBtn", QStringLiteral("Cancel"));

    auto* settings = new QGridLayout;
    settings->addWidget(s.NumLbl, 0, 0);
    settings->addWidget(s.NumInputsComboBox, 1, 0);
    settings->addWidget(s.Labe, 0, 1);
    settings->addWidget(s.NumOutputsComboBox, 1, 1);
    settings->addWidget(s.SetInOutValsBtn, 2, 0, 1, 2);
    settings->addWidget(s.DiscreteChk, 3, 0, 1, 2);
    settings->addWidget(s.freqLabel, 4, 0, 1, 2);
    settings->addWidget(s.FreqTxt, 5, 0, 1, 2);
    // The empty row below the controls takes the spare height, so the rows above stay together at
    // the top.
    settings->setRowStretch(6, 1);

    auto* closing = new QVBoxLayout;
    closing->addWidget(s.ok);
    closing->addWidget(s.CancelBtn);
    closing->addStretch(1);

    // Created without a parent: the caller has to place it in the dialog's layout, which then
    // takes ownership.
    s.layout = new QHBoxLayout;
    s.layout->addLayout(settings);
    s.layout->addWidget(s.caution, 1);
    s.layout->addLayout(closing);
    return s;
}

// Returns 0 while nothing is selected, so callers must allow for a matrix without columns.
int MatrixSettings::inputs() const { return selectedCount(NumInputsComboBox); }
int MatrixSettings::outputs() const { return selectedCount(NumOutputsComboBox); }
unsigned char MatrixSettings::discrete() const { return DiscreteChk->isChecked() ? 1 : 0; }

} // namespace zelk
