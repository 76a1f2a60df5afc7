#include "plant/zpk_form.h"

namespace zelk {

ZPKForm::ZPKForm(IEngine& engine, IPrompts& prompts, QWidget* owner)
    : QDialog(owner), m_engine(engine), m_prompts(prompts)
{
    setObjectName(QStringLiteral("ZPKForm"));
    setWindowTitle(QStringLiteral("ZPK"));
}

} // namespace zelk
