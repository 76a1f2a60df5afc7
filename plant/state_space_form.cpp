#include "plant/state_space_form.h"

namespace zelk {

StateSpaceForm::StateSpaceForm(IEngine& engine, IPrompts& prompts, QWidget* owner)
    : QDialog(owner), m_engine(engine), m_prompts(prompts)
{
    setObjectName(QStringLiteral("StateSpaceForm"));
    setWindowTitle(QStringLiteral("State Space"));
}

} // namespace zelk
