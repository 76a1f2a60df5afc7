// The whole program's path: the main window, the real dialogs, the run-time
// loader and libPlexa built next to the tests.
#include "engine/library_engine.h"
#include "main/zelk_main.h"
#include "tests/support/dialog_driver.h"
#include "tests/support/plant_entry.h"
#include "tests/support/fake_prompts.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QTest>
#include <QTimer>

#include <cstdlib>
#include <memory>
#include <unistd.h>

using namespace zelk;
using namespace zelk::test;

namespace {

// What a test types for one port: the plant signal's name, the physical port it is tied to, and
// its direction.
struct PortEntry {
    const char* name;
    const char* physical;
    bool input;
};

// Fills in the port dialog and accepts it. The limits of 10 and -10 typed here are the voltages
// that the port's info list must show later.
void enterAnalogPort(QDialog& dialog, const PortEntry& port)
{
    DialogDriver ui(dialog);
    ui.type("PortNameTxt", QLatin1String(port.name));
    ui.type("PhyPortTxt", QLatin1String(port.physical));
    // The box is read first, so it is touched only when it is set and the port ends up analog
    // whichever way the dialog opened.
    if (ui.checked("IsDigitalChk"))
        ui.tick("IsDigitalChk");
    ui.check("IsInputChk", port.input);
    ui.type("MaxTxt", "10");
    ui.type("MinTxt", "-10");
    ui.click("Ok_btn");
}

} // namespace

// One engine is loaded for the whole class, and each test builds its own window on it. Tests
// therefore share the engine's state, which a new window resets and cleanup stops running.
class TestEndToEnd : public QObject {
    Q_OBJECT

    std::unique_ptr<LibraryEngine> m_engine;

    // The engine must be loaded before this is called. Each test declares its prompts ahead of its
    // window, so the window is destroyed first and never outlives them.
    std::unique_ptr<ZelkMain> newWindow(FakePrompts& prompts)
    {
        return std::make_unique<ZelkMain>(*m_engine, prompts); // InitDll resets the engine
    }

    // Sets the plant and maps u and y through the window's own dialogs.
    void setPlantAndPorts(ZelkMain& window)
    {
        // The runner has to be in place before the click, since the click opens the dialog and the
        // runner is what fills it in.
        DialogDriver main(window);
        window.setDialogRunner(enterFirstOrderPlant);
        main.click("SetPlantTFBtn");
        // Each pass installs a runner for its own port. The order matters to the tests: u is
        // mapped first, so it is row 0 of the port list.
        for (const PortEntry& port : {PortEntry{"u", "AI0", true}, PortEntry{"y", "AO0", false}}) {
            window.setDialogRunner([&port](QDialog& dialog) { enterAnalogPort(dialog, port); });
            main.click("AddPortBtn");
        }
    }

private Q_SLOTS:
    // Runs once, before the tests. If loading fails, Qt Test skips them all, so they can use
    // m_engine without checking it.
    void initTestCase()
    {
        QString error;
        m_engine = LibraryEngine::load(&error, QCoreApplication::applicationDirPath());
        QVERIFY2(m_engine, qPrintable(error));
    }

    // Runs after each test, also one that failed halfway, so a run started by a test that never
    // reached its Stop click does not go on into the next.
    void cleanup()
    {
        m_engine->CallStopExecution();
    }

