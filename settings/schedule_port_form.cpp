#include "settings/schedule_port_form.h"

namespace zelk {

SchedulePortForm::SchedulePortForm(IEngine& engine, IPrompts& prompts, QWidget* owner)
    : QDialog(owner), m_engine(engine), m_prompts(prompts)
{
    setObjectName(QStringLiteral("SchedulePortForm"));
    setWindowTitle(QStringLiteral("Schedule Port"));
}

} // namespace zelk
