// What every plant dialog does the same way around its own entry: it keeps
// the success that GetSuccess reports, runs its Activate step at every
// showing, hands its record over on OK and ends a showing by Cancel, Esc or
// the title-bar close box with success false.
#pragma once

#include "engine/iengine.h"
#include "ui/prompts.h"

#include <QDialog>

class QLabel;

namespace zelk {

class PlantDialog : public QDialog {
    Q_OBJECT
public:
    bool GetSuccess() const { return m_success; }

public Q_SLOTS:
    void reject() override;

protected:
    enum class Border { Fixed, Sizable };
    PlantDialog(IEngine& engine, IPrompts& prompts, QWidget* owner, const char* name, const QString& title,
                Border border);

    void showEvent(QShowEvent* event) override;
    virtual void Activate() = 0;

    // Keeps the engine's answer as the success, shows `refusal` when it is a
    // no (nothing when `refusal` is empty) and hides the dialog.
    void finishOk(unsigned char result, const QString& refusal);

    IEngine& m_engine;
    IPrompts& m_prompts;
    bool m_success = false;
};

// The bold heading over a pole or zero group.
QLabel* makeHeading(QWidget* parent, const char* name, const QString& text, QWidget* buddy = nullptr);

} // namespace zelk
