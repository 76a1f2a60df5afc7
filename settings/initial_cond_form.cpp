#include "settings/initial_cond_form.h"

namespace zelk {

InitialCondForm::InitialCondForm(IEngine& engine, IPrompts& prompts, QWidget* owner)
    : QDialog(owner), m_engine(engine), m_prompts(prompts)
{
    setObjectName(QStringLiteral("InitialCondForm"));
    setWindowTitle(QStringLiteral("Initial Conditions"));
}

} // namespace zelk
