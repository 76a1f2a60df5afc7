/*
 * Runs what the plant dialogs share over one showing: a show triggers the derived Activate, and
 * finishOk or reject settles m_success before the dialog closes.
 */
#include "plant/plant_dialog.h"

#include "ui/controls.h"

#include <QFont>
#include <QLabel>
#include <QShowEvent>

namespace zelk {

PlantDialog::PlantDialog(IEngine& engine, IPrompts& prompts, QWidget* owner, const char* name,
                         const QString& title, Border border)
    : QDialog(owner), m_engine(engine), m_prompts(prompts)
{
    setObjectName(QLatin1String(name));
    setWindowTitle(title);
    if (border == Border::Fixed)
        setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                       | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    else
        setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                       | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
}

void PlantDialog::showEvent(QShowEvent* event)
{
    // Spontaneous show events come from the window system, for instance when a minimised window is
    // restored; Activate must not run again in the middle of a showing.
    if (!event->spontaneous())
        Activate();
    QDialog::showEvent(event);
}

void PlantDialog::reject()
{
    m_success = false;
    QDialog::reject();
}

void PlantDialog::finishOk(unsigned char result, const QString& refusal)
{
    m_success = result != 0;
    if (!m_success && !refusal.isEmpty())
        m_prompts.showError(refusal);
    // done() does not go through reject(), so m_success keeps the value set above, and it is
    // already in place when done() emits its signals.
    done(m_success ? Accepted : Rejected);
}

QLabel* makeHeading(QWidget* parent, const char* name, const QString& text, QWidget* buddy)
{
    QLabel* heading = makeLabel(parent, name, text, buddy);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    return heading;
}

} // namespace zelk
