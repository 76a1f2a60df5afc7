// The main window's "Set TF Matrix", "Set ZPK Matrix" and "Set Nonlinear"
// buttons, driving the real dialogs through the dialog-runner seam.
#include "main/zelk_main.h"

#include "tests/support/dialog_driver.h"
#include "tests/support/fake_engine.h"
#include "tests/support/fake_prompts.h"

#include <QListWidget>
#include <QTest>

using namespace zelk;
using namespace zelk::test;

namespace {

// Ok and Refused press the same button; they differ in the answer the test has scripted into the
// engine beforehand.
enum class Ending { Ok, Refused, Cancel, CloseBox };

// The OK button's name is passed in because the dialogs spell it differently: "OKBtn" for the TF
// matrix, "OkBtn" for the other two.
void finish(DialogDriver& ui, QDialog& dialog, Ending ending, const char* okButton)
{
    if (ending == Ending::Cancel)
        ui.click("CancelBtn");
    else if (ending == Ending::CloseBox)
        dialog.close();
    else
        ui.click(okButton);
}

// Position 1 in both size lists means 2 inputs and 2 outputs, hence four cells. In each cell,
// order position 0 asks for one numerator value and position 1 for two denominator values, and
// then the cell is committed with EnterTFBtn.
void enterTfMatrix(QDialog& dialog, Ending ending)
{
    DialogDriver ui(dialog);
    ui.select("NumInputsComboBox", 1);
    ui.select("NumOutputsComboBox", 1);
    ui.click("SetInOutValsBtn");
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

// Two inputs and one output make two cells. Each gets a single pole at -1 and no zeros. The
// frequency is typed as well, so OK has a number to read.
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

// Two states, one input and one output: one name each, two eq values, and 2 + 1 = 3 equations. The
// names and eq values are accepted with whatever text their boxes already hold.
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
    // Chosen once for the three equations, since the list keeps its selection when an equation is
    // finished.
    ui.select("NumTermsComboBox", 0);
    for (int equation = 0; equation < 3; ++equation) {
        ui.click("SetTermsBtn");
        ui.enter("StatePowerTxt", QStringLiteral("1"), "StatePowBtn");
        // The second state's power reuses the "1" still standing in the box.
        ui.click("StatePowBtn");
        ui.click("InputBtn");
        ui.click("SetTermBtn");
    }
    finish(ui, dialog, ending, "OkBtn");
}

using Entry = void (*)(QDialog&, Ending);

} // namespace

// Needed for test data columns of these types. The macro has to stand at global scope, so it
// follows the unnamed namespace.
Q_DECLARE_METATYPE(Ending)
Q_DECLARE_METATYPE(Entry)

class TestMultiWiring : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void plantDialogRefreshesSummaryOnSuccessOnly_data()
    {
        QTest::addColumn<QByteArray>("button");
        QTest::addColumn<QString>("routine");
        QTest::addColumn<Entry>("entry");
        QTest::addColumn<Ending>("ending");
        QTest::addColumn<bool>("refreshed");
        const struct {
            const char* name;
            const char* button;
            const char* routine;
            Entry entry;
        } dialogs[] = {
            {"TF matrix", "SetPlantTfMatrixBtn", "CallSetPlantTFMatrix", enterTfMatrix},
            {"ZPK matrix", "SetPlantZPKMatrixBtn", "CallSetPlantZPKMatrix", enterZpkMatrix},
            {"nonlinear", "NonlinearBtn", "CallSetPlantNonlinear", enterNonlinear},
        };
        const struct {
            const char* name;
            Ending ending;
            bool refreshed;
        } endings[] = {{"OK", Ending::Ok, true},
                       {"refused", Ending::Refused, false},
                       {"Cancel", Ending::Cancel, false},
                       {"close box", Ending::CloseBox, false}};
        // Crosses 3 dialogs with 4 endings into 12 rows, tagged for example "ZPK matrix, refused".
        for (const auto& d : dialogs)
            for (const auto& e : endings)
                QTest::addRow("%s, %s", d.name, e.name)
                    << QByteArray(d.button) << QString::fromLatin1(d.routine) << d.entry << e.ending << e.refreshed;
    }
    void plantDialogRefreshesSummaryOnSuccessOnly()
    {
        QFETCH(QByteArray, button);
        QFETCH(QString, routine);
        QFETCH(Entry, entry);
        QFETCH(Ending, ending);
        QFETCH(bool, refreshed);

        FakeEngine engine;
        FakePrompts prompts;
        StateSpacePlant held{};
        // Nonzero sizes give the summary list something to show once the window reads the plant
        // back.
        held.NumStates = 2;
        held.NumInputs = 2;
        held.NumOutputs = 2;
        engine.setFillRecord(QStringLiteral("CallGetPlant"), held);
        if (ending == Ending::Refused)
            engine.setResult(routine, 0);

        ZelkMain window(engine, prompts);
        int shown = 0;
        // Takes the place of the modal loop: the click below calls it, and the entry is finished
        // before the click returns. A failed check in here leaves just the lambda, but the test is
        // still recorded as failed.
        window.setDialogRunner([&](QDialog& dialog) {
            ++shown;
            QCOMPARE(dialog.parentWidget(), &window);
            dialog.show();
            entry(dialog, ending);
            QVERIFY(!dialog.isVisible());
        });
        // Drops the calls made while building the window, so the counts below belong to this
        // click.
        engine.clearCalls();
        window.findChild<QPushButton*>(QLatin1String(button))->click();

        QCOMPARE(shown, 1);
        // A refused plant was still sent to the engine once. Cancel and the close box must send
        // nothing.
        const bool handedOver = ending == Ending::Ok || ending == Ending::Refused;
        QCOMPARE(engine.count(routine), handedOver ? 1 : 0);
        QCOMPARE(engine.count(QStringLiteral("CallGetPlant")), refreshed ? 1 : 0);
        auto* summary = window.findChild<QListWidget*>(QStringLiteral("PlantSpecList"));
        // The list starts empty, so it must still be empty after an ending that does not refresh
        // it.
        QCOMPARE(summary->count() > 0, refreshed);
        // The read-back must come directly after the set call, with no other engine call between
        // them.
        if (refreshed)
            QCOMPARE(engine.routines().indexOf(routine) + 1, engine.routines().indexOf("CallGetPlant"));
    }

    // The dialog is made once: its second showing starts a new entry on the
    // same record.
    void dialogIsKeptBetweenShowings()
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
            // A complete entry is made on each showing. If the second one did not restart the
            // steps, its OK would not send a second record and the count of 2 below would fail.
            enterZpkMatrix(dialog, Ending::Ok);
        });
        auto* button = window.findChild<QPushButton*>(QStringLiteral("SetPlantZPKMatrixBtn"));
        button->click();
        button->click();
        QCOMPARE(shown, 2);
        QCOMPARE(engine.count(QStringLiteral("CallSetPlantZPKMatrix")), 2);
    }
};

QTEST_MAIN(TestMultiWiring)
#include "test_multi_wiring.moc"
