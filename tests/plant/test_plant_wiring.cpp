// The main window's six plant buttons, driving the real dialogs through the
// dialog-runner seam.
#include "main/zelk_main.h"

#include "tests/support/dialog_driver.h"
#include "tests/support/fake_engine.h"
#include "tests/support/fake_prompts.h"

#include <QListWidget>
#include <QTest>
#include <QTimer>

using namespace zelk;
using namespace zelk::test;

namespace {

// Ok and Refused press the same button; what differs is the engine's answer, which the test sets
// to 0 for Refused before the window is built.
enum class Ending { Ok, Refused, Cancel, CloseBox };

// Shared last step of the entry functions. The OK button's name is a parameter because the dialogs
// spell it differently, "OKBtn" in some and "OkBtn" in others.
void finish(DialogDriver& ui, QDialog& dialog, Ending ending, const char* okButton)
{
    if (ending == Ending::Cancel)
        ui.click("CancelBtn");
    else if (ending == Ending::CloseBox)
        dialog.close();
    else
        ui.click(okButton);
}

// A 2-state plant with one input and one output.
void enterStateSpace(QDialog& dialog, Ending ending)
{
    DialogDriver ui(dialog);
    ui.select("NumStatesComboBox", 1);
    ui.select("NumInputsComboBox", 0);
    ui.select("NumOutputsComboBox", 0);
    ui.click("SetPlantSizesBtn");
    const char* steps[][2] = {{"StateTxt", "StateBtn"},         {"InputTxt", "InputBtn"},
                              {"OutputTxt", "OutputBtn"},       {"FeedThroughTxt", "FeedThroughBtn"},
                              {"InputNameTxt", "InputNameBtn"}, {"OutputNameTxt", "OutputNameBtn"}};
    for (const auto& step : steps) {
        ui.type(step[0], QStringLiteral("1"));
        // A step's button goes off once its last value is in, so the loop needs no element counts.
        // The largest step here is the 2 by 2 state matrix with four presses; the limit of 10
        // keeps a button that stays on from hanging the run.
        for (int guard = 0; guard < 10 && ui.enabled(step[1]); ++guard)
            ui.click(step[1]);
    }
    finish(ui, dialog, ending, "OKBtn");
}

// 1 / (s + 2)
void enterTf(QDialog& dialog, Ending ending)
{
    DialogDriver ui(dialog);
    ui.select("OrderNumComboBox", 0);
    ui.select("OrderDenomComboBox", 1);
    ui.click("SetOrderBtn");
    // Order 0 takes one numerator coefficient and order 1 takes two denominator coefficients,
    // highest power first: 1 then 2 gives s + 2.
    ui.enter("NumTxt", QStringLiteral("1"), "NumValBtn");
    ui.enter("DenomTxt", QStringLiteral("1"), "DenomValBtn");
    ui.enter("DenomTxt", QStringLiteral("2"), "DenomValBtn");
    ui.type("InputNameTxt", QStringLiteral("u"));
    ui.type("OutputNameTxt", QStringLiteral("y"));
    ui.type("FreqTxt", QStringLiteral("100"));
    finish(ui, dialog, ending, "OkBtn");
}

// Gain 2, a pole at -1.
void enterZpk(QDialog& dialog, Ending ending)
{
    DialogDriver ui(dialog);
    ui.type("RealPoleTxt", QStringLiteral("-1"));
    ui.click("AddPoleBtn");
    ui.type("GainTxt", QStringLiteral("2"));
    ui.type("FreqTxt", QStringLiteral("100"));
    finish(ui, dialog, ending, "OkBtn");
}

void enterTfMatrix(QDialog& dialog, Ending ending)
{
    DialogDriver ui(dialog);
    ui.select("NumInputsComboBox", 1);
    ui.select("NumOutputsComboBox", 1);
    ui.click("SetInOutValsBtn");
    // Index 1 in both lists means 2 inputs and 2 outputs, hence four cells.
    for (int cell = 0; cell < 4; ++cell) {
        ui.select("OrderNumComboBox", 0);
        ui.select("OrderDenomComboBox", 1);
        ui.click("SetOrderBtn");
        ui.enter("NumTxt", QStringLiteral("1"), "NumValBtn");
        ui.enter("DenomTxt", QStringLiteral("1"), "DenomValBtn");
        ui.enter("DenomTxt", QStringLiteral("2"), "DenomValBtn");
        ui.click("EnterTFBtn");
    }
    finish(ui, dialog, ending, "OKBtn");
}

void enterZpkMatrix(QDialog& dialog, Ending ending)
{
    DialogDriver ui(dialog);
    ui.type("FreqTxt", QStringLiteral("100"));
    ui.select("NumInputsComboBox", 1);
    ui.select("NumOutputsComboBox", 0);
    ui.click("SetInOutValsBtn");
    for (int cell = 0; cell < 2; ++cell) {
        ui.type("RealPoleTxt", QStringLiteral("-1"));
        ui.click("AddPoleBtn");
        ui.click("AddZPKBtn");
    }
    finish(ui, dialog, ending, "OkBtn");
}

// Two states, one input and one output. That gives three equations, one per state and one for the
// output, so the loop below runs three times.
void enterNonlinear(QDialog& dialog, Ending ending)
{
    DialogDriver ui(dialog);
    ui.select("NumStatesComboBox", 1);
    ui.select("NumInputsComboBox", 0);
    ui.select("NumOutputsComboBox", 0);
    ui.click("SetPlantSizesBtn");
    ui.click("InputNameBtn");
    ui.click("OutputNameBtn");
    ui.click("EqValBtn");
    ui.click("EqValBtn");
    // Chosen once, before the loop: the list keeps its choice, so each SetTermsBtn press applies
    // index 0, a single term.
    ui.select("NumTermsComboBox", 0);
    for (int equation = 0; equation < 3; ++equation) {
        ui.click("SetTermsBtn");
        ui.enter("StatePowerTxt", QStringLiteral("1"), "StatePowBtn");
        // A term has a power for each state. enter() above made the first press; this one reuses
        // the 1 still in the box for the second state.
        ui.click("StatePowBtn");
        ui.enter("InputExistTxt", QStringLiteral("n"), "InputBtn");
        ui.click("SetTermBtn");
    }
    finish(ui, dialog, ending, "OkBtn");
}

using Entry = void (*)(QDialog&, Ending);

} // namespace

