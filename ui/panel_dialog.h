// PanelDialog: what every dialog of the panel does the same way around its
// own entry.
//
// A dialog is made once with the main window as its owner, then only hidden
// and shown again; it is modal, and its Activate step runs at every showing.
// Its border comes from one table (Fixed: no minimize or maximize box, kept
// out of the task bar; Sizable: a resizable border with both boxes), and a
// dialog of either kind stays a dialog window owned by the main window. A
// dialog that the task bar lists is still owned and modal, but its window is
// of the normal type, as the task bar lists no owned dialog-type window.
// Cancel, the title-bar close box and, where the dialog lets it, Esc end a
// showing as Cancel. GetSuccess is the result of the last showing that
// ended: true when it ended by an accepted OK. A dialog whose new showing
// starts unsuccessful says so in its Activate step (forgetSuccess()).
//
// None of the push buttons is a default button (auto-default is off), so Qt
// itself does nothing on Enter; a dialog may let Enter press the focused
// button instead, as Space does.
#pragma once

#include "engine/iengine.h"
#include "ui/prompts.h"

#include <QDialog>

class QHBoxLayout;
class QPushButton;

namespace zelk {

enum class Border { Fixed, Sizable };
enum class EscapeKey { Cancels, DoesNothing };
enum class EnterKey { Unbound, PressesFocusedButton };
enum class TaskBar { Unlisted, Listed };

struct DialogKind {
    Border border;
    EscapeKey escape;
    EnterKey enter;
    TaskBar taskBar = TaskBar::Unlisted;
};

// Every kind of dialog the panel has, in one table. Plant dialogs leave Esc
// to cancel and Enter to the focused control; run-setting dialogs let Enter
// press the focused button, and those without a cancelling Esc ignore it.
inline constexpr DialogKind FixedPlantDialog{Border::Fixed, EscapeKey::Cancels, EnterKey::Unbound};
inline constexpr DialogKind SizablePlantDialog{Border::Sizable, EscapeKey::Cancels, EnterKey::Unbound};
// A plant dialog whose entry is too long to lose to a stray Esc.
inline constexpr DialogKind SizablePlantDialogEscIgnored{Border::Sizable, EscapeKey::DoesNothing, EnterKey::Unbound};
inline constexpr DialogKind ListedSizablePlantDialog{Border::Sizable, EscapeKey::Cancels, EnterKey::Unbound,
                                                    TaskBar::Listed};
inline constexpr DialogKind SettingDialog{Border::Fixed, EscapeKey::Cancels, EnterKey::PressesFocusedButton};
inline constexpr DialogKind SettingDialogEscIgnored{Border::Fixed, EscapeKey::DoesNothing,
                                                    EnterKey::PressesFocusedButton};
inline constexpr DialogKind SizableSettingDialogEscIgnored{Border::Sizable, EscapeKey::DoesNothing,
                                                           EnterKey::PressesFocusedButton};

// The window flags of each border kind.
Qt::WindowFlags dialogWindowFlags(Border border);

class PanelDialog : public QDialog {
    Q_OBJECT
public:
    bool GetSuccess() const { return m_success; }

public Q_SLOTS:
    void done(int result) override;

protected:
    PanelDialog(IEngine& engine, IPrompts& prompts, QWidget* owner, const char* name, const QString& title,
                DialogKind kind);

    virtual void Activate() {}
    void forgetSuccess() { m_success = false; }

    // The one way a dialog reports a refusal, as the engine's Status is its
    // one: what box says so, and what becomes of the showing.
    struct Refusal {
        enum class Box {
            None,          // the dialog says nothing
            EngineRefused, // an error box that also shows the engine's reason
            Entry,         // an error box about what was entered
            EntryNotice,   // a plain notice about what was entered
        };
        enum class Then { StaysOpen, EndsRefused, EndsAccepted };
        Box box = Box::None;
        QString text;
        Then then = Then::EndsRefused;

        // The engine said no: its box, and the showing ends refused.
        static Refusal byEngine(const QString& text) { return {Box::EngineRefused, text, Then::EndsRefused}; }
        // The engine said no, the dialog says nothing, the showing ends refused.
        static Refusal unreported() { return {Box::None, {}, Then::EndsRefused}; }
        // The engine's no is shown, yet the dialog reports no outcome: the
        // showing ends as accepted all the same.
        static Refusal shownThenAccepted(const QString& text)
        {
            return {Box::EngineRefused, text, Then::EndsAccepted};
        }
        // What was entered cannot be taken: a box, the dialog stays open.
        static Refusal ofEntry(const QString& text, BoxStyle style = BoxStyle::Error)
        {
            return {style == BoxStyle::Error ? Box::Entry : Box::EntryNotice, text, Then::StaysOpen};
        }
    };

    // Shows the refusal's box, then ends the showing as it says. From
    // Activate, before the showing is under way, the ending waits until it is.
    void refuse(const Refusal& refusal);
    // The engine's answer ends the showing: accepted when nonzero, else
    // refused as `refusal` says.
    void finishOk(unsigned char result, const Refusal& refusal);

    // OK at the left and Cancel at the right; Cancel ends the showing.
    QHBoxLayout* okCancelRow(QPushButton*& ok, const char* okName, QPushButton*& cancel);

    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

    IEngine& m_engine;
    IPrompts& m_prompts;

private:
    DialogKind m_kind;
    bool m_success = false;
    bool m_activating = false;
};

} // namespace zelk
