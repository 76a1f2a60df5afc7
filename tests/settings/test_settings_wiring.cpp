// The main window's four run-setting buttons, driven through the real
// dialogs: against the fake engine, and once end to end against the
// simulated engine library.
#include "main/zelk_main.h"

#include "engine/fixed_name.h"
#include "engine/library_engine.h"
#include "tests/support/dialog_driver.h"
#include "tests/support/fake_engine.h"
#include "tests/support/fake_prompts.h"

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include <cstring>
#include <functional>

using namespace zelk;
using namespace zelk::test;

namespace {

// Finds a control at any depth below the parent. A missing name or a wrong type ends the test
// program through qFatal, so callers use the result without a null check.
template <typename T = QPushButton>
T* child(QWidget& parent, const QString& name)
{
    auto* found = parent.findChild<T*>(name);
    if (!found)
        qFatal("no control %s in %s", qPrintable(name), qPrintable(parent.objectName()));
    return found;
}

// Looking for QAbstractButton lets one helper press push buttons and radio buttons alike.
void click(QWidget& parent, const char* name) { child<QAbstractButton>(parent, QLatin1String(name))->click(); }

void setText(QWidget& parent, const char* box, const QString& text)
{
    typeInto(child<QLineEdit>(parent, QLatin1String(box)), text);
}

// An item that is not in the list gives index -1, which clears the selection; the mistake then
// shows later, in what the dialog sends.
void choose(QWidget& parent, const char* list, const QString& item)
{
    auto* combo = child<QComboBox>(parent, QLatin1String(list));
    combo->setCurrentIndex(combo->findText(item));
}

QStringList lines(QListWidget* list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->item(i)->text();
    return texts;
}

// One entry in each setting dialog that a user would make.
void fillAndOk(QDialog& dialog)
{
    // The object name decides what to enter, so one driver serves the three dialogs whose buttons
    // the tests press in turn.
    const QString name = dialog.objectName();
    if (name == QLatin1String("InitialCondForm")) {
        // A single condition: the number of conditions is set first, then its one value is
        // entered, and OK hands it over.
        choose(dialog, "NumInitCondComboBox", QStringLiteral("1"));
        click(dialog, "SetNumBtn");
        setText(dialog, "ValueTxt", QStringLiteral("0.5"));
        click(dialog, "EnterValueBtn");
        click(dialog, "OkBtn");
    } else if (name == QLatin1String("SetDMethodForm")) {
        click(dialog, "ForwardOpt");
        click(dialog, "OKBtn");
    } else if (name == QLatin1String("IOUpdateForm")) {
        click(dialog, "PeriodicOpt");
        setText(dialog, "PeriodTxt", QStringLiteral("100"));
        click(dialog, "OKBtn");
    } else {
        // Stops the run at once for a dialog without an entry here; left open, it would merely
        // time out in the runner with a less telling message.
        qFatal("no entry for %s", qPrintable(name));
    }
}

// The period is the parameter because it can be seen in the window: the port list prints it as
// "Updates every 100 ms", which shows whether the list was fetched before or after a schedule.
PhysicalPortInfo oneAnalogPort(std::int32_t periodMs)
{
    PhysicalPortInfo info{};
    writeFixedName(info.DeviceName, QStringLiteral("DAQ1"), NameForm::Terminated);
    info.AnalogPortCount = 1;
    info.AnalogPorts[0].UpdatePeriodMs = periodMs;
    info.AnalogPorts[0].MaxVoltage = 10.0f;
    info.AnalogPorts[0].MinVoltage = -10.0f;
    writeFixedName(info.AnalogPorts[0].Name, QStringLiteral("AI0"), NameForm::Terminated);
    return info;
}

// The main window on a fake engine, with its dialogs run by the test. Engine and prompts are
// declared before the window because it is built on them, and members are destroyed in reverse
// order, so the window goes first.
struct Fixture {
    FakeEngine engine;
    FakePrompts prompts;
    ZelkMain window{engine, prompts};
    // The dialog most recently handed to the runner; null means that the button opened none.
    QDialog* shown = nullptr;
    // What the test does in the open dialog. Left empty, the dialog is shown and has to end by
    // itself.
    std::function<void(QDialog&)> drive;