// QTest keeps table cells as QVariant, so both types must be known to the meta-type system before
// addColumn and QFETCH use them. The macro specialises a Qt template and therefore has to stand
// outside the namespace above.
Q_DECLARE_METATYPE(Ending)
Q_DECLARE_METATYPE(Entry)

class TestPlantWiring : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void plantDialogRefreshesSummaryOnSuccessOnly_data();
    void plantDialogRefreshesSummaryOnSuccessOnly();
    void dialogIsKeptBetweenShowings();
    void matrixDialogIsKeptBetweenShowings();
    void modalShowingEndsByOk();
};

void TestPlantWiring::plantDialogRefreshesSummaryOnSuccessOnly_data()
{
    QTest::addColumn<QByteArray>("button");
    QTest::addColumn<Routine>("routine");
    QTest::addColumn<Entry>("entry");
    QTest::addColumn<Ending>("ending");
    QTest::addColumn<bool>("refreshed");
    QTest::addColumn<QStringList>("errors");
    const struct {
        const char* name;
        const char* button;
        Routine routine;
        Entry entry;
        const char* refusal; // the dialog's own message on an engine refusal
    } dialogs[] = {
        {"state space", "SetPlantSSBtn", Routine::CallSetPlantStateSpace, enterStateSpace, nullptr},
        {"TF", "SetPlantTFBtn", Routine::CallSetPlantTF, enterTf, "Failed To Set Plant"},
        {"ZPK", "SetPlantZPK", Routine::CallSetPlantZPK, enterZpk, "Error Setting Plant"},
        {"TF matrix", "SetPlantTfMatrixBtn", Routine::CallSetPlantTFMatrix, enterTfMatrix, "Error Setting Plant"},
        {"ZPK matrix", "SetPlantZPKMatrixBtn", Routine::CallSetPlantZPKMatrix, enterZpkMatrix, "Failed to Set Plant"},
        {"nonlinear", "NonlinearBtn", Routine::CallSetPlantNonlinear, enterNonlinear, "Error Setting Plant"},
    };
    const struct {
        const char* name;
        Ending ending;
        bool refreshed;
    } endings[] = {{"OK", Ending::Ok, true},
                   {"refused", Ending::Refused, false},
                   {"Cancel", Ending::Cancel, false},
                   {"close box", Ending::CloseBox, false}};
    for (const auto& d : dialogs)
        for (const auto& e : endings) {
            QStringList errors;
            // A message is expected only where the engine refuses and the dialog has one: "ZPK,
            // refused" expects one entry, while "state space, refused" expects an empty list.
            if (e.ending == Ending::Refused && d.refusal)
                errors << QString::fromLatin1(d.refusal);
            QTest::addRow("%s, %s", d.name, e.name) << QByteArray(d.button) << d.routine
                                                    << d.entry << e.ending << e.refreshed << errors;
        }
}

