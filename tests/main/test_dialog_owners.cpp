// Every dialog the main window opens is a modal dialog window owned by
// (transient for) the main window, with the border its kind gives it.
#include "main/zelk_main.h"

#include "tests/support/fake_engine.h"
#include "tests/support/fake_prompts.h"

#include <QDialog>
#include <QPushButton>
#include <QTest>
#include <QWindow>

using namespace zelk;
using namespace zelk::test;

class TestDialogOwners : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void ownedByTheMainWindow_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<bool>("sizable");
        QTest::newRow("state space") << "SetPlantSSBtn" << "StateSpaceForm" << false;
        QTest::newRow("transfer function") << "SetPlantTFBtn" << "NumDenomForm" << false;
        QTest::newRow("ZPK") << "SetPlantZPK" << "ZPKForm" << false;
        QTest::newRow("TF matrix") << "SetPlantTfMatrixBtn" << "NumDenomMatrix" << true;
        QTest::newRow("ZPK matrix") << "SetPlantZPKMatrixBtn" << "ZpkMatrixForm" << false;
        QTest::newRow("nonlinear") << "NonlinearBtn" << "NonlinearForm" << true;
        QTest::newRow("initial conditions") << "SetInitialConditionsBtn" << "InitialCondForm" << false;
        QTest::newRow("discretization") << "SetDMethod" << "SetDMethodForm" << true;
        QTest::newRow("IO method") << "UpdateMethodBtn" << "IOUpdateForm" << false;
        QTest::newRow("pseudo port") << "AddPortBtn" << "PseudoPortForm" << false;
        QTest::newRow("port schedule") << "SchedPhyPortsBtn" << "SchedulePortForm" << false;
    }
    void ownedByTheMainWindow()
    {
        QFETCH(QString, button);
        QFETCH(QString, dialog);
        QFETCH(bool, sizable);

        FakeEngine engine;
        FakePrompts prompts;
        ZelkMain window(engine, prompts);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        int shown = 0;
        window.setDialogRunner([&](QDialog& form) {
            ++shown;
            form.show();
            QCOMPARE(form.objectName(), dialog);
            QCOMPARE(form.parentWidget(), &window);
            QCOMPARE(form.windowType(), Qt::Dialog);
            QVERIFY(form.windowHandle());
            QCOMPARE(form.windowHandle()->transientParent(), window.windowHandle());
            QCOMPARE(form.windowModality(), Qt::ApplicationModal);
            const Qt::WindowFlags flags = form.windowFlags();
            QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
            QCOMPARE(flags.testFlag(Qt::WindowMinimizeButtonHint), sizable);
            QCOMPARE(flags.testFlag(Qt::WindowMaximizeButtonHint), sizable);
            QCOMPARE(flags.testFlag(Qt::MSWindowsFixedSizeDialogHint), !sizable);
            form.reject();
        });
        window.findChild<QPushButton*>(button)->click();
        QCOMPARE(shown, 1);
    }
};

QTEST_MAIN(TestDialogOwners)
#include "test_dialog_owners.moc"
