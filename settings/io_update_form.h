// IOUpdateForm: how the engine delivers updates of the plant's inputs and
// outputs, with the period for periodic pushing. OK hands the method and
// the period straight to the engine and reports a refusal itself; the
// dialog reports no outcome to its caller. Nothing is reset between
// showings: the option and the period text stay as the user left them.
#pragma once

#include "engine/iengine.h"
#include "engine/prompts.h"

#include <QDialog>

class QButtonGroup;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace zelk {

class IOUpdateForm : public QDialog {
    Q_OBJECT
public:
    IOUpdateForm(IEngine& engine, IPrompts& prompts, QWidget* owner);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void buildControls();
    void Ok();

    IEngine& m_engine;
    IPrompts& m_prompts;

    QButtonGroup* m_methods = nullptr; // button ids are the method codes
    QRadioButton* AllOpt = nullptr;
    QRadioButton* PeriodicOpt = nullptr;
    QRadioButton* NoneOpt = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* PeriodTxt = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
};

} // namespace zelk