// Clicks one of the window's buttons, lets the runner fill and end the dialog, then checks three
// effects: whether the plant reached the engine, whether the window read it back, and which errors
// were shown.
void TestPlantWiring::plantDialogRefreshesSummaryOnSuccessOnly()
{
    QFETCH(QByteArray, button);
    QFETCH(Routine, routine);
    QFETCH(Entry, entry);
    QFETCH(Ending, ending);
    QFETCH(bool, refreshed);

    FakeEngine engine;
    FakePrompts prompts;
    StateSpacePlant held{};
    held.NumStates = 2;
    held.NumInputs = 1;
    held.NumOutputs = 1;
    engine.setFillRecord(Routine::CallGetPlant, held);
    if (ending == Ending::Refused)
        engine.setResult(routine, 0);

    ZelkMain window(engine, prompts);
    int shown = 0;
    // show() is used instead of exec(), so the entry runs straight through without an event loop.
    // A failing QCOMPARE in here returns from the lambda only; the test body carries on, with the
    // failure recorded.
    window.setDialogRunner([&](QDialog& dialog) {
        ++shown;
        QCOMPARE(dialog.parentWidget(), &window);
        dialog.show();
        entry(dialog, ending);
        QVERIFY(!dialog.isVisible());
    });
    // Forgets calls recorded while the window was built, so the counts below belong to the click
    // alone.
    engine.clearCalls();
    window.findChild<QPushButton*>(QLatin1String(button))->click();

    QCOMPARE(shown, 1);
    // A refused plant has still been sent, so the engine sees one call for Ok and for Refused and
    // none for the other two.
    const bool handedOver = ending == Ending::Ok || ending == Ending::Refused;
    QCOMPARE(engine.count(routine), handedOver ? 1 : 0);
    QCOMPARE(engine.count(Routine::CallGetPlant), refreshed ? 1 : 0);
    auto* summary = window.findChild<QListWidget*>(QStringLiteral("PlantSpecList"));
    QCOMPARE(summary->count() > 0, refreshed);
    // The read must directly follow the write in the call list: if the set routine is at index 0,
    // CallGetPlant is at index 1.
    if (refreshed)
        QCOMPARE(engine.routines().indexOf(routine) + 1, engine.routines().indexOf(Routine::CallGetPlant));
    QTEST(prompts.errors(), "errors");
}

