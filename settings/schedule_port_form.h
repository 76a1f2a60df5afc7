// SchedulePortForm: how often the engine updates one physical port.
//
// Every showing fetches the device's ports afresh and offers their names,
// analog first, exactly as the engine wrote them (trailing spaces kept), so
// the chosen name goes back byte for byte. OK refuses periods under 25 ms
// and keeps the dialog open; otherwise it sends the schedule and hides.
#pragma once

#include "abi/records.h"
#include "ui/panel_dialog.h"

#include <QStringList>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace zelk {

// The names a port can be scheduled by: the analog ports, then the digital
// ones, each in index order. Counts beyond the record's 32 entries are
// read as 32 and negative counts as none.
QStringList schedulablePortNames(const PhysicalPortInfo& info);

class SchedulePortForm : public PanelDialog {
    Q_OBJECT
public:
    static constexpr std::int32_t MinPeriodMs = 25;

    SchedulePortForm(IEngine& engine, IPrompts& prompts, QWidget* owner);

private:
    void buildControls();

    void Activate() override;
    void Ok();

    QLabel* Label1 = nullptr;
    QComboBox* PhyPortComboBox = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* PeriodTxt = nullptr;
    QPushButton* OkBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
};

} // namespace zelk
