// TestSignalForm: the window "Test Signals". One row per input of the
// device that carries a test signal, with its kind, its parameters and
// "Apply", and a line saying what the engine holds for it now.
//
// A window beside the main window rather than a dialog: the user changes a
// signal while watching the run. It learns the inputs from the port list
// (CallGetPhysicalPortInfo) and what each carries from the engine
// (CallGetTestSignal) each time it is shown; it keeps nothing of its own.
// An engine without the test-signal routines gets a window that says so and
// offers nothing.
#pragma once

#include "engine/iengine.h"
#include "ui/prompts.h"

#include <QByteArray>
#include <QString>
#include <QWidget>

#include <array>
#include <memory>
#include <vector>

class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;

namespace zelk {

// What a port carries as one line, e.g. "step at 1 s from 0 V to 2 V";
// `analog` says whether levels are volts or a digital input's bits.
QString testSignalText(std::int32_t kind, const float* params, int count, bool analog);

class TestSignalForm : public QWidget {
    Q_OBJECT
public:
    TestSignalForm(IEngine& engine, IPrompts& prompts, QWidget* parent = nullptr);
    ~TestSignalForm() override;

    // Builds the rows anew from what the engine lists and holds.
    void refresh();

protected:
    void showEvent(QShowEvent* event) override;

private:
    struct Row {
        QByteArray port; // as the engine names it, trailing blanks cut
        bool analog = true;
        QLabel* portLbl = nullptr;
        QComboBox* kindComboBox = nullptr;
        std::array<QLabel*, TestSignalMaxParams> paramLbls{};
        std::array<QLineEdit*, TestSignalMaxParams> paramTxts{};
        QPushButton* applyBtn = nullptr;
        QLabel* holdsLbl = nullptr;
    };
    void buildControls();
    void clearRows();
    void addRow(const QByteArray& port, bool analog, std::int32_t kind, const float* params, int count);
    void showKind(Row& row);
    // Reads what the engine holds for the row's port and shows it.
    void showHeld(Row& row, bool withEntry);
    // The line under the row says what the port carries; with the entry,
    // the kind and boxes show it too.
    void showSignal(Row& row, std::int32_t kind, const float* params, int count, bool withEntry);
    void onApply(Row& row);

    IEngine& m_engine;
    IPrompts& m_prompts;
    std::vector<std::unique_ptr<Row>> m_rows; // the controls' handlers hold their row

    QLabel* NoSignalsLbl = nullptr;
    QWidget* SignalsArea = nullptr;
    QGridLayout* m_grid = nullptr;
    QPushButton* CloseBtn = nullptr;
};

} // namespace zelk
