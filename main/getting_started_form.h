// GettingStartedForm: the user guide's first run and its logs, bundled with
// the program, in a window of its own that stays open beside the main window
// while the user follows it. Its pictures are as wide as the text at most,
// so the window never scrolls sideways.
#pragma once

#include <QDialog>

class QTextBrowser;

namespace zelk {

class GettingStartedForm : public QDialog {
    Q_OBJECT
public:
    explicit GettingStartedForm(QWidget* owner);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fitPictures();

    QTextBrowser* m_text = nullptr;
    int m_fittedTo = -1; // the text's width the pictures were last fitted to
};

} // namespace zelk
