#include "settings/set_dmethod_form.h"

#include "abi/records.h"

#include <QVBoxLayout>

namespace zelk {

SetDMethodForm::SetDMethodForm(IEngine& engine, IPrompts& prompts, QWidget* owner)
    : MethodForm(engine, prompts, owner, "SetDMethodForm", QStringLiteral("Discretization Method"),
                 SizableSettingDialogEscIgnored)
{
    ForwardOpt = addOption("ForwardOpt", QStringLiteral("Forward"), Forward);
    BackwardOpt = addOption("BackwardOpt", QStringLiteral("Backward"), Backward);
    BIlinearOpt = addOption("BIlinearOpt", QStringLiteral("Bilinear"), Bilinear);
    m_column->addStretch();
    addOkCancel();
}

void SetDMethodForm::Ok()
{
    // With no option selected the engine gets the bilinear method.
    // This dialog reports no outcome: refused or not, the showing ends accepted.
    finishOk(m_engine.CallSetDiscretizationMethod(chosenCode(Bilinear)),
             Refusal::shownThenAccepted(QStringLiteral("Error Setting Discretization Method")));
}

} // namespace zelk
