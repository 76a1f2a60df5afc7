/*
 * Runs the main window against a recording engine and scripted prompts, and checks what a user
 * sees and which engine routines get called. Each test builds its own engine, prompts and window,
 * in that order, because the window takes the other two and must be destroyed before them. Clicks
 * go through the real buttons, found by objectName. The engine's call list then shows the order of
 * the calls, and the prompt list shows what was reported. Tests that compare the whole list clear
 * it first, since building the window already records InitDll.
 */
#include "main/zelk_main.h"

#include "tests/support/fake_engine.h"
#include "tests/support/fake_prompts.h"

#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace zelk;
using namespace zelk::test;

class TestZelkMain : public QObject {
    Q_OBJECT

    QPushButton* button(ZelkMain& window, const char* name)
    {
        // findChild searches the whole widget tree, so a button inside a group box is found as
        // well.
        auto* found = window.findChild<QPushButton*>(QLatin1String(name));
        // A helper that returns a value cannot use QVERIFY, which returns nothing, so a wrong name
        // aborts the run.
        if (!found)
            qFatal("no button %s", name);
        return found;
    }

private Q_SLOTS:
    void startUp()
    {
        // Starting from the temp directory gives the later currentPath check its meaning: it
        // passes because the window moved to the application's directory, not because the test was
        // started there.
        QDir::setCurrent(QDir::tempPath());
        FakeEngine engine;
        FakePrompts prompts;
        ZelkMain window(engine, prompts);

        QCOMPARE(window.objectName(), QStringLiteral("ZELK_Main"));
        QCOMPARE(window.windowTitle(), QStringLiteral("ZELK Main"));
        QCOMPARE(engine.routines(), RoutineList{Routine::InitDll}); // nothing read at start-up
        QCOMPARE(QDir::currentPath(), QCoreApplication::applicationDirPath());
        QCOMPARE(window.infoMsgCount(), std::int16_t{0});
        QCOMPARE(window.criticalMsgCount(), std::int16_t{0});

        // This loop would also pass with no lists at all; the count of 7 after it rules that out.
        for (auto* list : window.findChildren<QListWidget*>())
            QVERIFY2(list->count() == 0, qPrintable(list->objectName()));
        QCOMPARE(window.findChildren<QListWidget*>().size(), 7);
        // The comparison works both ways: RemovePortBtn must be disabled, and any other button
        // must be enabled.
        for (auto* b : window.findChildren<QPushButton*>())
            QVERIFY2(b->isEnabled() == (b->objectName() != QLatin1String("RemovePortBtn")),
                     qPrintable(b->objectName()));

        auto* timer = window.findChild<QTimer*>(QStringLiteral("UpdateInfoTimer"));
        QVERIFY(timer);
        QVERIFY(timer->isActive());
        QCOMPARE(timer->interval(), 250);
        QVERIFY(prompts.shown.empty());
    }

