#include "settings/set_dmethod_form.h"

namespace zelk {

SetDMethodForm::SetDMethodForm(IEngine& engine, IPrompts& prompts, QWidget* owner)
    : QDialog(owner), m_engine(engine), m_prompts(prompts)
{
    setObjectName(QStringLiteral("SetDMethodForm"));
    setWindowTitle(QStringLiteral("Discretization"));
}

} // namespace zelk
