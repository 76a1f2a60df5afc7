#pragma once

#include "engine/iengine.h"
#include "engine/prompts.h"

#include <QDialog>

namespace zelk {

// Placeholder until the dialog is built: opens and closes, never succeeds.
class PseudoPortForm : public QDialog {
    Q_OBJECT
public:
    PseudoPortForm(IEngine& engine, IPrompts& prompts, QWidget* owner);
    bool GetSuccess() const { return false; }

private:
    IEngine& m_engine;
    IPrompts& m_prompts;
};

} // namespace zelk
