// A box that reports an engine's refusal shows the engine's reason as its
// detail. The panel reads the reason only through the monitor, whose next
// tick comes while the box is open; these tests run that tick from inside
// the "open" box, as the window's timer does.
#include "main/zelk_main.h"

#include "tests/main/view_records.h"
#include "tests/main/window_fixture.h"
#include "tests/support/dialog_driver.h"
#include "tests/support/plant_entry.h"

#include <QTimer>

#include <cstring>

using namespace zelk;
using namespace zelk::test;

namespace {

LogMessage message(const char* text)
{
    LogMessage m{};
    std::memcpy(m.MsgText, text, std::strlen(text));
    return m;
}

enum class Dialog { None, PseudoPort, Discretization, TransferFunction };

void confirm(QDialog& dialog, Dialog kind)
{
    dialog.show();
    DialogDriver ui(dialog);
    switch (kind) {
    case Dialog::None:
        break;
    case Dialog::PseudoPort:
        ui.type("MaxTxt", "1");
        ui.type("MinTxt", "0");
        ui.click("Ok_btn");
        break;
    case Dialog::Discretization:
        ui.click("OKBtn");
        break;
    case Dialog::TransferFunction:
        enterFirstOrderPlant(dialog);
        break;
    }
}

struct Fixture : WindowFixture {
    // The monitor's ticks while a refusal box is open: the first brings an
    // older message and the reason, the next one a later message.
    void tickWhileOpen()
    {
        prompts.onShow = [this](const ShownPrompt& shown) {
            if (!shown.refusal)
                return;
            engine.queueResults(Routine::CallHasCriticalMsgs, {1, 1});
            engine.queueResults(Routine::CallFetchCriticalMsg, {1, 0, 0});
            engine.queueFillRecord(Routine::CallFetchCriticalMsg, message("an older message"));
            engine.queueFillRecord(Routine::CallFetchCriticalMsg, message("Cannot do it: the reason"));
            engine.queueFillRecord(Routine::CallFetchCriticalMsg, message("a later message"));
            window.onUpdateInfoTimer();
            window.onUpdateInfoTimer();
        };
    }
};

// The handler's own engine calls, without the monitor's.
RoutineList handlerCalls(const FakeEngine& engine)
{
    RoutineList calls;
    for (const EngineCall& call : engine.calls) {
        const QByteArray name(routineName(call.routine));
        if (!name.startsWith("CallHas") && !name.startsWith("CallFetch"))
            calls << call.routine;
    }
    return calls;
}

} // namespace

Q_DECLARE_METATYPE(Dialog)

