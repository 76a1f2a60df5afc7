#include "settings/pseudo_port_form.h"

namespace zelk {

PseudoPortForm::PseudoPortForm(IEngine& engine, IPrompts& prompts, QWidget* owner)
    : QDialog(owner), m_engine(engine), m_prompts(prompts)
{
    setObjectName(QStringLiteral("PseudoPortForm"));
    setWindowTitle(QStringLiteral("Pseudo Port"));
}

} // namespace zelk
