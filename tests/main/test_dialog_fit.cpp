// Every dialog opens within the room of a small screen (1920 x 1080 at
// 200 %, 960 x 540 logical pixels), with room left for its frame; fixed
// dialogs stay fixed.
#include "main/zelk_main.h"
#include "ui/screen_fit.h"

#include "tests/support/fake_engine.h"
#include "tests/support/fake_prompts.h"

#include <QDialog>
#include <QPushButton>
#include <QTest>

using namespace zelk;
using namespace zelk::test;

// Opens each dialog through its button on the main window, with a runner in place of the usual one
// that shows the form, measures it and closes it again.
class TestDialogFit : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void fitsTheSmallScreen_data()
    {
        QTest::addColumn<QString>("button");
        for (const char* button : {"SetPlantSSBtn", "SetPlantTFBtn", "SetPlantZPK", "SetPlantTfMatrixBtn",
                                   "SetPlantZPKMatrixBtn", "NonlinearBtn", "SetInitialConditionsBtn", "SetDMethod",
                                   "UpdateMethodBtn", "AddPortBtn", "SchedPhyPortsBtn"})
            QTest::newRow(button) << QString::fromLatin1(button);
    }
    void fitsTheSmallScreen()
    {
        QFETCH(QString, button);
        constexpr int FrameRoom = 16; // the window manager's borders, both sides
        // The frame's 16 pixels are taken off the width only; the height limit is used as
        // roomForWindow gives it.
        const QSize room = roomForWindow(QRect(0, 0, 960, 540), QRect(0, 0, 960, 540)) - QSize(FrameRoom, 0);
        FakeEngine engine;
        FakePrompts prompts;
        ZelkMain window(engine, prompts);
        QSize shown;
        QString name;
        // Stays true for a sizable dialog, which has no fixed size to keep.
        bool fixedStaysFixed = true;
        window.setDialogRunner([&](QDialog& form) {
            form.show();
            // Measured after show(), when the form has its final opening size.
            shown = form.size();
            name = form.objectName();
            // A fixed dialog must still have equal minimum and maximum sizes after being fitted,
            // or the user could resize it.
            if (form.windowFlags().testFlag(Qt::MSWindowsFixedSizeDialogHint))
                fixedStaysFixed = form.minimumSize() == form.maximumSize();
            form.reject();
        });
        // The click runs the handler, and with it the runner, before returning, so the captured
        // locals are filled in below.
        window.findChild<QPushButton*>(button)->click();
        qInfo("%s: %d x %d", qPrintable(name), shown.width(), shown.height());
        QVERIFY2(shown.width() <= room.width() && shown.height() <= room.height(),
                 qPrintable(QStringLiteral("%1 is %2 x %3").arg(name).arg(shown.width()).arg(shown.height())));
        QVERIFY(fixedStaysFixed);
    }
};

QTEST_MAIN(TestDialogFit)
#include "test_dialog_fit.moc"