// Made once: the second showing finds the first one's lists and boxes.
void TestPlantWiring::dialogIsKeptBetweenShowings()
{
    FakeEngine engine;
    FakePrompts prompts;
    ZelkMain window(engine, prompts);
    QDialog* first = nullptr;
    int shown = 0;
    window.setDialogRunner([&](QDialog& dialog) {
        if (!first)
            first = &dialog;
        QCOMPARE(&dialog, first);
        dialog.show();
        DialogDriver ui(dialog);
        if (++shown == 1) {
            enterTf(dialog, Ending::Ok);
            return;
        }
        QCOMPARE(ui.find<QComboBox>("OrderDenomComboBox")->currentIndex(), 1);
        QCOMPARE(ui.text("FreqTxt"), QStringLiteral("100"));
        QVERIFY(!ui.enabled("OkBtn"));
        ui.click("SetOrderBtn");
        ui.enter("NumTxt", QStringLiteral("5"), "NumValBtn");
        // Nothing is typed for the denominator: both presses use the text left in the box, so
        // Denom[1] is 2 again, while the new 5 replaces the old numerator.
        ui.click("DenomValBtn");
        ui.click("DenomValBtn");
        ui.click("OkBtn");
    });
    auto* button = window.findChild<QPushButton*>(QStringLiteral("SetPlantTFBtn"));
    button->click();
    button->click();
    QCOMPARE(shown, 2);
    QCOMPARE(engine.count(Routine::CallSetPlantTF), 2);
    const auto sent = recordFrom<TransferFunctionPlant>(engine.last(Routine::CallSetPlantTF)->record);
    QCOMPARE(sent.Num[0], 5.0f);
    QCOMPARE(sent.Denom[1], 2.0f);
}

// The matrix dialogs are made once too: the second showing starts a new entry
// on the same record.
void TestPlantWiring::matrixDialogIsKeptBetweenShowings()
{
    FakeEngine engine;
    FakePrompts prompts;
    ZelkMain window(engine, prompts);
    QDialog* first = nullptr;
    int shown = 0;
    window.setDialogRunner([&](QDialog& dialog) {
        if (!first)
            first = &dialog;
        QCOMPARE(&dialog, first);
        ++shown;
        dialog.show();
        enterZpkMatrix(dialog, Ending::Ok);
    });
    auto* button = window.findChild<QPushButton*>(QStringLiteral("SetPlantZPKMatrixBtn"));
    button->click();
    button->click();
    QCOMPARE(shown, 2);
    // Two full entries give two engine calls, so cells counted in the first showing must not carry
    // over into the second.
    QCOMPARE(engine.count(Routine::CallSetPlantZPKMatrix), 2);
}

// The production runner: exec() returns once OK hides the dialog.
void TestPlantWiring::modalShowingEndsByOk()
{
    FakeEngine engine;
    FakePrompts prompts;
    ZelkMain window(engine, prompts);
    window.setDialogRunner([&](QDialog& dialog) {
        // exec() blocks, so the entry is queued first and runs once the dialog's own event loop
        // starts. Passing the dialog as context drops the call should the dialog be destroyed
        // before then.
        QTimer::singleShot(0, &dialog, [&dialog] { enterZpk(dialog, Ending::Ok); });
        dialog.exec();
    });
    window.findChild<QPushButton*>(QStringLiteral("SetPlantZPK"))->click();
    QCOMPARE(engine.count(Routine::CallSetPlantZPK), 1);
    // There is no clearCalls() here, so this single read covers the window's construction as well
    // as the click.
    QCOMPARE(engine.count(Routine::CallGetPlant), 1);
    const auto sent = recordFrom<ZpkPlant>(engine.last(Routine::CallSetPlantZPK)->record);
    QCOMPARE(sent.Gain, 2.0f);
    QCOMPARE(sent.NumPoles, 1);
    QCOMPARE(sent.Poles[0].Real, -1);
}

QTEST_MAIN(TestPlantWiring)
#include "test_plant_wiring.moc"
