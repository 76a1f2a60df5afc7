#include "plant/nonlinear_form.h"

namespace zelk {

NonlinearForm::NonlinearForm(IEngine& engine, IPrompts& prompts, QWidget* owner)
    : QDialog(owner), m_engine(engine), m_prompts(prompts)
{
    setObjectName(QStringLiteral("NonlinearForm"));
    setWindowTitle(QStringLiteral("Nonlinear Plant"));
}

} // namespace zelk
