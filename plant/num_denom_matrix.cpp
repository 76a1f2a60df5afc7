#include "plant/num_denom_matrix.h"

namespace zelk {

NumDenomMatrix::NumDenomMatrix(IEngine& engine, IPrompts& prompts, QWidget* owner)
    : QDialog(owner), m_engine(engine), m_prompts(prompts)
{
    setObjectName(QStringLiteral("NumDenomMatrix"));
    setWindowTitle(QStringLiteral("Form1"));
}

} // namespace zelk
