#include "settings/io_update_form.h"

#include "engine/number_text.h"
#include "engine/records.h"
#include "settings/run_keys.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace zelk {

IOUpdateForm::IOUpdateForm(IEngine& engine, IPrompts& prompts, QWidget* owner)
    : QDialog(owner), m_engine(engine), m_prompts(prompts)
{
    setObjectName(QStringLiteral("IOUpdateForm"));
    setWindowTitle(QStringLiteral("IO Update Method"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    buildControls();
    connect(OKBtn, &QPushButton::clicked, this, &IOUpdateForm::Ok);
    connect(CancelBtn, &QPushButton::clicked, this, &IOUpdateForm::reject);
}

void IOUpdateForm::buildControls()
{
    m_methods = new QButtonGroup(this);
    const auto addOption = [this](const char* name, const QString& caption, IOUpdateMethod code) {
        auto* option = new QRadioButton(caption, this);
        option->setObjectName(QLatin1String(name));
        m_methods->addButton(option, code);
        return option;
    };
    AllOpt = addOption("AllOpt", QStringLiteral("Push All"), PushAll);
    PeriodicOpt = addOption("PeriodicOpt", QStringLiteral("Push Periodic"), PushPeriodic);
    NoneOpt = addOption("NoneOpt", QStringLiteral("Request Only"), RequestOnly);

    PeriodTxt = new QLineEdit(QStringLiteral("0"), this);
    PeriodTxt->setObjectName(QStringLiteral("PeriodTxt"));
    Label1 = new QLabel(QStringLiteral("Period"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setBuddy(PeriodTxt);

    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setAutoDefault(false);
    CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    CancelBtn->setAutoDefault(false);

    auto* column = new QVBoxLayout(this);
    column->addWidget(AllOpt);
    column->addWidget(PeriodicOpt);
    column->addWidget(NoneOpt);
    column->addWidget(Label1);
    column->addWidget(PeriodTxt);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    column->addLayout(buttons);
    column->setSizeConstraint(QLayout::SetFixedSize); // fixed dialog border
}

void IOUpdateForm::keyPressEvent(QKeyEvent* event)
{
    if (!handleRunDialogKey(*this, *event, EscapeKey::DoesNothing))
        QDialog::keyPressEvent(event);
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
    const int checked = m_methods->checkedId();
    const std::int32_t method = checked < 0 ? PushAll : checked;
    if (m_engine.CallSetIOUpdateMethod(method, *period) == 0)
        m_prompts.showError(QStringLiteral("Error Setting IO Update Method"));
    done(Accepted);
}

} // namespace zelk
