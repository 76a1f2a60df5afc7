#include "settings/io_update_form.h"

namespace zelk {

IOUpdateForm::IOUpdateForm(IEngine& engine, IPrompts& prompts, QWidget* owner)
    : QDialog(owner), m_engine(engine), m_prompts(prompts)
{
    setObjectName(QStringLiteral("IOUpdateForm"));
    setWindowTitle(QStringLiteral("IO Update"));
}

} // namespace zelk
