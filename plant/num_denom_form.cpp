#include "plant/num_denom_form.h"

namespace zelk {

NumDenomForm::NumDenomForm(IEngine& engine, IPrompts& prompts, QWidget* owner)
    : QDialog(owner), m_engine(engine), m_prompts(prompts)
{
    setObjectName(QStringLiteral("NumDenomForm"));
    setWindowTitle(QStringLiteral("Transfer Function"));
}

} // namespace zelk
