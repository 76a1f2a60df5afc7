#include "ui/panel_dialog.h"

#include "ui/controls.h"
#include "ui/x11_window.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QShowEvent>

namespace zelk {

Qt::WindowFlags dialogWindowFlags(Border border)
{
    // Qt::Dialog in both: only a dialog window is kept transient for (owned
    // by) the window it belongs to.
    constexpr Qt::WindowFlags common =
        Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    switch (border) {
    case Border::Fixed:
        return common | Qt::MSWindowsFixedSizeDialogHint;
    case Border::Sizable:
        return common | Qt::WindowMinMaxButtonsHint;
    }
    return common;
}

PanelDialog::PanelDialog(IEngine& engine, IPrompts& prompts, QWidget* owner, const char* name,
                         const QString& title, DialogKind kind)
    : QDialog(owner, dialogWindowFlags(kind.border)), m_engine(engine), m_prompts(prompts), m_kind(kind)
{
    setObjectName(QLatin1String(name));
    setWindowTitle(title);
    setWindowModality(Qt::ApplicationModal);
}

void PanelDialog::done(int result)
{
    m_success = result == Accepted;
    QDialog::done(result);
}

void PanelDialog::refuse(const Refusal& refusal)
{
    const auto report = [this, refusal](bool queued) {
        switch (refusal.box) {
        case Refusal::Box::None: break;
        case Refusal::Box::EngineRefused: m_prompts.showRefusal(refusal.text); break;
        case Refusal::Box::Entry: m_prompts.showError(refusal.text); break;
        case Refusal::Box::EntryNotice: m_prompts.showNotice(refusal.text); break;
        }
        // A queued ending finds the showing over already when the box took
        // long enough for the user to close the dialog.
        if (queued && !isVisible())
            return;
        if (refusal.then == Refusal::Then::EndsAccepted)
            done(Accepted);
        else if (refusal.then == Refusal::Then::EndsRefused)
            done(Rejected);
    };
    if (!m_activating) {
        report(false);
        return;
    }
    // Ending the showing from inside the show would leave exec() waiting
    // for a dialog that is already hidden, so it ends once shown.
    QMetaObject::invokeMethod(this, [report] { report(true); }, Qt::QueuedConnection);
}

void PanelDialog::finishOk(unsigned char result, const Refusal& refusal)
{
    if (result != 0)
        done(Accepted);
    else
        refuse(refusal);
}

QHBoxLayout* PanelDialog::okCancelRow(QPushButton*& ok, const char* okName, QPushButton*& cancel)
{
    ok = makeButton(this, okName, QStringLiteral("OK"));
    cancel = makeButton(this, "CancelBtn", QStringLiteral("Cancel"));
    connect(cancel, &QPushButton::clicked, this, &PanelDialog::reject);
    auto* row = new QHBoxLayout;
    row->addWidget(ok);
    row->addWidget(cancel);
    return row;
}

void PanelDialog::showEvent(QShowEvent* event)
{
    if (!event->spontaneous()) {
        m_activating = true;
        Activate();
        m_activating = false;
        // Before the window maps, which is when a task bar reads its type.
        if (m_kind.taskBar == TaskBar::Listed)
            setNormalWindowType(*this);
    }
    QDialog::showEvent(event);
}

void PanelDialog::keyPressEvent(QKeyEvent* event)
{
    const Qt::KeyboardModifiers extra = event->modifiers() & ~Qt::KeypadModifier;
    if (extra == Qt::NoModifier) {
        switch (event->key()) {
        case Qt::Key_Escape:
            if (m_kind.escape == EscapeKey::DoesNothing) {
                event->accept();
                return;
            }
            break;
        case Qt::Key_Enter:
        case Qt::Key_Return:
            if (auto* button = qobject_cast<QPushButton*>(focusWidget());
                m_kind.enter == EnterKey::PressesFocusedButton && button && button->isEnabled()
                && button->isVisible()) {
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
