// The four views of the main window against the fake engine: what each
// button and the list click ask of the engine, what reaches the lists, and
// the error boxes.
#include "main/zelk_main.h"

#include "engine/fixed_name.h"
#include "main/render.h"
#include "tests/support/dialog_driver.h"
#include "tests/main/view_records.h"
#include "tests/main/window_fixture.h"

#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <cstring>

using namespace zelk;
using namespace zelk::test;

namespace {

// Returns the texts from top to bottom, so a comparison checks the order as well as the content.
QStringList linesOf(const QListWidget& list)
{
    QStringList lines;
    for (int i = 0; i < list.count(); ++i)
        lines << list.item(i)->text();
    return lines;
}

// PortCount serves as the next free index and ends as the number of names. There is no bound
// check, so a caller must not pass more names than the table has slots.
PseudoPortTable portTableOf(std::initializer_list<const char*> names)
{
    PseudoPortTable table{};
    for (const char* portName : names) {
        table.Ports[table.PortCount++] = digitalInputPort(portName);
    }
    return table;
}

// The text must fit the 256-byte field. The record starts zeroed, so shorter text is followed by a
// NUL.
LogMessage message(const QString& text)
{
    LogMessage m{};
    const QByteArray bytes = text.toLatin1();
    std::memcpy(m.MsgText, bytes.constData(), static_cast<std::size_t>(bytes.size()));
    return m;
}

// The pseudo-port dialog confirmed with the least entry it takes.
void confirm(QDialog& dialog)
{
    dialog.show();
    typeInto(dialog.findChild<QLineEdit*>(QStringLiteral("MaxTxt")), QStringLiteral("1"));
    typeInto(dialog.findChild<QLineEdit*>(QStringLiteral("MinTxt")), QStringLiteral("0"));
    dialog.findChild<QPushButton*>(QStringLiteral("Ok_btn"))->click();
}

// Adds shorthand for clicking and reading to the window, fake engine and fake prompts of the base.
// Each test creates its own, so no selection, queued answer or recorded call passes from one test
// to the next.
struct Fixture : WindowFixture {
    // QAbstractButton::click does nothing on a disabled button, so a click that reaches the engine
    // also shows that the button was enabled.
    void click(const QString& objectName) { button(objectName)->click(); }
    // The name must belong to an existing list, because the result of findChild is dereferenced
    // without a check.
    QListWidget& list(const char* objectName) { return *window.findChild<QListWidget*>(QLatin1String(objectName)); }
    QStringList lines(const char* objectName) { return linesOf(list(objectName)); }

    // A line of PseudoPortList clicked with the mouse.
    void clickPseudoPort(int row)
    {
        // A real mouse event takes the same path as a user's click, including the selection of the
        // line. The window is shown first so that the item has a place on screen, and the row must
        // exist in the list.
        QListWidget& ports = list("PseudoPortList");
        window.show();
        QTest::mouseClick(ports.viewport(), Qt::LeftButton, {}, ports.visualItemRect(ports.item(row)).center());
    }

    void listPorts(const PseudoPortTable& table)
    {
        // The table reaches the window by the ordinary route: the clear button makes it fetch the
        // ports, and the fake answers with this record. It remains the answer to later fetches
        // until a test replaces it.
        engine.setFillRecord(Routine::CallGetPorts, table);
        click(QStringLiteral("ClearPortsBtn"));
        // Forgets the calls and prompts of the preparation, so that a test can check its own from
        // index 0.
        engine.clearCalls();
        prompts.clear();
    }
};

} // namespace