    void transferFunctionShowsItsRealisation()
    {
        FakePrompts prompts;
        auto window = newWindow(prompts);
        setPlantAndPorts(*window);
        DialogDriver main(*window);

        // The four matrices describe x' = -2x + u and y = x, which is the transfer function 1 / (s
        // + 2). The blanks at the line ends are part of the comparison.
        QCOMPARE(main.lines("PlantSpecList"),
                 QStringList({"Inputs:", "  u", "", "Outputs:", "  y", "",
                              "State Matrix:  ", "  -2     ",
                              "Input Matrix:  ", "  1     ",
                              "Output Matrix:  ", "  1     ",
                              "FeedThrough Matrix:  ", "  0     ", "",
                              "Is Continuous Plant", "Sampling Freq: 100"}));
        QCOMPARE(main.lines("PseudoPortList"), QStringList({"u", "y"}));
        QVERIFY2(prompts.errors().isEmpty(), qPrintable(prompts.errors().join(QLatin1Char('\n'))));

        // The engine's own word on the port, through the list click.
        main.find<QListWidget>("PseudoPortList")->setCurrentRow(0);
        // Selecting the row makes the window ask about u. The answer repeats what enterAnalogPort
        // typed: AI0, an input, with limits 10 and -10.
        QCOMPARE(main.lines("PseudoPortInfoList"),
                 QStringList({"Pseudo Port:  u", "  Connected Phy Port:  AI0", "  Is an Input Port",
                              "  Is an Analog Port", "  Max Voltage:  10", "  Min Voltage:  -10"}));
    }

    // Takes a plant through ready, start and stop, and checks that values from the run arrive in
    // the window's list.
    void runReachesTheIoList()
    {
        FakePrompts prompts;
        auto window = newWindow(prompts);
        setPlantAndPorts(*window);
        DialogDriver main(*window);
        main.find<QTimer>("UpdateInfoTimer")->stop(); // ticks by hand below

        main.click("IsReadyBtn");
        QCOMPARE(prompts.notices(), QStringList{"Ready For Execution"});

        main.click("StartBtn");
        // The comma expression makes every poll do a tick by hand and then count the lines, for up
        // to 5 seconds. The outer parentheses keep the macro from reading the comma as the end of
        // its first argument. Six lines are the time, the heading, and a name and a value for each
        // of u and y.
        QTRY_VERIFY_WITH_TIMEOUT((window->onUpdateInfoTimer(), main.lines("IoUpdateList").size() == 6), 5000);
        main.click("StopBtn");

        // The time and the two values differ from run to run, so only the text around them is
        // checked.
        const QStringList shown = main.lines("IoUpdateList");
        QVERIFY2(shown[0].startsWith(QLatin1String("Time = ")) && shown[0].endsWith(QLatin1String(" ms")),
                 qPrintable(shown[0]));
        QCOMPARE(shown.mid(1, 2), QStringList({"Inputs:", "  u"}));
        QVERIFY(shown[3].startsWith(QLatin1String("      = ")));
        QCOMPARE(shown[4], QStringLiteral("  y"));
        QVERIFY(shown[5].startsWith(QLatin1String("      = ")));

        // The engine's account of the run reaches the info list.
        window->onUpdateInfoTimer();
        QVERIFY(!main.lines("InfoMsgList").isEmpty());
        QVERIFY(prompts.errors().isEmpty());
    }

    // A refusal's box carries the engine's own reason, read by the tick
    // that comes while the box is open, as the one in the Critical list.
    void refusalBoxShowsTheEnginesReason()
    {
        FakePrompts prompts;
        auto window = newWindow(prompts);
        DialogDriver main(*window);
        main.find<QTimer>("UpdateInfoTimer")->stop();
        window->onUpdateInfoTimer(); // what start-up said is read
        // With the timer stopped, this plays the tick that would come while the box is open. It
        // acts on refusals only, so ordinary notices leave the engine's messages unread.
        prompts.onShow = [&window](const ShownPrompt& shown) {
            if (shown.refusal)
                window->onUpdateInfoTimer();
        };

        const QString missing = QDir::temp().absoluteFilePath(QStringLiteral("zelk-no-such-plant.txt"));
        // The answer is queued before the click, because the click asks for the file name at once.
        prompts.answers = {missing};
        main.click("LoadPlantBtn");
        QCOMPARE(prompts.errors(), QStringList{QStringLiteral("Error Loading Plant from file ") + missing});
        const QString reason = prompts.shown.back().detail;
        QVERIFY2(reason.contains(missing), qPrintable(reason));
        // The box and the list must show the same text, so a reason made up by the window alone
        // would fail here.
        QCOMPARE(main.lines("CriticalMsgList").last(), reason);

        main.click("IsReadyBtn"); // no plant, no ports: not ready, and why
        QCOMPARE(prompts.notices(), QStringList{"Not Ready For Execution"});
        QVERIFY2(prompts.shown.back().detail.startsWith(QLatin1String("Not ready for execution: ")),
                 qPrintable(prompts.shown.back().detail));
    }

