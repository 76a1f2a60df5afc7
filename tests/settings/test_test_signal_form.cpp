// The window "Test Signals" against the fake engine: the rows it builds
// from what the engine lists and holds, what Apply hands over, refusals,
// and an engine without the routines.
#include "settings/test_signal_form.h"

#include "tests/support/dialog_driver.h"
#include "tests/support/fake_prompts.h"
#include "tests/support/test_signal_engine.h"

#include <QTest>

using namespace zelk;
using namespace zelk::test;

namespace {

// The form on its own fake engine. Engine and prompts come before the form, which takes both, and
// the driver comes last because it works on the form.
struct Fixture {
    FakeEngine engine;
    FakePrompts prompts;
    TestSignalForm form{engine, prompts};
    DialogDriver ui{form};

    // The signals are offered before the form is shown, which is when it reads them. A test can
    // still alter the engine between this constructor and show().
    explicit Fixture(bool offer = true)
    {
        if (offer)
            offerSimdaqSignals(engine);
    }
    // Waits for the window to be on screen before the controls are used. A failed check returns
    // from this helper alone, so the test goes on and its later checks may fail as well.
    void show()
    {
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
    }
    // The captions of the parameters a row shows, in order.
    QStringList captions(const QString& port) const
    {
        // A row has controls for the full TestSignalMaxParams and hides those its kind does not
        // use, so visibility tells which count. It is false for everything in a window not yet
        // shown, hence show() has to come first.
        QStringList shown;
        for (int k = 0; k < TestSignalMaxParams; ++k) {
            auto* label = ui.find<QLabel>(port + QStringLiteral("Param%1Lbl").arg(k));
            if (label->isVisible())
                shown << label->text();
        }
        return shown;
    }
    // The counterpart of captions(): entry n here belongs to caption n there.
    QStringList boxes(const QString& port) const
    {
        QStringList shown;
        for (int k = 0; k < TestSignalMaxParams; ++k) {
            auto* box = ui.find<QLineEdit>(port + QStringLiteral("Param%1Txt").arg(k));
            if (box->isVisible())
                shown << box->text();
        }
        return shown;
    }
    void chooseKind(const QString& port, const QString& kind)
    {
        auto* list = ui.find<QComboBox>(port + QStringLiteral("KindComboBox"));
        const int index = list->findText(kind);
        QVERIFY2(index >= 0, qPrintable(kind));
        // Setting the index from code does not emit activated(), which Qt reserves for choices by
        // the user; that is why it is emitted by hand.
        list->setCurrentIndex(index);
        Q_EMIT list->activated(index); // what a user's choice emits
    }
};

// Reads the parameters as consecutive four-byte floats: 12 bytes give three values, from offsets
// 0, 4 and 8. An incomplete value at the end is left out, and an empty record gives an empty list.
QList<float> floatsOf(const QByteArray& bytes)
{
    QList<float> values;
    for (int offset = 0; offset + 4 <= bytes.size(); offset += 4)
        values << valueAt<float>(bytes, offset);
    return values;
}

} // namespace