// Drives the real main window against a fake engine and fake prompts. A test first sets what the
// engine will answer and what the user will type, then clicks, and finally compares the engine's
// recorded calls, the lists and the error boxes. Results and records given with a set function
// stay in force, while those given with a queue function are used up one per call. The wording of
// the lists is mostly taken from the rendering functions, so these tests are about what is
// fetched, kept or cleared.
class TestViews : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs before the first test and fixes the default locale, so that number text does not depend
    // on the machine.
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    // ---- input boxes that name a file ------------------------------------

    // Shared tables: a slot ending in _data is never run as a test itself.
    void fileActions_data()
    {
        // One table serves the cancelled, the completed and the refused case; each test fetches
        // only the columns it needs.
        QTest::addColumn<QString>("buttonName");
        QTest::addColumn<QString>("prompt");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("preset");
        QTest::addColumn<Routine>("routine");
        QTest::addColumn<RoutineList>("refresh"); // the refresh after success, if any
        QTest::addColumn<QString>("failure");
        QTest::addColumn<FileKind>("fileKind"); // what the box's Browse… offers
        QTest::newRow("Load plant") << "LoadPlantBtn" << "Enter name of plant file to load" << "Load Plant"
                                    << "File Name?" << Routine::CallLoadPlant << RoutineList{Routine::CallGetPlant}
                                    << "Error Loading Plant from file " << FileKind::PlantToLoad;
        QTest::newRow("Save plant") << "SavePlantBtn" << "Enter name of the file to save the plant to"
                                    << "Save Plant" << "File Name?" << Routine::CallSavePlant << RoutineList{}
                                    << "Error Saving Plant To File " << FileKind::PlantToSave;
        QTest::newRow("Load ports") << "LoadPortsBtn" << "Enter name of port file to load" << "Load Port"
                                    << "File Name?" << Routine::CallLoadPorts << RoutineList{Routine::CallGetPorts}
                                    << "Error Loading Ports from file " << FileKind::PortMapToLoad;
        // The one row whose preset is an extension and not "File Name?".
        QTest::newRow("Save ports") << "SavePortsBtn" << "Enter name of the file to save the port mapping to"
                                    << "Save Ports" << ".prt" << Routine::CallSavePorts << RoutineList{}
                                    << "Error Saving Port Mapping To File " << FileKind::PortMapToSave;
    }

    // Qt Test finds the rows by the test's name with _data added, so each test that shares the
    // table needs its own forwarding slot.
    void fileActionCancelled_data() { fileActions_data(); }
    void fileActionCancelled()
    {
        QFETCH(QString, buttonName);
        QFETCH(QString, prompt);
        QFETCH(QString, title);
        QFETCH(QString, preset);
        QFETCH(FileKind, fileKind);
        Fixture f;
        f.click(buttonName); // no answer queued: Cancel
        // An empty name that was confirmed must count as a cancel, not reach the engine as a file
        // name.
        f.prompts.answers.push_back(QString()); // an empty answer confirmed
        f.click(buttonName);
        QVERIFY(f.engine.calls.empty());
        // One box per click and nothing more, so neither way of backing out raises an error box.
        QCOMPARE(f.prompts.shown.size(), std::size_t{2});
        for (const ShownPrompt& shown : f.prompts.shown) {
            QCOMPARE(shown.kind, ShownPrompt::Input);
            QCOMPARE(shown.text, prompt);
            QCOMPARE(shown.title, title);
            QCOMPARE(shown.preset, preset);
            QCOMPARE(shown.fileKind, std::optional<FileKind>(fileKind));
        }
    }

    // The answer reaches the engine exactly as typed: no extension, no trim.
    void fileActionDone_data() { fileActions_data(); }
    void fileActionDone()
    {
        QFETCH(QString, buttonName);
        QFETCH(Routine, routine);
        QFETCH(RoutineList, refresh);
        Fixture f;
        f.prompts.answers = {QStringLiteral(" my plant.txt ")};
        f.click(buttonName);
        // A load expects two calls, for instance CallLoadPlant and then CallGetPlant; a save has
        // an empty refresh list and expects just its own.
        const RoutineList expected = RoutineList{routine} + refresh;
        QCOMPARE(f.engine.routines(), expected);
        QCOMPARE(f.engine.calls[0].text, QByteArray(" my plant.txt "));
        QVERIFY(f.prompts.errors().isEmpty());
    }

    void fileActionRefused_data() { fileActions_data(); }
    void fileActionRefused()
    {
        QFETCH(QString, buttonName);
        QFETCH(Routine, routine);
        QFETCH(QString, failure);
        Fixture f;
        // A result of 0 is how the engine reports a refusal.
        f.engine.setResult(routine, 0);
        f.prompts.answers = {QStringLiteral("File Name?")}; // the preset, confirmed unchanged
        f.click(buttonName);
        // A refused load must not be followed by a refresh, so what the view shows stays as it
        // was.
        QCOMPARE(f.engine.routines(), RoutineList{routine});
        QCOMPARE(f.engine.calls[0].text, QByteArray("File Name?"));
        // The box repeats the name as it was typed, giving for example "Error Loading Plant from
        // file File Name?".
        QCOMPARE(f.prompts.errors(), QStringList{failure + QStringLiteral("File Name?")});
    }

    // ---- plant summary ------------------------------------------------------

    void plantRefreshShowsEngineRecord()
    {
        Fixture f;
        StateSpacePlant plant{};
        plant.NumStates = 1;
        plant.NumInputs = 1;
        plant.NumOutputs = 1;
        plant.InputNames[0] = name("u");
        plant.OutputNames[0] = name("y");
        plant.StateMatrix[0][0] = -0.5f;
        plant.IsDiscrete = 1;
        plant.Frequency = 100;
        f.engine.setFillRecord(Routine::CallGetPlant, plant);
        // Clearing is used here as the shortest way to a refresh, because it needs no answer to a
        // prompt. The fake returns this plant although it was just told to clear.
        f.click(QStringLiteral("ClearPlantBtn"));
        QCOMPARE(f.engine.routines(), RoutineList({Routine::CallClearPlant, Routine::CallGetPlant}));
        // The recorded bytes are those handed over before the engine filled them: the window
        // passes a zeroed record, not its previous plant.
        QCOMPARE(f.engine.last(Routine::CallGetPlant)->record, QByteArray(sizeof(StateSpacePlant), '\0'));
        QCOMPARE(f.lines("PlantSpecList"), plantLines(plant));
        f.click(QStringLiteral("ClearPlantBtn")); // rebuilt, not appended
        QCOMPARE(f.lines("PlantSpecList"), plantLines(plant));

        f.prompts.answers = {QStringLiteral("p.txt")};
        f.click(QStringLiteral("SavePlantBtn"));
        // The two fetches are those of the two clears above.
        QCOMPARE(f.engine.count(Routine::CallGetPlant), 2); // a save does not refresh
        QCOMPARE(f.lines("PlantSpecList"), plantLines(plant));
    }

    // A failed fetch empties the list, even of an earlier plant.
    void getPlantRefused()
    {
        Fixture f;
        // With no record set the plant is all zero, but its headings still fill the list, so there
        // is something for the failed fetch to remove.
        f.click(QStringLiteral("ClearPlantBtn"));
        QVERIFY(f.list("PlantSpecList").count() > 0);
        // Only the fetch is refused. The load itself succeeds, so the one error box is about
        // getting the plant.
        f.engine.setResult(Routine::CallGetPlant, 0);
        f.prompts.answers = {QStringLiteral("p.txt")};
        f.click(QStringLiteral("LoadPlantBtn"));
        QCOMPARE(f.lines("PlantSpecList"), QStringList());
        QCOMPARE(f.prompts.errors(), QStringList{"Error Getting Plant"});
    }

    void clearPlantRefused()
    {
        Fixture f;
        f.click(QStringLiteral("ClearPlantBtn"));
        const QStringList before = f.lines("PlantSpecList");
        f.engine.clearCalls();
        // Set after the first, successful clear, so that the list already has content that must
        // survive.
        f.engine.setResult(Routine::CallClearPlant, 0);
        f.click(QStringLiteral("ClearPlantBtn"));
        // A refused clear stops there: no fetch follows, unlike the clearing of ports, which
        // refreshes even when refused.
        QCOMPARE(f.engine.routines(), RoutineList{Routine::CallClearPlant});
        QCOMPARE(f.prompts.errors(), QStringList{"Error clearing plant"});
        QCOMPARE(f.lines("PlantSpecList"), before);
    }

    // ---- physical ports ---------------------------------------------------

    void physicalPorts()
    {
        Fixture f;
        PhysicalPortInfo info{};
        info.DeviceName = name("DAQ1");
        info.AnalogPortCount = 1;
        info.AnalogPorts[0].Name = name("AI0");
        info.AnalogPorts[0].MaxVoltage = 10;
        info.AnalogPorts[0].MinVoltage = -10;
        info.AnalogPorts[0].UpdatePeriodMs = 100;
        f.engine.setFillRecord(Routine::CallGetPhysicalPortInfo, info);
        f.click(QStringLiteral("GetPhyPortsBtn"));
        f.click(QStringLiteral("GetPhyPortsBtn"));
        QCOMPARE(f.engine.count(Routine::CallGetPhysicalPortInfo), 2);
        // The second fetch gets a zeroed record as well, so nothing from the first is passed back
        // to the engine.
        QCOMPARE(f.engine.last(Routine::CallGetPhysicalPortInfo)->record,
                 QByteArray(sizeof(PhysicalPortInfo), '\0'));
        const QStringList shown = f.lines("PhyPortList");
        QCOMPARE(shown, physicalPortLines(info)); // one copy after two refreshes
        // The device line, two headings and five lines for AI0. The direction was left at 0, which
        // evidently is a known one, since its line is among the eight.
        QCOMPARE(shown.size(), 8);

        // A refused fetch leaves the old lines standing here, whereas the plant list is emptied in
        // the same situation.
        f.engine.setResult(Routine::CallGetPhysicalPortInfo, 0);
        f.click(QStringLiteral("GetPhyPortsBtn"));
        QCOMPARE(f.prompts.errors(), QStringList{"Error Fetching Physical Ports"});
        QCOMPARE(f.lines("PhyPortList"), shown);
    }

    // ---- pseudo-port mapping ------------------------------------------------

    void addNew_data()
    {
        // Tells which kind the second showing of the dialog enters; the first always enters the
        // other kind.
        QTest::addColumn<bool>("digital");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("digital input: voltages zero") << true << bytesOf(digitalInputPort("p1"));
        // The dialog has one pair of limit boxes for both kinds. For an analog port the typed 7
        // and 0 belong in the voltages, and the bit limits keep the zeroes of this initialisation.
        PseudoPortSpec analog{};
        analog.Name = name("p1");
        analog.PhyPortName = name("DIO0");
        analog.IsInput = 1;
        analog.AnalogMax = 7;
        analog.AnalogMin = 0;
        QTest::newRow("analog input: bits zero") << false << bytesOf(analog);
    }
    // The real dialog, typed into: an earlier OK of the other kind leaves
    // its pair in the dialog, and the record still carries zero there.
    void addNew()
    {
        QFETCH(bool, digital);
        QFETCH(QByteArray, expected);
        Fixture f;
        // Plays the user in the dialog: fills all fields, sets both check boxes and presses OK.
        const auto typeAndOk = [](QDialog& dialog, bool isDigital, const QString& max, const QString& min) {
            dialog.show();
            const auto type = [&dialog](const char* box, const QString& text) {
                auto* edit = dialog.findChild<QLineEdit*>(QLatin1String(box));
                // Clearing first makes the typed text replace what an earlier showing left in the
                // box; otherwise it would be added to it.
                edit->clear();
                QTest::keyClicks(edit, text);
            };
            type("PortNameTxt", QStringLiteral("p1"));
            type("PhyPortTxt", QStringLiteral("DIO0"));
            // Setting the state gives the wanted kind whatever the box showed before, which a
            // click that toggles it would not.
            dialog.findChild<QCheckBox*>(QStringLiteral("IsDigitalChk"))->setChecked(isDigital);
            dialog.findChild<QCheckBox*>(QStringLiteral("IsInputChk"))->setChecked(true);
            type("MaxTxt", max);
            type("MinTxt", min);
            dialog.findChild<QPushButton*>(QStringLiteral("Ok_btn"))->click();
        };
        // The first OK leaves 5 and 3 behind as limits of the other kind. When the second port is
        // digital, for example, the leftovers are voltages.
        f.window.setDialogRunner([&](QDialog& dialog) { typeAndOk(dialog, !digital, QStringLiteral("5"), QStringLiteral("3")); });
        f.click(QStringLiteral("AddPortBtn"));
        f.engine.clearCalls();

        f.engine.setFillRecord(Routine::CallGetPorts, portTableOf({"p1"}));
        f.window.setDialogRunner([&](QDialog& dialog) { typeAndOk(dialog, digital, QStringLiteral("7"), QStringLiteral("0")); });
        f.click(QStringLiteral("AddPortBtn"));
        // A successful add is followed by a fetch, and the list shows what the engine returned.
        QCOMPARE(f.engine.routines(), RoutineList({Routine::CallAddPort, Routine::CallGetPorts}));
        // Comparing all bytes also covers the fields the user did not see, so a leftover 5 or 3 in
        // the unused pair would show up.
        QCOMPARE(f.engine.calls[0].record, expected);
        QCOMPARE(f.lines("PseudoPortList"), QStringList{"p1"});
        QVERIFY(f.prompts.shown.empty());
    }

    // Cancel, Esc and the close box make no engine call, also right after
    // a confirmed showing (the port must not be added twice).
    void addNewNotConfirmed_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Cancel") << "cancel";
        QTest::newRow("Esc") << "esc";
        QTest::newRow("close box") << "close";
    }
    void addNewNotConfirmed()
    {
        QFETCH(QString, how);
        Fixture f;
        // The first showing is confirmed, so that a result kept from it would turn the following
        // cancel into a second add.
        f.window.setDialogRunner([](QDialog& dialog) {
            confirm(dialog);
        });
        f.click(QStringLiteral("AddPortBtn"));
        QCOMPARE(f.engine.count(Routine::CallAddPort), 1);
        f.engine.clearCalls();
        f.window.setDialogRunner([&how](QDialog& dialog) {
            dialog.show();
            // Esc is sent to an edit box and not to the dialog itself, as it would arrive from a
            // user in the middle of typing.
            if (how == QLatin1String("cancel"))
                dialog.findChild<QPushButton*>(QStringLiteral("CancelBtn"))->click();
            else if (how == QLatin1String("esc"))
                QTest::keyClick(dialog.findChild<QLineEdit*>(QStringLiteral("PortNameTxt")), Qt::Key_Escape);
            else
                dialog.close();
        });
        f.click(QStringLiteral("AddPortBtn"));
        // Not even a refresh may follow, since nothing has changed.
        QVERIFY(f.engine.calls.empty());
    }

    void addNewRefused()
    {
        Fixture f;
        f.window.setDialogRunner([](QDialog& dialog) {
            confirm(dialog);
        });
        f.engine.setResult(Routine::CallAddPort, 0);
        f.click(QStringLiteral("AddPortBtn"));
        // A refused add skips the refresh; a refused removal or clear does not.
        QCOMPARE(f.engine.routines(), RoutineList{Routine::CallAddPort});
        QCOMPARE(f.prompts.errors(), QStringList{"Error Adding Port"});
    }

    void clickShowsDetails()
    {
        Fixture f;
        PseudoPortTable table = portTableOf({"p1", "a2"});
        // Turns the second port into an analog output. Its bit limits stay in the record but must
        // not appear in the details.
        table.Ports[1].IsBinary = 0;
        table.Ports[1].IsInput = 0;
        table.Ports[1].AnalogMax = 10;
        table.Ports[1].AnalogMin = -10;
        f.listPorts(table);
        // Right after the list was filled no line has been clicked, and there is nothing to remove
        // yet.
        QVERIFY(!f.button(QStringLiteral("RemovePortBtn"))->isEnabled());
        f.clickPseudoPort(0);
        QCOMPARE(f.lines("PseudoPortInfoList"), pseudoPortLines(table.Ports[0]));
        QVERIFY(f.button(QStringLiteral("RemovePortBtn"))->isEnabled());
        // The second click must replace the details of the first port, not add to them.
        f.clickPseudoPort(1);
        QCOMPARE(f.lines("PseudoPortInfoList"),
                 QStringList({"Pseudo Port:  a2", "  Connected Phy Port:  DIO0", "  Is an Output Port",
                              "  Is an Analog Port", "  Max Voltage:  10", "  Min Voltage:  -10"}));
        QVERIFY(f.engine.calls.empty()); // details come from the window's copy
    }

    // After a failed refresh the copy holds what the engine left, which
    // may be fewer ports than the list shows: such a line shows nothing.
    void failedFetchKeepsListTakesCopy()
    {
        Fixture f;
        f.listPorts(portTableOf({"p0", "p1", "p2"}));
        f.clickPseudoPort(0);
        // The fake writes this record even though it answers 0, like an engine that gives up after
        // changing the table.
        PseudoPortTable left = portTableOf({"q0"});
        f.engine.setFillRecord(Routine::CallGetPorts, left);
        f.engine.setResult(Routine::CallGetPorts, 0);
        f.click(QStringLiteral("ClearPortsBtn"));
        QCOMPARE(f.prompts.errors(), QStringList{"Error Fetching Ports"});
        QCOMPARE(f.lines("PseudoPortList"), QStringList({"p0", "p1", "p2"}));
        // The window's copy is now one port long while the list still shows three lines, and the
        // two stay out of step until a fetch succeeds.
        QCOMPARE(bytesOf(f.window.portTable()), bytesOf(left));
        QCOMPARE(f.lines("PseudoPortInfoList"), pseudoPortLines(portTableOf({"p0"}).Ports[0])); // Clear keeps it

        // Row 2 lies beyond the single port in the copy. The details become empty instead of
        // showing an unused slot, yet the button stays enabled because a line is selected.
        f.clickPseudoPort(2);
        QCOMPARE(f.lines("PseudoPortInfoList"), QStringList());
        QVERIFY(f.button(QStringLiteral("RemovePortBtn"))->isEnabled());
    }

    // A click on the line still selected shows its details again: after a
    // refused removal whose refresh also failed, the details are gone.
    void clickOnSelectedLineShowsDetailsAgain()
    {
        Fixture f;
        const PseudoPortTable table = portTableOf({"p0", "p1"});
        f.listPorts(table);
        f.clickPseudoPort(1);
        // With both calls refused the list is not rebuilt, so the line for p1 stays selected while
        // its details have been emptied.
        f.engine.setResult(Routine::CallRemovePort, 0);
        f.engine.setResult(Routine::CallGetPorts, 0);
        f.click(QStringLiteral("RemovePortBtn"));
        QCOMPARE(f.lines("PseudoPortList"), QStringList({"p0", "p1"}));
        QCOMPARE(f.lines("PseudoPortInfoList"), QStringList());

        // Qt does not report a change of row when the current one is clicked again, so the details
        // must depend on the click itself.
        f.clickPseudoPort(1);
        QCOMPARE(f.lines("PseudoPortInfoList"), pseudoPortLines(table.Ports[1]));
    }

    // The engine is handed the window's copy, and hostile counts are cut.
    void refreshPassesCopy_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("shown");
        QTest::newRow("no ports empties the list") << 0 << 0;
        QTest::newRow("negative count") << -1 << 0;
        QTest::newRow("count above 32") << 33 << 32;
    }
    void refreshPassesCopy()
    {
        QFETCH(int, count);
        QFETCH(int, shown);
        Fixture f;
        const PseudoPortTable first = portTableOf({"p0", "p1"});
        f.listPorts(first);
        PseudoPortTable next = portTableOf({"n"});
        // Only the first slot has a name; with a count of 33 the other 31 lines shown are empty
        // names.
        next.PortCount = static_cast<std::int16_t>(count);
        f.engine.setFillRecord(Routine::CallGetPorts, next);
        f.click(QStringLiteral("ClearPortsBtn"));
        // The recorded bytes are the table of the previous fetch. Plant and physical port fetches
        // start from a zeroed record instead.
        QCOMPARE(f.engine.last(Routine::CallGetPorts)->record, bytesOf(first));
        QCOMPARE(f.list("PseudoPortList").count(), shown);
    }

    void remove_data()
    {
        // The other columns give the name the engine should receive and the text of the error box
        // that follows a refusal.
        QTest::addColumn<int>("row"); // -1: no line selected
        QTest::addColumn<QByteArray>("sent");
        QTest::addColumn<QString>("failure");
        QTest::newRow("selected line") << 1 << QByteArray("p1") << "Error removing port p1";
        QTest::newRow("nine-character name") << 2 << QByteArray("ninechars") << "Error removing port ninechars";
        // An empty name is still sent to the engine, and the error text then ends after its last
        // space.
        QTest::newRow("no selection") << -1 << QByteArray() << "Error removing port ";
    }
    void remove()
    {
        QFETCH(int, row);
        QFETCH(QByteArray, sent);
        QFETCH(QString, failure);
        Fixture f;
        f.listPorts(portTableOf({"p0", "p1", "ninechars"}));
        // For the row without a selection a line is still clicked first, because that is what
        // enables the button.
        f.clickPseudoPort(row < 0 ? 0 : row);
        if (row < 0) {
            // This removal succeeds, and the refresh fetches the same three ports again.
            f.click(QStringLiteral("RemovePortBtn")); // a removal leaves no selection
            f.engine.clearCalls();
        }
        f.engine.setResult(Routine::CallRemovePort, 0);
        f.click(QStringLiteral("RemovePortBtn"));
        // The ports are fetched whether or not the engine accepted the removal.
        QCOMPARE(f.engine.routines(), RoutineList({Routine::CallRemovePort, Routine::CallGetPorts}));
        QCOMPARE(f.engine.calls[0].text, sent);
        QCOMPARE(f.prompts.errors().last(), failure);
        QCOMPARE(f.lines("PseudoPortInfoList"), QStringList());
        // The button stays enabled after a removal, which is also how a removal without a
        // selection can come about.
        QVERIFY(f.button(QStringLiteral("RemovePortBtn"))->isEnabled());
    }

    void removeDone()
    {
        Fixture f;
        f.listPorts(portTableOf({"p0", "p1"}));
        f.clickPseudoPort(0);
        // Replaced after the click on p0, so that the refresh returns the table as an engine that
        // had removed the port would.
        f.engine.setFillRecord(Routine::CallGetPorts, portTableOf({"p1"}));
        f.click(QStringLiteral("RemovePortBtn"));
        QCOMPARE(f.engine.calls[0].text, QByteArray("p0"));
        QCOMPARE(f.lines("PseudoPortList"), QStringList{"p1"});
        QCOMPARE(f.lines("PseudoPortInfoList"), QStringList());
        QVERIFY(f.prompts.shown.empty());
    }

    // A refused clear still refreshes the list from the engine.
    void clearRefused()
    {
        Fixture f;
        f.listPorts(portTableOf({"p0"}));
        // The list can become empty only through the refresh, since the clear itself is refused.
        f.engine.setFillRecord(Routine::CallGetPorts, portTableOf({}));
        f.engine.setResult(Routine::CallClearPorts, 0);
        f.click(QStringLiteral("ClearPortsBtn"));
        QCOMPARE(f.engine.routines(), RoutineList({Routine::CallClearPorts, Routine::CallGetPorts}));
        QCOMPARE(f.prompts.errors(), QStringList{"Error clearing ports"});
        QCOMPARE(f.lines("PseudoPortList"), QStringList());
    }

    // ---- message monitor ----------------------------------------------------

    void messageQueues_data()
    {
        // Selects which of the window's two message counters a test reads.
        QTest::addColumn<QString>("queue"); // "Info" or "Critical"
        QTest::addColumn<QString>("listName");
        QTest::addColumn<Routine>("has");
        QTest::addColumn<Routine>("fetch");
        QTest::newRow("info") << "Info" << "InfoMsgList" << Routine::CallHasInfoMsgs << Routine::CallFetchInfoMsg;
        QTest::newRow("critical") << "Critical" << "CriticalMsgList" << Routine::CallHasCriticalMsgs
                                  << Routine::CallFetchCriticalMsg;
    }

    // Twelve messages at one tick: messages 3 to 12, newest last; the next
    // tick pushes out the oldest.
    void twelveMessages_data() { messageQueues_data(); }
    void twelveMessages()
    {
        QFETCH(QString, queue);
        QFETCH(QString, listName);
        Fixture f;
        QFETCH(Routine, has);
        QFETCH(Routine, fetch);
        // One answer for each of the two ticks.
        f.engine.queueResults(has, {1, 1});
        // A fetch answers 1 when another should follow. Eleven ones and a 0 make twelve fetches in
        // the first tick, and the last 0 ends the second tick after one. The message that comes
        // with a 0 still counts.
        f.engine.queueResults(fetch, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0});
        for (int i = 1; i <= 13; ++i)
            f.engine.queueFillRecord(fetch, message(QStringLiteral("message %1").arg(i)));
        f.window.onUpdateInfoTimer();
        // The thirteenth message must wait for the next tick, although the engine already has it.
        QCOMPARE(f.engine.count(fetch), 12);
        QStringList expected;
        for (int i = 3; i <= 12; ++i)
            expected << QStringLiteral("message %1").arg(i);
        QCOMPARE(f.lines(qPrintable(listName)), expected);
        // The two counters are separate members of the window, so the one matching the row has to
        // be picked.
        const auto counter = [&] { return queue == QLatin1String("Info") ? f.window.infoMsgCount() : f.window.criticalMsgCount(); };
        // The counter follows the lines kept, so it stops at 10 and not at the 12 messages
        // fetched.
        QCOMPARE(counter(), std::int16_t{10});
        QCOMPARE(f.engine.calls.front().record.size(), 0); // CallHas* passes nothing
        QCOMPARE(f.engine.last(fetch)->record.size(), 256);

        f.window.onUpdateInfoTimer();
        // Message 3 leaves as message 13 arrives, and the list stays at ten lines.
        expected.removeFirst();
        expected << QStringLiteral("message 13");
        QCOMPARE(f.lines(qPrintable(listName)), expected);
        QCOMPARE(counter(), std::int16_t{10});
    }

    void fetchAnsweringZeroAtOnce_data() { messageQueues_data(); }
    void fetchAnsweringZeroAtOnce()
    {
        QFETCH(QString, queue);
        QFETCH(QString, listName);
        Fixture f;
        QFETCH(Routine, has);
        QFETCH(Routine, fetch);
        // The queue claims to hold messages at every tick, but each fetch answers 0, so there is
        // one fetch per tick and its message is still listed.
        f.engine.setResult(has, 1);
        f.engine.setFillRecord(fetch, message(QStringLiteral("only")));
        f.window.onUpdateInfoTimer();
        f.window.onUpdateInfoTimer();
        QCOMPARE(f.engine.count(fetch), 2);
        QCOMPARE(f.lines(qPrintable(listName)), QStringList({"only", "only"}));
    }

    // An engine that always answers "fetch again" cannot hold the window:
    // each tick stops after 10,000 fetches and shows the last ten.
    void endlessQueueIsCapped_data() { messageQueues_data(); }
    void endlessQueueIsCapped()
    {
        QFETCH(QString, queue);
        QFETCH(QString, listName);
        Fixture f;
        QFETCH(Routine, has);
        QFETCH(Routine, fetch);
        f.engine.setResult(has, 1);
        f.engine.setResult(fetch, 1);
        int n = 0;
        // Numbers the messages as they are fetched, so the list shows which of them were kept. The
        // hook sees every engine call, so it picks out the fetches and checks the record size
        // before writing.
        f.engine.onCall = [&n](const EngineCall& call, void* record) -> std::optional<std::uint8_t> {
            if ((call.routine == Routine::CallFetchInfoMsg || call.routine == Routine::CallFetchCriticalMsg)
                && record && call.record.size() == 256) {
                const QByteArray text = QByteArray::number(++n);
                // The extra byte is the NUL that QByteArray keeps after its data.
                std::memcpy(static_cast<LogMessage*>(record)->MsgText, text.constData(),
                            static_cast<std::size_t>(text.size() + 1));
            }
            // Returning no value leaves the result set above in force, so the fetch goes on
            // answering 1.
            return std::nullopt;
        };
        f.window.onUpdateInfoTimer();
        // Only the queue of this row reports messages, so the other one adds nothing to the count.
        QCOMPARE(f.engine.count(fetch), 10000);
        QStringList expected;
        // Ten lines are kept of 10,000 messages: numbers 9991 to 10000.
        for (int i = 9991; i <= 10000; ++i)
            expected << QString::number(i);
        QCOMPARE(f.lines(qPrintable(listName)), expected);
        // The limit applies to a single tick. The next one goes on with message 10001 and ends at
        // 20000.
        f.window.onUpdateInfoTimer();
        QCOMPARE(f.engine.count(fetch), 20000);
        QCOMPARE(f.lines(qPrintable(listName)).last(), QStringLiteral("20000"));
    }

    // One tick: info, then critical, then at most one snapshot.
    void tickOrder()
    {
        Fixture f;
        f.engine.setResult(Routine::CallHasInfoMsgs, 1);
        f.engine.setResult(Routine::CallHasCriticalMsgs, 1);
        f.engine.setResult(Routine::CallHasIOMsgs, 1);
        // A snapshot fetch that answers 1 does not lead to another one in the same tick, in
        // contrast to the message queues.
        f.engine.setResult(Routine::CallFetchIOMsg, 1);
        f.window.onUpdateInfoTimer();
        QCOMPARE(f.engine.routines(), RoutineList({Routine::CallHasInfoMsgs, Routine::CallFetchInfoMsg, Routine::CallHasCriticalMsgs, Routine::CallFetchCriticalMsg, Routine::CallHasIOMsgs, Routine::CallFetchIOMsg}));
        f.engine.clearCalls();
        // With nothing waiting, a tick comes down to the three questions and fetches nothing.
        f.engine.setResult(Routine::CallHasInfoMsgs, 0);
        f.engine.setResult(Routine::CallHasCriticalMsgs, 0);
        f.engine.setResult(Routine::CallHasIOMsgs, 0);
        f.window.onUpdateInfoTimer();
        QCOMPARE(f.engine.routines(), RoutineList({Routine::CallHasInfoMsgs, Routine::CallHasCriticalMsgs, Routine::CallHasIOMsgs}));
    }

    void snapshotShownUntilNext()
    {
        Fixture f;
        IoSnapshot snapshot{};
        snapshot.TimeMs = 1500;
        snapshot.NumIoInputs = 1;
        snapshot.NumIoOutputs = 1;
        snapshot.IoInputNames[0] = name("u");
        snapshot.IoInputValues[0] = 0.5f;
        snapshot.IoOutputNames[0] = name("y");
        snapshot.IoOutputValues[0] = -1.0f;
        // A single queued answer: the first tick finds a snapshot, the later ones do not.
        f.engine.queueResults(Routine::CallHasIOMsgs, {1});
        f.engine.setFillRecord(Routine::CallFetchIOMsg, snapshot);
        f.window.onUpdateInfoTimer();
        const QStringList six = {"Time = 1500 ms", "Inputs:", "  u", "      = 0.5", "  y", "      = -1"};
        QCOMPARE(f.lines("IoUpdateList"), six);
        // The snapshot is fetched into a zeroed record.
        QCOMPARE(f.engine.last(Routine::CallFetchIOMsg)->record, QByteArray(sizeof(IoSnapshot), '\0'));
        // Ticks without a new snapshot must neither fetch nor clear the list.
        for (int i = 0; i < 3; ++i)
            f.window.onUpdateInfoTimer();
        QCOMPARE(f.engine.count(Routine::CallFetchIOMsg), 1);
        QCOMPARE(f.lines("IoUpdateList"), six);
    }

    // The monitor runs on the window's own timer.
    void timerDrivesMonitor()
    {
        FakeEngine engine;
        FakePrompts prompts;
        // The window is not shown and no test code calls the timer slot, so the timer must already
        // be running once the window is constructed.
        ZelkMain window(engine, prompts);
        engine.setResult(Routine::CallHasInfoMsgs, 1);
        engine.setFillRecord(Routine::CallFetchInfoMsg, message(QStringLiteral("tick")));
        auto* info = window.findChild<QListWidget*>(QStringLiteral("InfoMsgList"));
        // Runs the event loop until a message has arrived, for at most two seconds; without it the
        // timer could not fire.
        QTRY_VERIFY_WITH_TIMEOUT(info->count() > 0, 2000);
        QCOMPARE(info->item(0)->text(), QStringLiteral("tick"));
    }

    // ---- logging buttons ----------------------------------------------------

    void startLogging_data()
    {
        QTest::addColumn<QString>("buttonName");
        QTest::addColumn<QString>("prompt");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("preset");
        QTest::addColumn<Routine>("routine");
        QTest::addColumn<FileKind>("fileKind");
        QTest::newRow("Log Info") << "LogInfoBtn" << "Enter name of Info log file" << "Log Info" << ".txt"
                                  << Routine::CallEnableInfoLogging << FileKind::TextLog;
        QTest::newRow("Log Critical") << "LogCriticalBtn" << "Enter name of Critical log file" << "Log Critical"
                                      << ".txt" << Routine::CallEnableCriticalLogging << FileKind::TextLog;
        // The IO log is the one offered as a CSV file; the other two are text logs.
        QTest::newRow("Log Io") << "LogIoBtn" << "Enter name of IO log file" << "Log IO" << ".csv"
                                << Routine::CallEnableIOLogging << FileKind::CsvLog;
    }
    void startLogging()
    {
        QFETCH(QString, buttonName);
        QFETCH(QString, prompt);
        QFETCH(QString, title);
        QFETCH(QString, preset);
        QFETCH(Routine, routine);
        QFETCH(FileKind, fileKind);
        Fixture f;
        f.click(buttonName); // cancelled
        QVERIFY(f.engine.calls.empty());
        // Two answers for two clicks, used in this order.
        f.prompts.answers = {preset, QStringLiteral("run 1.log")};
        f.click(buttonName);
        f.click(buttonName);
        // A second start goes to the engine like the first, with no call to stop the running log
        // in between.
        QCOMPARE(f.engine.routines(), RoutineList({routine, routine}));
        QCOMPARE(f.engine.calls[0].text, preset.toLatin1()); // the preset unchanged is a file name too
        QCOMPARE(f.engine.calls[1].text, QByteArray("run 1.log"));
        // Three boxes for three clicks: the cancelled one and the two that were answered.
        QCOMPARE(f.prompts.inputPrompts(), QStringList({prompt, prompt, prompt}));
        for (const ShownPrompt& shown : f.prompts.shown) {
            QCOMPARE(shown.title, title);
            QCOMPARE(shown.preset, preset);
            QCOMPARE(shown.fileKind, std::optional<FileKind>(fileKind));
        }
    }

    void stopLogging()
    {
        Fixture f;
        // No log was started, and the request to stop still goes to the engine, once per button
        // and without any box.
        f.click(QStringLiteral("StopInfoLogBtn"));
        f.click(QStringLiteral("StopCriticalLogBtn"));
        f.click(QStringLiteral("StopIoLogBtn"));
        QCOMPARE(f.engine.routines(),
                 RoutineList({Routine::CallDisableInfoLogging, Routine::CallDisableCriticalLogging, Routine::CallDisableIOLogging}));
        QVERIFY(f.prompts.shown.empty());
    }
};

// The tests create widgets and send mouse and key events, so they need the full application object
// that this macro provides.
QTEST_MAIN(TestViews)
#include "test_views.moc"
