// GettingStartedForm: the user guide's first run, bundled with the program,
// in a window of its own that stays open beside the main window while the
// user follows it.
#pragma once

#include <QDialog>

class QTextBrowser;

namespace zelk {

class GettingStartedForm : public QDialog {
    Q_OBJECT
public:
    explicit GettingStartedForm(QWidget* owner);

private:
    QTextBrowser* m_text = nullptr;
};

} // namespace zelk