    // Chosen by the environment at InitDll, the Modbus device's ports are
    // what the physical-port view lists.
    void modbusDeviceShowsItsPorts()
    {
        // The constructor sets the device before a window is built, as InitDll reads it then. The
        // destructor also runs when a failed check returns early, so the tests that follow get the
        // default device again. Being declared before the window, it outlives it.
        struct Environment {
            Environment() { setenv("PLEXA_DEVICE", "modbus", 1); }
            ~Environment()
            {
                unsetenv("PLEXA_DEVICE");
                unsetenv("PLEXA_MODBUS_LISTEN");
            }
        } environment;

        // Test programs run in parallel, each on ports of its own; one
        // another program holds is passed over.
        const char* base = std::getenv("ZELK_TEST_PORT_BASE");
        // Without a given base, the process id picks the first port: 4321 gives 20000 + 321 * 16 =
        // 25136. The highest port that can be tried is 20000 + 1999 * 16 + 31 = 52015, within the
        // valid range.
        const int first = base ? std::atoi(base) : 20000 + static_cast<int>(getpid() % 2000) * 16;
        FakePrompts prompts;
        std::unique_ptr<ZelkMain> window;
        QString listen;
        // A new address takes effect only through a new window, since that is when the engine is
        // initialised. The loop stops at the first port where the Modbus device is listed, leaving
        // window and listen set to that attempt. If none of the 32 works, the comparison of the
        // port list fails.
        for (int port = first; port < first + 32; ++port) {
            listen = QStringLiteral("127.0.0.1:%1").arg(port);
            setenv("PLEXA_MODBUS_LISTEN", listen.toLatin1().constData(), 1);
            window = newWindow(prompts);
            DialogDriver main(*window);
            main.click("GetPhyPortsBtn");
            // value(0) gives an empty string when the list is empty, where indexing would be out
            // of range.
            if (main.lines("PhyPortList").value(0) == QLatin1String("Data Acq Device: MBTCP"))
                break;
        }
        DialogDriver main(*window);
        // The sixteen analog ports are eight inputs followed by eight outputs, each group numbered
        // from 0: i = 7 gives AI7 and i = 9 gives AO1.
        QStringList expected{"Data Acq Device: MBTCP", "  Analog Ports"};
        for (int i = 0; i < 16; ++i)
            expected << QStringLiteral("    A%1%2").arg(i < 8 ? 'I' : 'O').arg(i % 8)
                     << (i < 8 ? "      Input Port" : "      Output Port") << "      Max Voltage = 10V"
                     << "      Min Voltage = -10V" << "      Updates every 0 ms";
        expected << "  Digital Ports"
                 << "    DI0" << "      Input Port" << "      Port Width: 16 bits" << "      Updates every 0 ms"
                 << "    DO0" << "      Output Port" << "      Port Width: 16 bits" << "      Updates every 0 ms";
        QCOMPARE(main.lines("PhyPortList"), expected);

        // The window takes in the engine's messages on a tick. The expected one names listen,
        // which proves that the server took the address chosen in the loop.
        window->onUpdateInfoTimer();
        QVERIFY2(main.lines("InfoMsgList").contains(QStringLiteral("Simulated engine ready: device MBTCP, Modbus TCP "
                                                                   "server on %1, floats high word first")
                                                        .arg(listen)),
                 qPrintable(main.lines("InfoMsgList").join(QLatin1Char('\n'))));
        QVERIFY(prompts.errors().isEmpty());
    }
};

// The window and its dialogs are real widgets, so this test needs a full QApplication.
QTEST_MAIN(TestEndToEnd)
#include "test_end_to_end.moc"