class TestTestSignalForm : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // One row per input the engine holds a signal for, showing it; the
    // outputs get none. The engine is asked at the showing, not before.
    void showsWhatTheEngineHolds()
    {
        Fixture f;
        // Building the form must not touch the engine, so that tests can still change what it
        // holds.
        QVERIFY(f.engine.calls.empty());
        f.show();
        QList<QByteArray> asked;
        for (const EngineCall& call : f.engine.calls)
            if (call.routine == Routine::CallGetTestSignal) {
                asked << call.text;
                // The query passes the room for parameters, not the number expected, since the
                // form does not yet know the kind.
                QCOMPARE(call.integers, std::vector<std::int32_t>{TestSignalMaxParams});
            }
        // The ports come first, because the signals are asked for by port name.
        QCOMPARE(f.engine.calls.front().routine, Routine::CallGetPhysicalPortInfo);
        // Analog inputs in order, then the digital one. The outputs are not even asked about.
        QCOMPARE(asked, QList<QByteArray>({"AI0", "AI1", "AI2", "AI3", "DI0"}));
        QVERIFY(!f.form.findChild<QWidget*>(QStringLiteral("AO0KindComboBox")));
        QVERIFY(!f.form.findChild<QWidget*>(QStringLiteral("DO0KindComboBox")));
        QVERIFY(!f.ui.find<QLabel>(QStringLiteral("NoSignalsLbl"))->isVisible());

        QCOMPARE(f.ui.find<QComboBox>(QStringLiteral("AI2KindComboBox"))->currentText(), QStringLiteral("Step"));
        QCOMPARE(f.captions(QStringLiteral("AI2")),
                 QStringList({"Time (s)", "Before (V)", "After (V)"}));
        // A step has three parameters, so the fourth box of the row stays hidden.
        QCOMPARE(f.boxes(QStringLiteral("AI2")), QStringList({"1", "0", "1"}));
        QCOMPARE(f.ui.label(QStringLiteral("AI2HoldsLbl")), QStringLiteral("Now: step at 1 s from 0 V to 1 V"));
        QCOMPARE(f.ui.label(QStringLiteral("AI0HoldsLbl")),
                 QStringLiteral("Now: sine of 1 V at 0.5 Hz, phase 0 rad, offset 0 V"));
        QCOMPARE(f.ui.label(QStringLiteral("DI0HoldsLbl")),
                 QStringLiteral("Now: counter of the whole seconds since the start"));

        // A digital input offers only a constant and the counter.
        auto* digital = f.ui.find<QComboBox>(QStringLiteral("DI0KindComboBox"));
        // With two entries here the counter is item 1, yet its code is 5. The position in the list
        // is therefore not the code to send; on an analog row the two happen to agree.
        QCOMPARE(digital->count(), 2);
        QCOMPARE(digital->itemText(0), QStringLiteral("Constant"));
        QCOMPARE(digital->currentText(), QStringLiteral("Counter"));
        QVERIFY(f.captions(QStringLiteral("DI0")).isEmpty());
        // The five analog kinds are constant, step, ramp, sine and square; the counter is for
        // digital inputs.
        QCOMPARE(f.ui.find<QComboBox>(QStringLiteral("AI0KindComboBox"))->count(), 5);

        // Captions are the buddies of their controls and name them aloud.
        auto* caption = f.ui.find<QLabel>(QStringLiteral("AI2Param0Lbl"));
        QCOMPARE(caption->buddy(), f.ui.find<QLineEdit>(QStringLiteral("AI2Param0Txt")));
        // The accessible name includes the port, because the caption "Time (s)" alone would not
        // tell the rows apart for a screen reader.
        QCOMPARE(caption->buddy()->accessibleName(), QStringLiteral("AI2 Time (s)"));
        QCOMPARE(f.ui.find<QLabel>(QStringLiteral("AI2PortLbl"))->buddy(),
                 f.ui.find<QComboBox>(QStringLiteral("AI2KindComboBox")));
    }

    // A newly chosen kind shows its parameters, preset; choosing back the
    // kind the engine holds does not bring back its values (Apply does).
    void kindCaptions_data()
    {
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("captions");
        QTest::addColumn<QStringList>("presets");
        // In each of these rows the port starts out with another kind than the one chosen (AI0 a
        // sine, AI2 a step, DI0 the counter), so the captions and presets seen can come only from
        // the choice.
        QTest::newRow("constant") << "AI0" << "Constant" << QStringList{"Value (V)"} << QStringList{"0"};
        QTest::newRow("step") << "AI0" << "Step" << QStringList{"Time (s)", "Before (V)", "After (V)"}
                              << QStringList{"1", "0", "1"};
        QTest::newRow("ramp") << "AI0" << "Ramp" << QStringList{"Start (s)", "Slope (V/s)", "From (V)", "To (V)"}
                              << QStringList{"1", "1", "0", "1"};
        QTest::newRow("sine") << "AI2" << "Sine"
                              << QStringList{"Amplitude (V)", "Frequency (Hz)", "Phase (rad)", "Offset (V)"}
                              << QStringList{"1", "0.5", "0", "0"};
        QTest::newRow("square") << "AI2" << "Square"
                                << QStringList{"Amplitude (V)", "Frequency (Hz)", "Duty (0 to 1)", "Offset (V)"}
                                << QStringList{"1", "0.2", "0.5", "0"};
        QTest::newRow("digital constant") << "DI0" << "Constant" << QStringList{"Value (bits)"} << QStringList{"0"};
    }
    void kindCaptions()
    {
        QFETCH(QString, port);
        QFETCH(QString, kind);
        QFETCH(QStringList, captions);
        QFETCH(QStringList, presets);
        // Set ahead of the form, because numbers such as 0.5 are both shown and read by the
        // default locale.
        QLocale::setDefault(QLocale::c());
        Fixture f;
        f.show();
        f.chooseKind(port, kind);
        QCOMPARE(f.captions(port), captions);
        QCOMPARE(f.boxes(port), presets);
        // Choosing a kind is no more than a draft; the engine hears of it with Apply.
        QCOMPARE(f.engine.count(Routine::CallSetTestSignal), 0);
    }

    // Apply hands the row over as typed, then reads back what the engine
    // holds: port by name, kind by code, the kind's parameters in order.
    void applySendsTheRow_data()
    {
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("typed");
        QTest::addColumn<bool>("byEnter");
        QTest::addColumn<int>("code");
        QTest::addColumn<QList<float>>("params");
        QTest::addColumn<QString>("holds");
        // The code column follows the kinds in order: 0 constant, 1 step, 2 ramp, 3 sine and 4
        // square.
        QTest::newRow("AI2 step of 2 V at 1 s") << "AI2" << "Step" << QStringList{"1", "0", "2"} << false << 1
                                                 << QList<float>{1, 0, 2} << "Now: step at 1 s from 0 V to 2 V";
        // Four values that all differ from the ramp's presets, so a box that was skipped or
        // swapped changes the parameters sent.
        QTest::newRow("Enter in a box applies its row")
            << "AI0" << "Ramp" << QStringList{"0.5", "-2", "1", "-3"} << true << 2 << QList<float>{0.5f, -2, 1, -3}
            << "Now: ramp from 1 V at 0.5 s, -2 V/s, to -3 V";
        QTest::newRow("AI1 sine") << "AI1" << "Sine" << QStringList{"2.5", "10", "1.5708", "-1"} << false << 3
                                  << QList<float>{2.5f, 10, 1.5708f, -1}
                                  << "Now: sine of 2.5 V at 10 Hz, phase 1.5708 rad, offset -1 V";
        QTest::newRow("AI3 square") << "AI3" << "Square" << QStringList{"1", "0.2", "0.25", "0.5"} << false << 4
                                    << QList<float>{1, 0.2f, 0.25f, 0.5f}
                                    << "Now: square of 1 V at 0.2 Hz, duty 0.25, offset 0.5 V";
        QTest::newRow("AI3 constant") << "AI3" << "Constant" << QStringList{"-7.25"} << true << 0
                                      << QList<float>{-7.25f} << "Now: constant -7.25 V";
        // A digital value is typed as a whole number but still travels as a float, and the text
        // calls it bits instead of volts.
        QTest::newRow("DI0 constant bits") << "DI0" << "Constant" << QStringList{"5"} << false << 0
                                           << QList<float>{5} << "Now: constant bits 5";
    }
    void applySendsTheRow()
    {
        QFETCH(QString, port);
        QFETCH(QString, kind);
        QFETCH(QStringList, typed);
        QFETCH(bool, byEnter);
        QFETCH(int, code);
        QFETCH(QList<float>, params);
        QFETCH(QString, holds);
        QLocale::setDefault(QLocale::c());
        Fixture f;
        f.show();
        // The kind has to be chosen before typing, since choosing it puts the presets into the
        // boxes.
        f.chooseKind(port, kind);
        for (int k = 0; k < typed.size(); ++k)
            f.ui.type(port + QStringLiteral("Param%1Txt").arg(k), typed[k]);
        // Drops the calls made by the showing, so that the log below holds Apply's alone.
        f.engine.clearCalls();
        // Enter goes to the last box in use, for example Param3Txt after four values and Param0Txt
        // after one.
        if (byEnter)
            f.ui.pressEnter(port + QStringLiteral("Param%1Txt").arg(typed.size() - 1));
        else
            f.ui.click(port + QStringLiteral("ApplyBtn"));

        // The order matters: the line under the row is to say what the engine holds after the
        // change, not what was typed.
        QCOMPARE(f.engine.routines(), RoutineList({Routine::CallSetTestSignal, Routine::CallGetTestSignal}));
        const EngineCall& set = f.engine.calls[0];
        QCOMPARE(set.text, port.toLatin1());
        // The two integers are the code and the number of parameters, and the record carries the
        // values. The step row gives {1, 3} and twelve bytes.
        QCOMPARE(set.integers, (std::vector<std::int32_t>{code, std::int32_t(params.size())}));
        QCOMPARE(floatsOf(set.record), params);
        QCOMPARE(f.engine.calls[1].text, port.toLatin1());
        QCOMPARE(f.ui.label(port + QStringLiteral("HoldsLbl")), holds);
        QVERIFY(f.prompts.shown.empty());
    }

    // The counter takes no parameters: nothing but the port and the code.
    void counterHasNoParameters()
    {
        Fixture f;
        // Starts the input as a constant of 3, since it holds the counter by default and choosing
        // that again would change nothing.
        f.engine.testSignals["DI0"] = {0, {3}};
        f.show();
        f.chooseKind(QStringLiteral("DI0"), QStringLiteral("Counter"));
        f.ui.click(QStringLiteral("DI0ApplyBtn"));
        const EngineCall* set = f.engine.last(Routine::CallSetTestSignal);
        QVERIFY(set);
        // Code 5 with a count of 0, and therefore no record either.
        QCOMPARE(set->integers, (std::vector<std::int32_t>{5, 0}));
        QVERIFY(set->record.isEmpty());
        QCOMPARE(f.ui.label(QStringLiteral("DI0HoldsLbl")),
                 QStringLiteral("Now: counter of the whole seconds since the start"));
    }

    // Refused: the engine's refusal box, the entry keeps what was typed so
    // it can be mended, and the line below still says what the engine holds.
    void refusalKeepsTheEntry()
    {
        QLocale::setDefault(QLocale::c());
        Fixture f;
        f.engine.setResult(Routine::CallSetTestSignal, 0);
        f.show();
        // AI2 already holds a step of 1, 0, 1, so changing the third box is enough for a new
        // entry.
        f.ui.type(QStringLiteral("AI2Param2Txt"), QStringLiteral("20"));
        f.ui.click(QStringLiteral("AI2ApplyBtn"));
        QCOMPARE(f.engine.count(Routine::CallSetTestSignal), 1);
        QCOMPARE(f.prompts.shown.size(), std::size_t(1));
        QCOMPARE(f.prompts.shown[0].text, QStringLiteral("Error Setting Test Signal"));
        QVERIFY(f.prompts.shown[0].refusal);
        // The boxes and the line below them now differ on purpose: 20 is what was asked for, 1 V
        // is what the engine still has.
        QCOMPARE(f.boxes(QStringLiteral("AI2")), QStringList({"1", "0", "20"}));
        QCOMPARE(f.ui.label(QStringLiteral("AI2HoldsLbl")), QStringLiteral("Now: step at 1 s from 0 V to 1 V"));
    }

    // Text that is no number is refused before anything reaches the engine.
    void notANumberSendsNothing_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("letters") << "abc";
        QTest::newRow("empty") << "";
        // A number with a grouping comma is turned down, neither taken as 1000 nor cut to 1.
        QTest::newRow("group separator") << "1,000";
    }
    void notANumberSendsNothing()
    {
        QFETCH(QString, text);
        QLocale::setDefault(QLocale::c());
        Fixture f;
        f.show();
        // The second box is spoiled and the others stay valid. One bad value has to hold back the
        // whole row, and the focus checked below must land on this box, not on the first.
        f.ui.type(QStringLiteral("AI0Param1Txt"), text);
        f.engine.clearCalls();
        f.ui.click(QStringLiteral("AI0ApplyBtn"));
        QVERIFY(f.engine.calls.empty());
        QCOMPARE(f.prompts.errors(), QStringList{InvalidNumberEntry});
        QCOMPARE(f.form.focusWidget(), f.ui.find<QWidget>(QStringLiteral("AI0Param1Txt")));
    }

    // Without the routines the window says so, asks the engine nothing and
    // offers nothing; with them but no input holding a signal (a device
    // without test signals), it says that.
    void nothingToOffer_data()
    {
        QTest::addColumn<bool>("routines");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("calls");
        QTest::newRow("engine lacks the routines")
            << false << "The engine has no test signals: it cannot set what an input carries." << 0;
        // One query for the ports and one for each of the five inputs, AI0 to AI3 and DI0. Only
        // their answers can show that no input has a signal.
        QTest::newRow("device without test signals")
            << true << "No input of the engine's device carries a test signal." << 1 + 5;
    }
    void nothingToOffer()
    {
        QFETCH(bool, routines);
        QFETCH(QString, text);
        QFETCH(int, calls);
        Fixture f;
        // The signals are cleared in both rows, but the device keeps its ports. What sets the rows
        // apart is whether the engine has the routines at all.
        f.engine.testSignals.clear();
        f.engine.offersTestSignals = routines;
        f.show();
        auto* label = f.ui.find<QLabel>(QStringLiteral("NoSignalsLbl"));
        QVERIFY(label->isVisible());
        QCOMPARE(label->text(), text);
        QCOMPARE(int(f.engine.calls.size()), calls);
        // No kind list means that not a single row was built.
        QVERIFY(f.form.findChildren<QComboBox*>().isEmpty());
        QCOMPARE(f.form.findChildren<QPushButton*>().size(), 1); // Close
    }

    // A new showing reads the engine anew: a signal changed elsewhere (a
    // port map loaded) shows.
    void newShowingReadsAgain()
    {
        Fixture f;
        f.show();
        f.form.close();
        // A constant of 4 V, set while the window is closed. It replaces both the kind and the
        // values, and the single box expected shows that the old row did not linger.
        f.engine.testSignals["AI3"] = {0, {4}};
        f.show();
        QCOMPARE(f.boxes(QStringLiteral("AI3")), QStringList{QStringLiteral("4")});
    }

    void closes_data()
    {
        QTest::addColumn<QKeySequence>("keys"); // empty: the Close button
        QTest::newRow("Esc") << QKeySequence(Qt::Key_Escape);
        QTest::newRow("Ctrl+W") << QKeySequence(Qt::CTRL | Qt::Key_W);
        QTest::newRow("Close") << QKeySequence();
    }
    void closes()
    {
        QFETCH(QKeySequence, keys);
        Fixture f;
        f.show();
        // Shortcuts work in the active window, so the test waits for activation before it sends
        // keys.
        f.form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&f.form));
        // The keys are sent to a text box, where a user's focus would usually be, so the box must
        // not keep them for itself.
        if (keys.isEmpty())
            f.ui.click(QStringLiteral("CloseBtn"));
        else
            QTest::keySequence(f.ui.find<QWidget>(QStringLiteral("AI2Param0Txt")), keys);
        QVERIFY(!f.form.isVisible());
    }

    void signalText_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QList<float>>("params");
        QTest::addColumn<bool>("analog");
        QTest::addColumn<QString>("text");
        QTest::newRow("square") << 4 << QList<float>{1, 0.2f, 0.5f, 0} << true
                                << "square of 1 V at 0.2 Hz, duty 0.5, offset 0 V";
        // The text does not follow the order of the parameters, which is start, slope, from, to:
        // 1, 0.5, 0, 2 reads as from 0 V at 1 s, 0.5 V/s, to 2 V.
        QTest::newRow("ramp") << 2 << QList<float>{1, 0.5f, 0, 2} << true << "ramp from 0 V at 1 s, 0.5 V/s, to 2 V";
        QTest::newRow("digital constant") << 0 << QList<float>{255} << false << "constant bits 255";
        // An unknown kind is reported by its number instead of being forced into a known one.
        QTest::newRow("unknown kind") << 9 << QList<float>{} << true << "unknown signal (kind 9, 0 parameters)";
        // A step needs three parameters. With one, the text must say so and not read values that
        // were never supplied.
        QTest::newRow("count not the kind's") << 1 << QList<float>{1} << true
                                              << "unknown signal (kind 1, 1 parameters)";
    }
    void signalText()
    {
        QFETCH(int, kind);
        QFETCH(QList<float>, params);
        QFETCH(bool, analog);
        QFETCH(QString, text);
        QLocale::setDefault(QLocale::c());
        // The function gets a pointer and a count. For the empty list the count is 0, and the
        // pointer must then not be read.
        QCOMPARE(testSignalText(kind, params.constData(), int(params.size()), analog), text);
    }
};

QTEST_MAIN(TestTestSignalForm)
#include "test_test_signal_form.moc"
