#include "plant/zpk_matrix_form.h"

namespace zelk {

ZpkMatrixForm::ZpkMatrixForm(IEngine& engine, IPrompts& prompts, QWidget* owner)
    : QDialog(owner), m_engine(engine), m_prompts(prompts)
{
    setObjectName(QStringLiteral("ZpkMatrixForm"));
    setWindowTitle(QStringLiteral("ZPK Matrix"));
}

} // namespace zelk
