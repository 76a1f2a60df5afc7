#pragma once

#include "abi/records.h"
#include "plant/zpk_editor.h"
#include "ui/panel_dialog.h"

#include <memory>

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
    ~ZPKForm() override;

private:
    void buildControls();
    void Activate() override;
    void Ok();

    ZpkPlant m_plant{};
    std::unique_ptr<ZpkEditor> m_editor;

    QLabel* Label8 = nullptr;
    QLineEdit* FreqTxt = nullptr;
    QCheckBox* DiscreteChk = nullptr;
    QPushButton* OkBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
};

} // namespace zelk
