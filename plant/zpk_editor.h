// ZpkEditor: the entry of one zero-pole-gain model, the part the single ZPK
// dialog and the ZPK matrix dialog share. The single dialog edits its own
// record with it, the matrix dialog the current cell.
//
// It makes the shared controls (with the names both dialogs give them) on
// the parent the dialog hands it, and runs Add Pole and Add Zero: each
// press stores the typed root at the list's count in the record and adds
// it to the list shown, up to twelve, then the button goes off. The dialog
// lays the controls out and says when the model is stored.
#pragma once

#include "abi/fixed_name.h"
#include "abi/records.h"
#include "plant/pole_list.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace zelk {

class IPrompts;

class ZpkEditor {
public:
    using RecordSource = std::function<ZpkPlant*()>; // null: nothing to edit now

    ZpkEditor(QWidget* parent, IPrompts& prompts, const QString& gainPreset, RecordSource record);

    // Both lists empty again, as shown.
    void restartLists();
    // Add Pole and Add Zero on, each unless its list is full.
    void openAdding();
    // The gain, the names, the counts, the discrete flag and the frequency
    // into `zpk`; nothing is stored (and Invalid Number Entry is shown) when
    // the gain or the frequency is not a number.
    bool store(ZpkPlant& zpk, std::optional<std::int32_t> frequency, unsigned char discrete, NameForm form) const;

    QLabel* Label3_0 = nullptr; // "Pole"
    QLabel* Label1 = nullptr;
    QLineEdit* RealPoleTxt = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* ComplexPoleTxt = nullptr;
    QPushButton* AddPoleBtn = nullptr;
    QLabel* Zro_1 = nullptr; // "Zero"
    QLabel* Label4 = nullptr;
    QLineEdit* RealZeroTxt = nullptr;
    QLabel* Label5 = nullptr;
    QLineEdit* ComplexZeroTxt = nullptr;
    QPushButton* AddZeroBtn = nullptr;
    QLabel* Label6 = nullptr;
    QLineEdit* GainTxt = nullptr;
    QLabel* Label7 = nullptr;
    QLineEdit* InputTxt = nullptr;
    QLabel* l1 = nullptr;
    QLineEdit* OutputTxt = nullptr;
    QLabel* PolesLabel = nullptr;
    QLabel* ZerosLabel = nullptr;

private:
    // Add Pole and Add Zero: the same step over their own boxes and list.
    struct RootStep {
        QLineEdit* realBox = nullptr;
        QLineEdit* complexBox = nullptr;
        QPushButton* button = nullptr;
        QLabel* listLabel = nullptr;
        ZpkRoot (ZpkPlant::*roots)[MaxRoots] = nullptr;
        RootList list;
    };

    void addRoot(RootStep& step);

    IPrompts& m_prompts;
    RecordSource m_record;
    RootStep m_poles{nullptr, nullptr, nullptr, nullptr, &ZpkPlant::Poles, RootList(PolesListHeading)};
    RootStep m_zeros{nullptr, nullptr, nullptr, nullptr, &ZpkPlant::Zeros, RootList(ZerosListHeading)};
};

} // namespace zelk
