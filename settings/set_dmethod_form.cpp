#include "settings/set_dmethod_form.h"

#include "engine/records.h"
#include "settings/run_keys.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace zelk {

SetDMethodForm::SetDMethodForm(IEngine& engine, IPrompts& prompts, QWidget* owner)
    : QDialog(owner), m_engine(engine), m_prompts(prompts)
{
    setObjectName(QStringLiteral("SetDMethodForm"));
    setWindowTitle(QStringLiteral("Discretization Method"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    buildControls();
    connect(OKBtn, &QPushButton::clicked, this, &SetDMethodForm::Ok);
    connect(CancelBtn, &QPushButton::clicked, this, &SetDMethodForm::reject);
}

void SetDMethodForm::buildControls()
{
    m_methods = new QButtonGroup(this);
    const auto addOption = [this](const char* name, const QString& caption, DiscretizationMethod code) {
        auto* option = new QRadioButton(caption, this);
        option->setObjectName(QLatin1String(name));
        m_methods->addButton(option, code);
        return option;
    };
    ForwardOpt = addOption("ForwardOpt", QStringLiteral("Forward"), Forward);
    BackwardOpt = addOption("BackwardOpt", QStringLiteral("Backward"), Backward);
    BIlinearOpt = addOption("BIlinearOpt", QStringLiteral("Bilinear"), Bilinear);

    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setAutoDefault(false);
    CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    CancelBtn->setAutoDefault(false);

    auto* column = new QVBoxLayout(this);
    column->addWidget(ForwardOpt);
    column->addWidget(BackwardOpt);
    column->addWidget(BIlinearOpt);
    column->addStretch();
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    column->addLayout(buttons);
}

void SetDMethodForm::keyPressEvent(QKeyEvent* event)
{
    if (!handleRunDialogKey(*this, *event, EscapeKey::DoesNothing))
        QDialog::keyPressEvent(event);
}

void SetDMethodForm::Ok()
{
    // With no option selected the engine gets the bilinear method.
    const int checked = m_methods->checkedId();
    const std::int32_t method = checked < 0 ? Bilinear : checked;
    if (m_engine.CallSetDiscretizationMethod(method) == 0)
        m_prompts.showError(QStringLiteral("Error Setting Discretization Method"));
    done(Accepted);
}

} // namespace zelk