    Fixture()
    {
        // Replaces the modal run by a plain show, so the test can act on the dialog in the same
        // thread. The runner returns once the dialog is hidden, hence a click on a window button
        // returns with the whole visit done. A failed check in here leaves just the lambda: the
        // test is marked as failed but runs on.
        window.setDialogRunner([this](QDialog& dialog) {
            QVERIFY(dialog.parentWidget() == &window);
            shown = &dialog;
            dialog.show();
            if (drive)
                drive(dialog);
            // A showing the dialog ends by itself finishes once shown.
            QTRY_VERIFY_WITH_TIMEOUT(dialog.isHidden(), 2000);
        });
        // Building the window already calls the engine (InitDll); clearing the log lets a test
        // compare it with its own calls alone.
        engine.clearCalls();
    }
    QListWidget* list(const char* name) { return child<QListWidget>(window, QLatin1String(name)); }
};

} // namespace

class TestSettingsWiring : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    // These three dialogs report their own failures; the window does
    // nothing after them, whatever the outcome.
    void settingDialogsLeaveTheWindowAlone_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QString>("title");
        QTest::addColumn<Routine>("routine");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("failure");
        const struct {
            const char *button, *dialog, *title;
            Routine routine;
            const char* failure;
        } rows[] = {
            {"SetInitialConditionsBtn", "InitialCondForm", "Initial Conditions", Routine::CallSetInitialConditions,
             "Failure setting initial conditions"},
            {"SetDMethod", "SetDMethodForm", "Discretization Method", Routine::CallSetDiscretizationMethod,
             "Error Setting Discretization Method"},
            {"UpdateMethodBtn", "IOUpdateForm", "IO Update Method", Routine::CallSetIOUpdateMethod,
             "Error Setting IO Update Method"},
        };
        // Three dialogs with two results each give six rows. The button and the outcome together
        // keep the row names distinct, as in "SetDMethod, refused".
        for (const auto& row : rows)
            for (int result : {1, 0})
                QTest::addRow("%s, %s", row.button, result ? "accepted" : "refused")
                    << row.button << row.dialog << row.title << row.routine << result << row.failure;
    }
    void settingDialogsLeaveTheWindowAlone()
    {
        QFETCH(QString, button);
        QFETCH(QString, dialog);
        QFETCH(QString, title);
        QFETCH(Routine, routine);
        QFETCH(int, result);
        QFETCH(QString, failure);

        Fixture f;
        // Must precede the click, since the dialog calls the engine during it.
        f.engine.setResult(routine, static_cast<std::uint8_t>(result));
        f.drive = fillAndOk;
        child(f.window, button)->click();
        QVERIFY(f.shown);
        QCOMPARE(f.shown->objectName(), dialog);
        QCOMPARE(f.shown->windowTitle(), title);
        // Exactly one call, even after a refusal: neither a retry nor a refresh by the window may
        // follow.
        QCOMPARE(f.engine.routines(), RoutineList{routine});
        QCOMPARE(f.prompts.errors(), result ? QStringList{} : QStringList{failure});
        // Nothing has been fetched in this window, so an entry in one of its lists would mean that
        // the window reacted to the dialog.
        for (auto* list : f.window.findChildren<QListWidget*>())
            QVERIFY2(list->count() == 0, qPrintable(list->objectName()));

        // Shown again, it is the same dialog, kept hidden in between.
        QDialog* first = f.shown;
        // The second visit is cancelled, so the log must still hold the one call from the first.
        f.drive = [](QDialog& d) { click(d, "CancelBtn"); };
        child(f.window, button)->click();
        QCOMPARE(f.shown, first);
        QCOMPARE(f.engine.calls.size(), std::size_t{1});
    }

    // Every caption and prompt names its control for the keyboard and for
    // screen readers; only the list of entered conditions captions nothing.
    void everyCaptionHasItsBuddy_data()
    {
        QTest::addColumn<QString>("button");
        for (const char* button :
             {"SetInitialConditionsBtn", "SetDMethod", "UpdateMethodBtn", "SchedPhyPortsBtn", "AddPortBtn"})
            QTest::newRow(button) << QString::fromLatin1(button);
    }
    void everyCaptionHasItsBuddy()
    {
        QFETCH(QString, button);
        Fixture f;
        // The offending labels are collected by name, so that a failure lists them all at once.
        QStringList bare;
        // Runs while the dialog is open. It has to end with Cancel, because the runner waits for
        // the dialog to hide.
        f.drive = [&bare](QDialog& dialog) {
            for (auto* label : dialog.findChildren<QLabel*>())
                if (!label->buddy() && label->objectName() != QLatin1String("ConditionsLabel"))
                    bare << label->objectName();
            click(dialog, "CancelBtn");
        };
        child(f.window, button)->click();
        QVERIFY(f.shown);
        QCOMPARE(bare, QStringList{});
    }

    void schedUpdateRefreshesOnSuccessOnly_data()
    {
        QTest::addColumn<QString>("ending");
        QTest::addColumn<bool>("refreshed");
        QTest::newRow("schedule accepted") << QStringLiteral("accepted") << true;
        QTest::newRow("schedule refused") << QStringLiteral("refused") << false;
        QTest::newRow("cancelled") << QStringLiteral("cancel") << false;
        // Here the dialog's own query for the ports fails, so it closes before the user can enter
        // anything.
        QTest::newRow("port fetch refused") << QStringLiteral("fetch") << false;
    }
    void schedUpdateRefreshesOnSuccessOnly()
    {
        QFETCH(QString, ending);
        QFETCH(bool, refreshed);
        Fixture f;
        // The fake engine takes the schedule to heart, as the real one does.
        f.engine.setFillRecord(Routine::CallGetPhysicalPortInfo, oneAnalogPort(100));
        // Whenever a schedule arrives, the record for later port queries takes on the new period.
        // Returning nullopt leaves the answer to the result set with setResult. The record changes
        // on a refused schedule too, so a refresh that should not happen would show 50 ms in the
        // list and be noticed.
        f.engine.onCall = [&f](const EngineCall& call, void*) -> std::optional<std::uint8_t> {
            if (call.routine == Routine::CallSchedulePortActivity && !call.integers.empty())
                f.engine.setFillRecord(Routine::CallGetPhysicalPortInfo, oneAnalogPort(call.integers[0]));
            return std::nullopt;
        };
        // Fills the list first, so that there is something to compare with afterwards.
        click(f.window, "GetPhyPortsBtn");
        const QStringList before = lines(f.list("PhyPortList"));
        QVERIFY(before.contains(QStringLiteral("      Updates every 100 ms")));
        f.engine.clearCalls();

        // The refusals are set up after the fetch above, which has to succeed in every row.
        if (ending == QLatin1String("refused"))
            f.engine.setResult(Routine::CallSchedulePortActivity, 0);
        if (ending == QLatin1String("fetch"))
            f.engine.setResult(Routine::CallGetPhysicalPortInfo, 0);
        f.drive = [&ending](QDialog& dialog) {
            if (ending == QLatin1String("fetch"))
                return; // the dialog ends the showing itself
            if (ending == QLatin1String("cancel")) {
                click(dialog, "CancelBtn");
                return;
            }
            choose(dialog, "PhyPortComboBox", QStringLiteral("AI0"));
            setText(dialog, "PeriodTxt", QStringLiteral("50"));
            click(dialog, "OkBtn");
        };
        click(f.window, "SchedPhyPortsBtn");
        QCOMPARE(f.shown->objectName(), QStringLiteral("SchedulePortForm"));
        QCOMPARE(f.shown->windowTitle(), QStringLiteral("Schedule Port Update"));

        // The dialog's own query comes first, then the schedule if OK was clicked, then the
        // window's refresh. That makes three calls when accepted, two when refused, and one when
        // cancelled or when the query fails.
        RoutineList expected{Routine::CallGetPhysicalPortInfo};
        if (ending == QLatin1String("accepted") || ending == QLatin1String("refused"))
            expected << Routine::CallSchedulePortActivity;
        if (refreshed)
            expected << Routine::CallGetPhysicalPortInfo;
        QCOMPARE(f.engine.routines(), expected);
        const QStringList after = lines(f.list("PhyPortList"));
        if (refreshed) {
            QVERIFY(after.contains(QStringLiteral("      Updates every 50 ms")));
            QVERIFY(f.prompts.shown.empty());
        } else {
            // Without success the window keeps its old lines, 100 ms included.
            QCOMPARE(after, before);
        }
    }

    // The default runner: the dialog runs modally, owned by the window.
    void schedUpdateRunsModally()
    {
        // Fixture is not used here, as it would replace the very runner under test.
        FakeEngine engine;
        FakePrompts prompts;
        ZelkMain window(engine, prompts);
        engine.setFillRecord(Routine::CallGetPhysicalPortInfo, oneAnalogPort(100));
        bool wasModal = false;
        // The click further down blocks inside the modal loop, so the work in the dialog must be
        // queued beforehand; the zero timer fires once that loop runs. If the dialog is not there
        // by then, wasModal stays false and the test fails.
        QTimer::singleShot(0, &window, [&] {
            auto* dialog = window.findChild<QDialog*>(QStringLiteral("SchedulePortForm"));
            if (!dialog)
                return;
            wasModal = dialog->isModal() && dialog->isVisible() && dialog->parentWidget() == &window;
            choose(*dialog, "PhyPortComboBox", QStringLiteral("AI0"));
            setText(*dialog, "PeriodTxt", QStringLiteral("30"));
            click(*dialog, "OkBtn");
        });
        // Ends a dialog that was never answered, so that a failure cannot block the run.
        QTimer::singleShot(5000, &window, [&] {
            if (auto* dialog = window.findChild<QDialog*>(QStringLiteral("SchedulePortForm")))
                dialog->done(QDialog::Rejected);
        });
        click(window, "SchedPhyPortsBtn");
        QVERIFY(wasModal);
        // InitDll heads the list because the log is not cleared after the window is built.
        QCOMPARE(engine.routines(), (RoutineList{Routine::InitDll, Routine::CallGetPhysicalPortInfo, Routine::CallSchedulePortActivity, Routine::CallGetPhysicalPortInfo}));
        QVERIFY(child<QListWidget>(window, QStringLiteral("PhyPortList"))->count() > 0);
    }

    // With the simulated engine a user sets initial conditions and both
    // methods, schedules a port and sees its new period in the port list.
    void endToEndWithTheSimulatedEngine()
    {
        QString error;
        // The library is looked for beside the test program. A null result carries its reason in
        // error, which the next line prints.
        std::unique_ptr<LibraryEngine> engine = LibraryEngine::load(&error, QCoreApplication::applicationDirPath());
        QVERIFY2(engine, qPrintable(error));
        FakePrompts prompts;
        {
            ZelkMain window(*engine, prompts);
            QDialog* current = nullptr;
            std::function<void(QDialog&)> drive;
            // drive is captured by reference, so assigning it anew between clicks changes what the
            // next dialog gets without setting the runner again.
            window.setDialogRunner([&](QDialog& dialog) {
                current = &dialog;
                dialog.show();
                drive(dialog);
                QTRY_VERIFY_WITH_TIMEOUT(dialog.isHidden(), 2000);
            });
            drive = fillAndOk;
            // The prompts are checked after each dialog, so a failure shows up at the step that
            // caused it.
            for (const char* button : {"SetInitialConditionsBtn", "SetDMethod", "UpdateMethodBtn"}) {
                click(window, button);
                QVERIFY2(prompts.errors().isEmpty(), qPrintable(prompts.errors().join(QLatin1Char('|'))));
            }

            click(window, "GetPhyPortsBtn");
            auto* ports = child<QListWidget>(window, QStringLiteral("PhyPortList"));
            // In this list a port's name is indented by four spaces and its details by six, so the
            // match needs the exact indent.
            const qsizetype at = lines(ports).indexOf(QStringLiteral("    AI1"));
            QVERIFY(at >= 0);
            drive = [](QDialog& dialog) {
                choose(dialog, "PhyPortComboBox", QStringLiteral("AI1"));
                setText(dialog, "PeriodTxt", QStringLiteral("75"));
                click(dialog, "OkBtn");
            };
            click(window, "SchedPhyPortsBtn");
            QVERIFY2(prompts.shown.empty(), qPrintable(prompts.errors().join(QLatin1Char('|'))));
            const QStringList after = lines(ports);
            const qsizetype port = after.indexOf(QStringLiteral("    AI1"));
            // Finds the next port's name line: four spaces and then a non-space. A detail line has
            // a space in fifth place and does not match.
            const qsizetype next = after.indexOf(QRegularExpression(QStringLiteral("^    \\S")), port + 1);
            // Searching just the lines from AI1 up to the next port keeps another port's period
            // from passing for this one.
            QVERIFY(after.mid(port, next - port).contains(QStringLiteral("      Updates every 75 ms")));

            // Below the minimum the panel refuses before the engine is asked.
            drive = [](QDialog& dialog) {
                choose(dialog, "PhyPortComboBox", QStringLiteral("AI1"));
                setText(dialog, "PeriodTxt", QStringLiteral("24"));
                click(dialog, "OkBtn");
                // The refused entry leaves the dialog open, so it has to be cancelled for the
                // runner to return.
                QVERIFY(dialog.isVisible());
                click(dialog, "CancelBtn");
            };
            click(window, "SchedPhyPortsBtn");
            QCOMPARE(prompts.notices(), QStringList{"Min Period = 25"});
            QCOMPARE(lines(ports), after);
        }
    }
};

// Supplies main() with a QApplication, which the widgets need. The include after it brings in the
// meta-object code for the Q_OBJECT class defined in this source file, so it must come after the
// class.
QTEST_MAIN(TestSettingsWiring)
#include "test_settings_wiring.moc"