class TestRefusalReasons : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void refusalShowsTheReason_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<Dialog>("dialog");
        QTest::addColumn<Routine>("refused");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("style");
        const auto row = [](const char* name, const char* button, Dialog dialog, Routine refused, const char* text,
                            BoxStyle style = BoxStyle::Error) {
            QTest::newRow(name) << QString::fromLatin1(button) << dialog << refused << QString::fromLatin1(text)
                                << int(style);
        };
        row("load plant", "LoadPlantBtn", Dialog::None, Routine::CallLoadPlant, "Error Loading Plant from file f.txt");
        row("save plant", "SavePlantBtn", Dialog::None, Routine::CallSavePlant, "Error Saving Plant To File f.txt");
        row("clear plant", "ClearPlantBtn", Dialog::None, Routine::CallClearPlant, "Error clearing plant");
        row("get plant", "ClearPlantBtn", Dialog::None, Routine::CallGetPlant, "Error Getting Plant");
        row("physical ports", "GetPhyPortsBtn", Dialog::None, Routine::CallGetPhysicalPortInfo,
            "Error Fetching Physical Ports");
        row("load ports", "LoadPortsBtn", Dialog::None, Routine::CallLoadPorts, "Error Loading Ports from file f.txt");
        row("save ports", "SavePortsBtn", Dialog::None, Routine::CallSavePorts,
            "Error Saving Port Mapping To File f.txt");
        row("clear ports", "ClearPortsBtn", Dialog::None, Routine::CallClearPorts, "Error clearing ports");
        row("get ports", "ClearPortsBtn", Dialog::None, Routine::CallGetPorts, "Error Fetching Ports");
        row("remove port", "RemovePortBtn", Dialog::None, Routine::CallRemovePort, "Error removing port p0");
        row("add port", "AddPortBtn", Dialog::PseudoPort, Routine::CallAddPort, "Error Adding Port");
        row("discretization", "SetDMethod", Dialog::Discretization, Routine::CallSetDiscretizationMethod,
            "Error Setting Discretization Method");
        row("plant dialog", "SetPlantTFBtn", Dialog::TransferFunction, Routine::CallSetPlantTF,
            "Failed To Set Plant");
        row("not ready", "IsReadyBtn", Dialog::None, Routine::CallIsReadyForExecution, "Not Ready For Execution",
            BoxStyle::Notice);
    }
    void refusalShowsTheReason()
    {
        QFETCH(QString, button);
        QFETCH(Dialog, dialog);
        QFETCH(Routine, refused);
        QFETCH(QString, text);
        QFETCH(int, style);
        RoutineList calls[2];
        for (bool ticking : {false, true}) {
            Fixture f;
            f.engine.setResult(refused, 0);
            f.prompts.answers = {QStringLiteral("f.txt")};
            f.window.setDialogRunner([dialog](QDialog& form) { confirm(form, dialog); });
            if (button == QLatin1String("RemovePortBtn")) { // a port listed and selected
                PseudoPortTable table{};
                table.Ports[table.PortCount++] = digitalInputPort("p0");
                f.engine.setFillRecord(Routine::CallGetPorts, table);
                DialogDriver(f.window).click(QStringLiteral("ClearPortsBtn"));
                DialogDriver(f.window).find<QListWidget>(QStringLiteral("PseudoPortList"))->setCurrentRow(0);
            }
            if (ticking)
                f.tickWhileOpen();
            f.engine.clearCalls();
            DialogDriver(f.window).click(button);
            calls[ticking] = handlerCalls(f.engine);

            // One box, after the file-name box where there is one.
            QCOMPARE(f.prompts.shown.size() - f.prompts.inputPrompts().size(), std::size_t{1});
            const ShownPrompt& shown = f.prompts.shown.back();
            QCOMPARE(shown.text, text); // the box's own text as it was
            QCOMPARE(shown.kind, BoxStyle(style) == BoxStyle::Error ? ShownPrompt::Error : ShownPrompt::Notice);
            QVERIFY(shown.refusal);
            QCOMPARE(shown.detail, ticking ? QStringLiteral("Cannot do it: the reason") : QString());
            if (ticking) // the monitor's lists got every message as ever
                QCOMPARE(DialogDriver(f.window).lines("CriticalMsgList"),
                         QStringList({"an older message", "Cannot do it: the reason", "a later message"}));
        }
        QCOMPARE(calls[1], calls[0]); // the reason costs the handler no engine call
    }

    // A box that is no refusal, and a tick with no box open, take no reason.
    void onlyRefusalsWaitForAReason()
    {
        Fixture f;
        f.engine.setResult(Routine::CallHasCriticalMsgs, 1);
        f.engine.setFillRecord(Routine::CallFetchCriticalMsg, message("unrelated"));
        f.window.onUpdateInfoTimer(); // no box open
        f.prompts.onShow = [&f](const ShownPrompt&) { f.window.onUpdateInfoTimer(); };
        f.window.setDialogRunner([](QDialog& form) {
            form.show();
            DialogDriver ui(form);
            ui.type("MaxTxt", "high"); // not a number: the dialog's own refusal
            ui.click("Ok_btn");
            form.reject();
        });
        DialogDriver(f.window).click(QStringLiteral("AddPortBtn"));
        QCOMPARE(f.prompts.errors(), QStringList{InvalidNumberEntry});
        QVERIFY(!f.prompts.shown[0].refusal);
        QCOMPARE(f.prompts.shown[0].detail, QString());

        DialogDriver(f.window).click(QStringLiteral("IsReadyBtn")); // ready: a plain notice
        QCOMPARE(f.prompts.notices(), QStringList{"Ready For Execution"});
        QVERIFY(!f.prompts.shown[1].refusal);
    }
};

QTEST_MAIN(TestRefusalReasons)
#include "test_refusal_reasons.moc"