    void captions_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        // The objectName serves as both row tag and lookup key, so a failing row names its
        // control. Captions may repeat, such as "Load" for plants and for ports, but names may
        // not.
        const char* rows[][2] = {
            {"StartBtn", "Start"}, {"StopBtn", "Stop"}, {"IsReadyBtn", "Is Ready"},
            {"RequestIOUpdateBtn", "Update IO"}, {"UpdateMethodBtn", "IO Method"},
            {"SetPlantSSBtn", "Set Plant State Space"}, {"SetPlantZPK", "Set ZPK"},
            {"SetPlantZPKMatrixBtn", "Set ZPK Matrix"}, {"SetPlantTFBtn", "Set Plant TF"},
            {"SetPlantTfMatrixBtn", "Set TF Matrix"}, {"NonlinearBtn", "Set Nonlinear"},
            {"SetInitialConditionsBtn", "Set Init. Cond"}, {"SetDMethod", "Discretization"},
            {"LoadPlantBtn", "Load"}, {"SavePlantBtn", "Save"}, {"ClearPlantBtn", "Clear"},
            {"GetPhyPortsBtn", "Get Phy Ports"}, {"SchedPhyPortsBtn", "Sched Update"},
            {"LoadPortsBtn", "Load"}, {"AddPortBtn", "Add New"}, {"SavePortsBtn", "Save"},
            {"RemovePortBtn", "Remove"}, {"ClearPortsBtn", "Clear"},
            {"LogIoBtn", "Log Io"}, {"StopIoLogBtn", "Stop Io Log"}, {"LogInfoBtn", "Log Info"},
            {"StopInfoLogBtn", "Stop Info"}, {"LogCriticalBtn", "Log Critical"},
            {"StopCriticalLogBtn", "Stop Critical"},
            {"Frame2", "Specification"}, {"Frame3", "Pseudo Port Mapping"}, {"Frame1", "Logs"},
            {"Label2", "Plant Specification"}, {"Label6", "Physical Ports"},
            {"Label3", "Pseudo Ports"}, {"Label8", "Port Info (Click Port Name for Info)"},
            {"Label7", "Info Messages"}, {"Label4", "Critical Messages"}, {"Label5", "IO"},
        };
        for (const auto& row : rows)
            QTest::newRow(row[0]) << QString::fromLatin1(row[0]) << QString::fromLatin1(row[1]);
    }
    void captions()
    {
        QFETCH(QString, name);
        QFETCH(QString, caption);
        FakeEngine engine;
        FakePrompts prompts;
        ZelkMain window(engine, prompts);
        // The rows mix buttons, labels and group boxes, so the lookup uses their common base and
        // reads the caption as a Qt property. Group boxes keep it in "title", the others in
        // "text". Asking for the wrong one gives an invalid value, which turns into an empty
        // string and fails the comparison.
        QObject* control = window.findChild<QObject*>(name);
        QVERIFY(control);
        const QByteArray property = name.startsWith(QLatin1String("Frame")) ? "title" : "text";
        QCOMPARE(control->property(property).toString(), caption);
    }

    // Each list's heading names it for screen readers.
    void listCaptionsAreBuddies()
    {
        FakeEngine engine;
        FakePrompts prompts;
        ZelkMain window(engine, prompts);
        const char* pairs[][2] = {{"Label2", "PlantSpecList"}, {"Label6", "PhyPortList"},
                                  {"Label3", "PseudoPortList"}, {"Label8", "PseudoPortInfoList"},
                                  {"Label7", "InfoMsgList"}, {"Label4", "CriticalMsgList"},
                                  {"Label5", "IoUpdateList"}};
        for (const auto& pair : pairs) {
            auto* label = window.findChild<QLabel*>(QLatin1String(pair[0]));
            // The buddy is tested before it is used, so a label without one fails the test instead
            // of crashing it.
            QVERIFY(label && label->buddy());
            QCOMPARE(label->buddy()->objectName(), QLatin1String(pair[1]));
        }
    }

    void runControls()
    {
        FakeEngine engine;
        FakePrompts prompts;
        ZelkMain window(engine, prompts);
        engine.clearCalls();
        button(window, "StartBtn")->click();
        // Start is pressed twice to show that the window does not filter repeats: both presses
        // must reach the engine.
        button(window, "StartBtn")->click();
        button(window, "StopBtn")->click();
        button(window, "RequestIOUpdateBtn")->click();
        // The parentheses around the braced list keep its commas from splitting the macro's
        // arguments.
        QCOMPARE(engine.routines(), RoutineList({Routine::CallStartExecution, Routine::CallStartExecution, Routine::CallStopExecution, Routine::CallRequestIOUpdate}));
        QVERIFY(prompts.shown.empty());
    }

    void isReady_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << 0 << "Not Ready For Execution";
        QTest::newRow("one") << 1 << "Ready For Execution";
        // 0x80 catches code that compares the answer with 1, or that reads the byte as signed and
        // asks for a value above 0.
        QTest::newRow("any nonzero byte") << 0x80 << "Ready For Execution";
    }
    void isReady()
    {
        QFETCH(int, answer);
        QFETCH(QString, text);
        FakeEngine engine;
        FakePrompts prompts;
        ZelkMain window(engine, prompts);
        engine.setResult(Routine::CallIsReadyForExecution, static_cast<std::uint8_t>(answer));
        button(window, "IsReadyBtn")->click();
        QCOMPARE(engine.count(Routine::CallIsReadyForExecution), 1);
        // The size is compared first because a failed comparison leaves the test, which keeps
        // shown[0] from being read on an empty list.
        QCOMPARE(prompts.shown.size(), std::size_t{1});
        QCOMPARE(prompts.shown[0].kind, ShownPrompt::Notice);
        QCOMPARE(prompts.shown[0].text, text);
        QCOMPARE(prompts.shown[0].title, QStringLiteral("ZELK"));
    }

    // Stop before Terminate, also when nothing ever ran, and only once.
    void endOfProgram()
    {
        FakeEngine engine;
        FakePrompts prompts;
        {
            // The inner block destroys the window while the engine is still alive. Closing makes
            // the two calls; the explicit endProgram and then the destructor must add nothing, so
            // the same list is compared again after the block.
            ZelkMain window(engine, prompts);
            window.show();
            engine.clearCalls();
            window.close();
            QCOMPARE(engine.routines(), RoutineList({Routine::CallStopExecution, Routine::CallTerminate}));
            window.endProgram();
        }
        QCOMPARE(engine.routines(), RoutineList({Routine::CallStopExecution, Routine::CallTerminate}));
    }
};

// Supplies main with the application object that widgets and applicationDirPath need, then runs
// each private slot. The moc output is included below because the Q_OBJECT class lives in a source
// file.
QTEST_MAIN(TestZelkMain)
#include "test_zelk_main.moc"
