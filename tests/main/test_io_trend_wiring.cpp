// The main window opens the IO Trend and hands it what its monitor fetches,
// without a change to the monitor's own engine calls.
#include "main/zelk_main.h"

#include "engine/fixed_name.h"
#include "trend/io_trend_form.h"
#include "tests/support/fake_engine.h"
#include "tests/support/fake_prompts.h"

#include <QLabel>
#include <QTest>

using namespace zelk;
using zelk::test::FakeEngine;
using zelk::test::FakePrompts;
using zelk::test::Routine;
using zelk::test::RoutineList;

// Drives a real main window over a fake engine that records its calls, and reads the result back
// from the trend form and its store. The first test follows the form through opening, closing and
// reopening. The second lets one snapshot travel from the engine through two monitor ticks into
// the store, then checks both the engine calls and the stored sample.
class TestIoTrendWiring : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void opensOnceAndShowsAgain()
    {
        FakeEngine engine;
        FakePrompts prompts;
        ZelkMain window(engine, prompts);
        window.show();
        QVERIFY(!window.ioTrendForm());
        window.showIoTrend();
        IoTrendForm* trend = window.ioTrendForm();
        QVERIFY(trend && trend->isVisible());
        QCOMPARE(trend->windowTitle(), QStringLiteral("IO Trend"));
        QCOMPARE(trend->parentWidget(), &window);
        trend->close();
        window.showIoTrend();
        // The same pointer as before closing shows that the form is kept and shown again, not
        // built anew.
        QCOMPARE(window.ioTrendForm(), trend);
        QVERIFY(trend->isVisible());
    }

    void monitorSnapshotsReachTheTrend()
    {
        FakeEngine engine; // no history: the trend draws the snapshots
        FakePrompts prompts;
        ZelkMain window(engine, prompts);
        window.showIoTrend();
        QVERIFY(window.ioTrendForm()->findChild<QLabel*>(QStringLiteral("CoarseLbl"))->isVisible());
        IoSnapshot snapshot{};
        snapshot.TimeMs = 1500;
        snapshot.NumIoInputs = 1;
        snapshot.NumIoOutputs = 1;
        writeFixedName(snapshot.IoInputNames[0], QStringLiteral("u"), NameForm::Terminated);
        writeFixedName(snapshot.IoOutputNames[0], QStringLiteral("y"), NameForm::Terminated);
        snapshot.IoInputValues[0] = 0.5f;
        // Dropping the calls made so far leaves only those of the two ticks below to be compared.
        engine.clearCalls();
        // The single queued 1 serves the first tick, so CallFetchIOMsg follows it; the second
        // tick's CallHasIOMsgs is followed by no fetch, which gives four calls and then three.
        engine.queueResults(Routine::CallHasIOMsgs, {1});
        engine.setFillRecord(Routine::CallFetchIOMsg, snapshot);
        window.onUpdateInfoTimer();
        window.onUpdateInfoTimer(); // no snapshot: nothing more for the trend
        QCOMPARE(engine.routines(), RoutineList({Routine::CallHasInfoMsgs, Routine::CallHasCriticalMsgs, Routine::CallHasIOMsgs,
                                                  Routine::CallFetchIOMsg, Routine::CallHasInfoMsgs,
                                                  Routine::CallHasCriticalMsgs, Routine::CallHasIOMsgs}));
        const TrendStore& store = window.ioTrendForm()->store();
        QCOMPARE(store.fine().size(), 1);
        QCOMPARE(store.fine().timeAt(0), 1500);
        // Input names come before output names, so u from the inputs is signal 0 and y from the
        // outputs is signal 1.
        QCOMPARE(store.names(), (QStringList{"u", "y"}));
        QCOMPARE(store.fine().lowAt(0, 0), 0.5f);
    }
};

QTEST_MAIN(TestIoTrendWiring)
#include "test_io_trend_wiring.moc"
