#include "settings/io_update_form.h"

#include "ui/controls.h"
#include "engine/number_text.h"
#include "abi/records.h"

#include <QLineEdit>
#include <QVBoxLayout>

namespace zelk {

IOUpdateForm::IOUpdateForm(IEngine& engine, IPrompts& prompts, QWidget* owner)
    : MethodForm(engine, prompts, owner, "IOUpdateForm", QStringLiteral("IO Update Method"),
                 SettingDialogEscIgnored)
{
    AllOpt = addOption("AllOpt", QStringLiteral("Push All"), PushAll);
    PeriodicOpt = addOption("PeriodicOpt", QStringLiteral("Push Periodic"), PushPeriodic);
    NoneOpt = addOption("NoneOpt", QStringLiteral("Request Only"), RequestOnly);
    PeriodTxt = makeTextBox(this, "PeriodTxt", QStringLiteral("0"));
    Label1 = makeLabel(this, "Label1", QStringLiteral("Period"));
    m_column->addLayout(captioned(Label1, PeriodTxt));
    addOkCancel();
    m_column->setSizeConstraint(QLayout::SetFixedSize); // fixed dialog border
}

void IOUpdateForm::Ok()
{
    // The period goes with every method; a text that is not a number keeps
    // the dialog open so the user can correct it.
    const std::optional<std::int32_t> period = textToInt(PeriodTxt->text());
    if (!period) {
        m_prompts.showError(InvalidNumberEntry);
        return;
    }
    // With no option selected the engine gets push-all.
    // This dialog reports no outcome: refused or not, the showing ends accepted.
    finishOk(m_engine.CallSetIOUpdateMethod(chosenCode(PushAll), *period),
             Refusal::shownThenAccepted(QStringLiteral("Error Setting IO Update Method")));
}

} // namespace zelk
