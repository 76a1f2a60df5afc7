// TfEditor: the entry of one transfer function, the part the single TF
// dialog and the TF matrix dialog share. The single dialog edits its own
// record with it, the matrix dialog the current cell.
//
// It makes the shared controls (with the names both dialogs give them) on
// the parent the dialog hands it, and runs the coefficient steps: each
// value typed into NumTxt or DenomTxt goes to the record's next coefficient
// from the highest power down, and once both polynomials are full the
// editor calls `complete`. The dialog lays the controls out and decides
// what the orders and the names open next.
#pragma once

#include "abi/fixed_name.h"
#include "abi/records.h"
#include "ui/step_entry.h"

#include <QString>

#include <functional>
#include <optional>
#include <utility>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace zelk {

class FractionBar;
class IPrompts;

class TfEditor {
public:
    // Where the fraction bar starts and where it ends before any order is set.
    struct BarTwips {
        int start;
        int end;
    };
    using RecordSource = std::function<TransferFunctionPlant*()>; // null: nothing to edit now

    TfEditor(QWidget* parent, IPrompts& prompts, BarTwips bar, RecordSource record, std::function<void()> complete);

    // Both steps back to their first coefficient, their buttons off.
    void restartCoefficients();
    // The two orders the lists stand for; Invalid Number Entry when either
    // list has no selection.
    std::optional<std::pair<int, int>> readOrders() const;
    // Stores the orders and the discrete flag in `tf`; refused (and said so)
    // when the denominator's order is below the numerator's.
    bool setOrders(TransferFunctionPlant& tf, int numOrder, int denomOrder, unsigned char discrete) const;
    // Turns both coefficient steps on.
    void openCoefficients();
    void drawFraction(const TransferFunctionPlant& tf, bool discrete);
    bool complete() const { return m_num.cursor.done && m_denom.cursor.done; }
    void writeNames(TransferFunctionPlant& tf, NameForm form) const;

    QLabel* Label1 = nullptr;
    QComboBox* OrderNumComboBox = nullptr;
    QLabel* Label2 = nullptr;
    QComboBox* OrderDenomComboBox = nullptr;
    QPushButton* SetOrderBtn = nullptr;
    QLabel* Label4 = nullptr;
    QLineEdit* InputNameTxt = nullptr;
    QLabel* Label5 = nullptr;
    QLineEdit* OutputNameTxt = nullptr;
    QLabel* NumInputLabel = nullptr;
    QLineEdit* NumTxt = nullptr;
    QPushButton* NumValBtn = nullptr;
    QLabel* DenomInputLabel = nullptr;
    QLineEdit* DenomTxt = nullptr;
    QPushButton* DenomValBtn = nullptr;
    QLabel* NumLabel = nullptr;
    FractionBar* Line1 = nullptr;
    QLabel* DenomLabel = nullptr;

private:
    // The numerator and the denominator step: one procedure over both.
    struct CoefficientStep {
        QLabel* prompt = nullptr;
        QLineEdit* box = nullptr;
        QPushButton* button = nullptr;
        QString prefix;
        float (TransferFunctionPlant::*coefficients)[MaxCoefficients] = nullptr;
        std::int32_t TransferFunctionPlant::*order = nullptr;
        ListCursor cursor;
    };

    void enterCoefficient(CoefficientStep& step);

    IPrompts& m_prompts;
    RecordSource m_record;
    std::function<void()> m_complete;
    CoefficientStep m_num;
    CoefficientStep m_denom;
};

} // namespace zelk
