#pragma once

#include "abi/records.h"
#include "ui/panel_dialog.h"
#include "plant/pole_list.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace zelk {

// One zero-pole-gain model: poles and zeros added one at a time and listed
// as they come, then the gain, names, discrete flag and frequency on OK.
// A model with no poles and no zeros is a pure gain, so OK is always on.
class ZPKForm : public PanelDialog {
    Q_OBJECT
public:
    ZPKForm(IEngine& engine, IPrompts& prompts, QWidget* owner);

private:
    struct RootStep {
        QLineEdit* realBox = nullptr;
        QLineEdit* complexBox = nullptr;
        QPushButton* button = nullptr;
        QLabel* listLabel = nullptr;
        ZpkRoot (*roots)[MaxRoots] = nullptr; // the record's entries
        RootList list;
    };

    void buildControls();
    void Activate() override;
    void AddRoot(RootStep& step);
    void Ok();

    ZpkPlant m_plant{};
    RootStep m_poles{.list = RootList(PolesListHeading)};
    RootStep m_zeros{.list = RootList(ZerosListHeading)};

    QLineEdit* GainTxt = nullptr;
    QLineEdit* InputTxt = nullptr;
    QLineEdit* OutputTxt = nullptr;
    QLineEdit* FreqTxt = nullptr;
    QCheckBox* DiscreteChk = nullptr;
    QPushButton* OkBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
};

} // namespace zelk
