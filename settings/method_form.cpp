/*
 * Builds the column of option buttons and reads the choice back through one button group, with the
 * codes as its ids. A form calls addOption for each choice and addOkCancel last.
 */
#include "settings/method_form.h"

#include "ui/controls.h"

#include <QButtonGroup>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace zelk {

MethodForm::MethodForm(IEngine& engine, IPrompts& prompts, QWidget* owner, const char* name, const QString& title,
                       DialogKind kind)
    : PanelDialog(engine, prompts, owner, name, title, kind)
    , m_column(new QVBoxLayout(this))
    , m_options(new QButtonGroup(this))
{
}

QRadioButton* MethodForm::addOption(const char* name, const QString& caption, int code)
{
    QRadioButton* option = makeOption(this, name, caption);
    m_options->addButton(option, code);
    m_column->addWidget(option);
    return option;
}

void MethodForm::addOkCancel()
{
    m_column->addLayout(okCancelRow(OKBtn, "OKBtn", CancelBtn));
    connect(OKBtn, &QPushButton::clicked, this, [this] { Ok(); });
}

// Qt reports -1 when no button is checked, so codes must not be negative: one would be read as no
// choice.
int MethodForm::chosenCode(int none) const
{
    const int checked = m_options->checkedId();
    return checked < 0 ? none : checked;
}

} // namespace zelk
