/*
 * Carries a dialog through its showings: a show requested by the program runs Activate, keys go
 * through the Enter and Esc rules, and every cancel route ends in reject, which clears the success
 * flag.
 */
#include "settings/run_dialog.h"

#include "ui/controls.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QShowEvent>

namespace zelk {

RunDialog::RunDialog(IEngine& engine, IPrompts& prompts, QWidget* owner, const char* name, const QString& title,
                     Qt::WindowFlags flags, EscapeKey escape)
    : QDialog(owner, flags), m_engine(engine), m_prompts(prompts), m_escape(escape)
{
    setObjectName(QLatin1String(name));
    setWindowTitle(title);
}

// The flag is cleared first because QDialog::reject hides the dialog and emits its signals, whose
// handlers must not find an old success.
void RunDialog::reject()
{
    m_success = false;
    QDialog::reject();
}

// Only Cancel is connected here; the caller connects OK.
QHBoxLayout* RunDialog::okCancelRow(QPushButton*& ok, const char* okName, QPushButton*& cancel)
{
    ok = makeButton(this, okName, QStringLiteral("OK"));
    cancel = makeButton(this, "CancelBtn", QStringLiteral("Cancel"));
    connect(cancel, &QPushButton::clicked, this, &RunDialog::reject);
    auto* row = new QHBoxLayout;
    row->addWidget(ok);
    row->addWidget(cancel);
    return row;
}

void RunDialog::showEvent(QShowEvent* event)
{
    // Spontaneous show events come from the window system, such as a restore after minimizing, and
    // must not reset the entries.
    if (!event->spontaneous())
        Activate();
    QDialog::showEvent(event);
}

void RunDialog::keyPressEvent(QKeyEvent* event)
{
    // Keypad Enter carries the keypad modifier, so it is masked out.
    const Qt::KeyboardModifiers extra = event->modifiers() & ~Qt::KeypadModifier;
    if (extra == Qt::NoModifier) {
        switch (event->key()) {
        case Qt::Key_Escape:
            if (m_escape == EscapeKey::DoesNothing) {
                event->accept();
                return;
            }
            break;
        case Qt::Key_Enter:
        case Qt::Key_Return:
            if (auto* button = qobject_cast<QPushButton*>(focusWidget());
                button && button->isEnabled() && button->isVisible()) {
                event->accept();
                button->click();
                return;
            }
            break;
        default:
            break;
        }
    }
    QDialog::keyPressEvent(event);
}

} // namespace zelk
