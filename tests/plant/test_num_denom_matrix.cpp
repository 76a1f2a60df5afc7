/*
 * Drives a dialog that fills a matrix of transfer functions cell by cell, and checks its prompts,
 * its enabled buttons and the record sent to the engine. Set Values fixes the counts and the
 * discrete flag; then, for each cell, an order pair opens coefficient entry, and Enter TF stores
 * the cell and moves along the row. After the last cell the caption reads "Complete" and OK comes
 * on. The record keeps four cells per row whatever the counts are, so offsets are worked out from
 * row and column and not from the order of entry.
 */
#include "plant/num_denom_matrix.h"

#include "plant/poly_pattern.h"
#include "tests/plant/plant_fixture.h"

#include <QTest>

using namespace zelk;
using namespace zelk::test;

namespace {

constexpr Routine SetPlant = Routine::CallSetPlantTFMatrix;
const QString OrderMessage = QStringLiteral("Denominator must be > or = numerator order");
// One cell is 26 floats (104 bytes), two 4-byte orders, two 9-byte names, a flag, one padding byte
// and a 4-byte frequency: 104 + 8 + 18 + 1 + 1 + 4 = 136.
constexpr int CellSize = 136;

// Cell (1,1) is number 4 * 1 + 1 = 5, so it starts at byte 680 even in a matrix of two columns.
int cellAt(int row, int col) { return CellSize * (4 * row + col); }

struct Fixture : PlantFixture<NumDenomMatrix> {

    Fixture() : PlantFixture(SetPlant) {}

    // Inputs are the columns and outputs the rows: setValues(3, 2) makes two rows of three cells.
    void setValues(int inputs, int outputs)
    {
        selectCounts({{"NumInputsComboBox", inputs}, {"NumOutputsComboBox", outputs}}, "SetInOutValsBtn");
    }
    void setOrder(int num, int denom)
    {
        ui.select("OrderNumComboBox", num);
        ui.select("OrderDenomComboBox", denom);
        ui.click("SetOrderBtn");
    }
    // Numerator coefficient k is base + k, denominator coefficient k is
    // base + 50 + k; the names are i<base>, o<base>.
    void enterCell(int num, int denom, int base)
    {
        // Enter TF puts both order lists back to 0, so each cell has to choose its own pair.
        setOrder(num, denom);
        for (int k = 0; k <= num; ++k)
            ui.enter("NumTxt", QString::number(base + k), "NumValBtn");
        for (int k = 0; k <= denom; ++k)
            ui.enter("DenomTxt", QString::number(base + 50 + k), "DenomValBtn");
        // Enter TF comes on only when both coefficient lists are complete, so the loops above must
        // run to their ends. The names can be typed at any point before the press.
        ui.type("InputNameTxt", QStringLiteral("i%1").arg(base));
        ui.type("OutputNameTxt", QStringLiteral("o%1").arg(base));
        ui.click("EnterTFBtn");
    }
    void enterMatrix(int inputs, int outputs, int baseStep)
    {
        setValues(inputs, outputs);
        // Cells are numbered along the rows. With a step of 1, a 4 by 4 matrix gives cell (3,3)
        // the base 16, so its numerator is 16 and its denominator 66.
        for (int k = 0; k < inputs * outputs; ++k)
            enterCell(0, 0, baseStep * (k + 1));
    }
    FractionBar* bar() const { return ui.find<FractionBar>("Line1"); }
};

} // namespace

class TestNumDenomMatrix : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cellOrder_data()
    {
        QTest::addColumn<int>("inputs");
        QTest::addColumn<int>("outputs");
        QTest::addColumn<QStringList>("captions");
        // The row name puts outputs first, but the data columns take inputs first.
        QTest::newRow("2 outputs x 3 inputs")
            << 3 << 2 << QStringList{"TF(0,0)", "TF(0,1)", "TF(0,2)", "TF(1,0)", "TF(1,1)", "TF(1,2)", "Complete"};
        QTest::newRow("1 output x 2 inputs") << 2 << 1 << QStringList{"TF(0,0)", "TF(0,1)", "Complete"};
    }
    void cellOrder()
    {
        QFETCH(int, inputs);
        QFETCH(int, outputs);
        QFETCH(QStringList, captions);
        Fixture f;
        f.setValues(inputs, outputs);
        // The caption is read once before the first cell and once after each one, so six cells
        // give seven captions.
        QStringList seen{f.ui.frame("TfEntryFrame")};
        for (int k = 0; k < inputs * outputs; ++k) {
            QVERIFY(!f.ui.enabled("OKBtn"));
            f.enterCell(0, 0, k);
            seen << f.ui.frame("TfEntryFrame");
        }
        QCOMPARE(seen, captions);
        QVERIFY(f.ui.enabled("OKBtn"));
        // With the matrix complete, every step button must be off, or a further press could start
        // a cell outside the counts.
        for (const char* b : {"EnterTFBtn", "SetOrderBtn", "SetInOutValsBtn", "NumValBtn", "DenomValBtn"})
            QVERIFY2(!f.ui.enabled(b), b);
    }

    void coefficientPrompts()
    {
        Fixture f;
        // Two inputs leave a second cell to open after the first Enter TF.
        f.setValues(2, 1);
        f.setOrder(0, 0);
        QCOMPARE(f.ui.label("NumInputLabel"), QStringLiteral("Enter A0"));
        QCOMPARE(f.ui.label("DenomInputLabel"), QStringLiteral("Enter B0"));
        f.ui.enter("NumTxt", QStringLiteral("1"), "NumValBtn");
        // The numerator alone is not enough; the denominator coefficient is still to come.
        QVERIFY(!f.ui.enabled("EnterTFBtn"));
        f.ui.enter("DenomTxt", QStringLiteral("1"), "DenomValBtn");
        QCOMPARE(f.ui.label("NumInputLabel"), QStringLiteral("Completed"));
        QCOMPARE(f.ui.label("DenomInputLabel"), QStringLiteral("Completed"));
        QVERIFY(!f.ui.enabled("NumValBtn") && !f.ui.enabled("DenomValBtn"));
        QVERIFY(f.ui.enabled("EnterTFBtn"));
        f.ui.click("EnterTFBtn");

        // The next cell opens with emptied boxes and the orders at "0".
        QCOMPARE(f.ui.text("NumTxt"), QString());
        QCOMPARE(f.ui.text("DenomTxt"), QString());
        QCOMPARE(f.ui.text("InputNameTxt"), QString());
        QCOMPARE(f.ui.find<QComboBox>("OrderNumComboBox")->currentIndex(), 0);
        QCOMPARE(f.ui.find<QComboBox>("OrderDenomComboBox")->currentIndex(), 0);

        f.setOrder(2, 2);
        QStringList prompts{f.ui.label("NumInputLabel")};
        // Order 2 takes three coefficients, so the third press gives "Completed" and not "Enter
        // A3".
        for (int k = 0; k < 3; ++k) {
            f.ui.enter("NumTxt", QStringLiteral("1"), "NumValBtn");
            prompts << f.ui.label("NumInputLabel");
        }
        QCOMPARE(prompts, (QStringList{"Enter A0", "Enter A1", "Enter A2", "Completed"}));
        // The two counters run separately: the numerator is complete while the denominator has
        // only reached B1.
        f.ui.enter("DenomTxt", QStringLiteral("1"), "DenomValBtn");
        QCOMPARE(f.ui.label("DenomInputLabel"), QStringLiteral("Enter B1"));

        f.setOrder(1, 1); // starts the cell's coefficients again
        QCOMPARE(f.ui.label("NumInputLabel"), QStringLiteral("Enter A0"));
        QCOMPARE(f.ui.label("DenomInputLabel"), QStringLiteral("Enter B0"));
        // The numerator had been completed and its button switched off, so setting the orders must
        // turn it on again.
        QVERIFY(f.ui.enabled("NumValBtn") && !f.ui.enabled("EnterTFBtn"));
    }

    void fraction_data()
    {
        QTest::addColumn<int>("num");
        QTest::addColumn<int>("denom");
        QTest::addColumn<bool>("discrete");
        QTest::addColumn<QString>("numerator");
        QTest::addColumn<QString>("denominator");
        QTest::addColumn<int>("barEnd");
        QTest::newRow("2 over 3") << 2 << 3 << false << "        A0s^2 + A1s^1 + A2"
                                  << "B0s^3 + B1s^2 + B2s^1 + B3" << 2625;
        // The indent grows with the gap between the orders: eight spaces for a gap of one, twelve
        // for a gap of two. The bar depends on the denominator, so it ends at 2625 in both rows.
        QTest::newRow("1 over 3") << 1 << 3 << false << "            A0s^1 + A1"
                                  << "B0s^3 + B1s^2 + B2s^1 + B3" << 2625;
        QTest::newRow("2 over 3 discrete") << 2 << 3 << true << "        A0z^2 + A1z^1 + A2"
                                           << "B0z^3 + B1z^2 + B2z^1 + B3" << 2625;
        QTest::newRow("0 over 0") << 0 << 0 << false << "A0" << "B0" << 750;
        // Null strings make the test skip the label text, so this row checks only the bar: 750 +
        // 12 * 625 = 8250, plus 200 for each of the three orders above 9.
        QTest::newRow("0 over 12") << 0 << 12 << false << QString() << QString() << 8850;
    }
    void fraction()
    {
        QFETCH(int, num);
        QFETCH(int, denom);
        QFETCH(bool, discrete);
        QFETCH(QString, numerator);
        QFETCH(QString, denominator);
        QFETCH(int, barEnd);
        Fixture f;
        // The box must be set before Set Values, which is when the flag is taken; ticking it
        // afterwards would leave the letter at s.
        f.ui.check("DiscreteChk", discrete);
        f.setValues(1, 1);
        f.setOrder(num, denom);
        if (!numerator.isEmpty()) {
            QCOMPARE(f.ui.label("NumLabel"), numerator);
            QCOMPARE(f.ui.label("DenomLabel"), denominator);
        }
        // The bar starts at 360 here, not at 480 as in the single transfer function dialog.
        QCOMPARE(f.bar()->startTwips(), 360);
        QCOMPARE(f.bar()->endTwips(), barEnd);
    }

    // The letter follows the discrete flag taken by "Set Values", not the box.
    void letterFollowsSetValues()
    {
        Fixture f;
        f.setValues(1, 1);
        f.ui.check("DiscreteChk", true);
        f.setOrder(0, 1);
        QCOMPARE(f.ui.label("DenomLabel"), QStringLiteral("B0s^1 + B1"));
    }

    void refusedOrderPair()
    {
        Fixture f;
        f.setValues(1, 1);
        // A valid pair first, so there is a drawn fraction that the refusal must leave unchanged.
        f.setOrder(0, 0);
        const QString drawn = f.ui.label("DenomLabel");
        f.setOrder(2, 1);
        QCOMPARE(f.prompts.errors(), QStringList{OrderMessage});
        QVERIFY(!f.ui.enabled("NumValBtn") && !f.ui.enabled("DenomValBtn") && !f.ui.enabled("EnterTFBtn"));
        // Set Order stays on so the pair can be corrected without going back to Set Values.
        QVERIFY(f.ui.enabled("SetOrderBtn"));
        QCOMPARE(f.ui.label("DenomLabel"), drawn);
        f.setOrder(1, 2);
        QVERIFY(f.ui.enabled("NumValBtn") && f.ui.enabled("DenomValBtn"));
    }

    void recordLayout()
    {
        Fixture f;
        f.ui.check("DiscreteChk", true);
        // The half is deliberate: 11.5 goes out as 12, which shows that the fraction is rounded
        // and not cut off.
        f.ui.type("FreqTxt", QStringLiteral("11.5"));
        f.setValues(2, 2);
        f.setOrder(12, 12); // 13 coefficients each; orders past 12 in all go through
        // Entry alternates between the lists, and the denominators are negative, so a value stored
        // in the wrong array would show by its sign. The last pass stores 13 and -13.
        for (int k = 0; k <= 12; ++k) {
            f.ui.enter("NumTxt", QString::number(k + 1), "NumValBtn");
            f.ui.enter("DenomTxt", QString::number(-k - 1), "DenomValBtn");
        }
        f.ui.type("InputNameTxt", QStringLiteral("abcdefghijkl"));
        f.ui.type("OutputNameTxt", QStringLiteral("u1"));
        f.ui.click("EnterTFBtn");
        // The remaining cells follow in entry order: (0,1), (1,0) and (1,1).
        f.enterCell(0, 1, 100);
        f.enterCell(1, 1, 200);
        f.enterCell(12, 12, 300);
        f.ui.click("OKBtn");
        QVERIFY(f.form.GetSuccess());
        QVERIFY(!f.form.isVisible());

        const QByteArray r = f.sent();
        // Sixteen cells take 16 * 136 = 2176 bytes; two counts, the flag, three padding bytes and
        // the frequency add 8 + 1 + 3 + 4 = 16.
        QCOMPARE(r.size(), 2192);
        const int c00 = cellAt(0, 0);
        QCOMPARE(valueAt<float>(r, c00), 1.0f);
        QCOMPARE(valueAt<float>(r, c00 + 48), 13.0f);   // Num[12]
        QCOMPARE(valueAt<float>(r, c00 + 52), -1.0f);   // Denom[0]
        QCOMPARE(valueAt<float>(r, c00 + 100), -13.0f); // Denom[12]
        QCOMPARE(valueAt<std::int32_t>(r, c00 + 104), 12);
        QCOMPARE(valueAt<std::int32_t>(r, c00 + 108), 12);
        // Twelve characters were typed; the first nine fill the field and leave no room for a
        // terminator.
        QCOMPARE(r.mid(c00 + 112, 9), QByteArray("abcdefghi", 9));
        // A short name is followed by a zero byte and then spaces, unlike the single dialog, which
        // pads with spaces alone. The explicit size is needed because QByteArray would otherwise
        // stop at the zero.
        QCOMPARE(r.mid(c00 + 121, 9), QByteArray("u1\0      ", 9));
        // The discrete flag and the frequency are stored in the cell as well as at the end of the
        // record, so both places are checked.
        QCOMPARE(valueAt<std::uint8_t>(r, c00 + 130), std::uint8_t{1});
        QCOMPARE(valueAt<std::uint8_t>(r, c00 + 131), std::uint8_t{0});
        QCOMPARE(valueAt<std::int32_t>(r, c00 + 132), 12);

        const int c01 = cellAt(0, 1);
        QCOMPARE(valueAt<float>(r, c01), 100.0f);
        // enterCell offsets denominators by 50, so base 100 gives 150 and 151 here.
        QCOMPARE(valueAt<float>(r, c01 + 52), 150.0f);
        QCOMPARE(valueAt<float>(r, c01 + 56), 151.0f);
        QCOMPARE(valueAt<std::int32_t>(r, c01 + 104), 0);
        QCOMPARE(valueAt<std::int32_t>(r, c01 + 108), 1);
        QCOMPARE(r.mid(c01 + 112, 9), QByteArray("i100\0    ", 9));
        // Rows always have four cells: (1,0) is the fifth.
        QCOMPARE(valueAt<float>(r, cellAt(1, 0)), 200.0f);
        // Num[12] lies 48 bytes into the cell, and base 300 plus 12 gives 312.
        QCOMPARE(valueAt<float>(r, cellAt(1, 1) + 48), 312.0f);
        QCOMPARE(valueAt<std::int32_t>(r, 2176), 2);
        QCOMPARE(valueAt<std::int32_t>(r, 2180), 2);
        QCOMPARE(valueAt<std::uint8_t>(r, 2184), std::uint8_t{1});
        // Padding bytes must be zero too, since the record is compared and sent as raw bytes.
        QCOMPARE(r.mid(2185, 3), QByteArray(3, '\0'));
        QCOMPARE(valueAt<std::int32_t>(r, 2188), 12);
    }

    void oneByOneAfterFourByFour()
    {
        Fixture f;
        // The sixteen cells get the bases 1 to 16, so each one can be told apart later.
        f.enterMatrix(4, 4, 1);
        f.ui.click("OKBtn");
        const QByteArray before = f.sent();
        f.form.show();
        f.setValues(1, 1);
        f.enterCell(0, 0, 1000);
        f.ui.click("OKBtn");
        const QByteArray after = f.sent();
        QCOMPARE(valueAt<std::int32_t>(after, 2176), 1);
        QCOMPARE(valueAt<std::int32_t>(after, 2180), 1);
        QCOMPARE(valueAt<float>(after, 0), 1000.0f);
        // The smaller matrix writes only the first cell. The other fifteen, bytes 136 to 2175,
        // keep what the earlier showing stored.
        QCOMPARE(after.mid(CellSize, 15 * CellSize), before.mid(CellSize, 15 * CellSize));
        QCOMPARE(valueAt<float>(after, cellAt(3, 3)), 16.0f);
    }

    void newShowingAfterCompleteEntry()
    {
        Fixture f;
        f.enterMatrix(1, 1, 1);
        f.ui.click("OKBtn");
        QVERIFY(f.form.GetSuccess());
        f.form.show();
        QCOMPARE(f.ui.frame("TfEntryFrame"), QStringLiteral("TF(0,0)"));
        // Completing the matrix had switched this button off, so a new showing has to turn it on
        // again.
        QVERIFY(f.ui.enabled("SetInOutValsBtn"));
        for (const char* b : {"OKBtn", "SetOrderBtn", "EnterTFBtn", "NumValBtn", "DenomValBtn"})
            QVERIFY2(!f.ui.enabled(b), b);
        QCOMPARE(f.ui.label("NumInputLabel"), QStringLiteral("Enter A0"));
        f.ui.click("CancelBtn");
        QVERIFY(!f.form.isVisible());
        // The success of the earlier showing must not survive a cancel.
        QVERIFY(!f.form.GetSuccess());
    }

    void engineRefusal()
    {
        Fixture f;
        // A result of 0 means the engine refused. The dialog still closes, and only GetSuccess and
        // the message tell the caller.
        f.engine.setResult(SetPlant, 0);
        f.enterMatrix(1, 1, 1);
        f.ui.click("OKBtn");
        QCOMPARE(f.engine.count(SetPlant), 1);
        QCOMPARE(f.prompts.errors(), QStringList{"Error Setting Plant"});
        QVERIFY(!f.form.GetSuccess());
        QVERIFY(!f.form.isVisible());
    }

    void unselectedListsAreRefused()
    {
        Fixture f;
        f.ui.select("NumInputsComboBox", 0); // outputs unselected
        f.ui.click("SetInOutValsBtn");
        QCOMPARE(f.prompts.errors(), QStringList{InvalidNumberEntry});
        QVERIFY(!f.ui.enabled("SetOrderBtn"));

        // Messages pile up in the list, so it is emptied before the second case is compared with a
        // single entry.
        f.prompts.clear();
        f.setValues(1, 1);
        f.ui.select("OrderNumComboBox", 1); // denominator order unselected
        f.ui.click("SetOrderBtn");
        QCOMPARE(f.prompts.errors(), QStringList{InvalidNumberEntry});
        QVERIFY(!f.ui.enabled("NumValBtn") && !f.ui.enabled("DenomValBtn"));
        // The refusal comes before any drawing, so the label is still empty.
        QCOMPARE(f.ui.label("NumLabel"), QString());
    }

    void setValuesKeepsOrRestartsThePosition()
    {
        Fixture f;
        f.setValues(3, 2);
        // With three columns, four cells fill (0,0), (0,1), (0,2) and (1,0), which leaves (1,1)
        // current.
        for (int k = 0; k < 4; ++k)
            f.enterCell(0, 0, k);
        f.setOrder(1, 1);
        // Leaves the cell half entered, so the next checks can tell a kept position from a
        // restarted one.
        f.ui.enter("NumTxt", QStringLiteral("5"), "NumValBtn");
        f.setValues(2, 2); // (1,1) is still inside
        QCOMPARE(f.ui.frame("TfEntryFrame"), QStringLiteral("TF(1,1)"));
        QCOMPARE(f.ui.label("NumInputLabel"), QStringLiteral("Enter A1"));
        // The current cell (1,1) no longer exists with one column, so entry goes back to the first
        // cell and its unfinished coefficients are dropped.
        f.setValues(1, 2); // column 1 is gone
        QCOMPARE(f.ui.frame("TfEntryFrame"), QStringLiteral("TF(0,0)"));
        QCOMPARE(f.ui.label("NumInputLabel"), QStringLiteral("Enter A0"));
        // The restarted cell has no orders yet, so coefficients wait until Set Order is pressed.
        QVERIFY(!f.ui.enabled("NumValBtn"));
        QVERIFY(f.ui.enabled("SetOrderBtn"));
        f.enterCell(0, 0, 7);
        f.enterCell(0, 0, 8);
        QCOMPARE(f.ui.frame("TfEntryFrame"), QStringLiteral("Complete"));
        f.ui.click("OKBtn");
        const QByteArray r = f.sent();
        QCOMPARE(valueAt<float>(r, cellAt(0, 0)), 7.0f);
        // With a single column the second cell is (1,0), which still lies four cells into the
        // record.
        QCOMPARE(valueAt<float>(r, cellAt(1, 0)), 8.0f);
        // A restart moves the position but does not clear stored cells, so base 2 from the third
        // entry is still there.
        QCOMPARE(valueAt<float>(r, cellAt(0, 2)), 2.0f); // from before the restart
    }

    void textThatIsNotANumber_data()
    {
        QTest::addColumn<QByteArray>("box");
        QTest::addColumn<QByteArray>("button");
        QTest::newRow("numerator") << QByteArray("NumTxt") << QByteArray("NumValBtn");
        QTest::newRow("denominator") << QByteArray("DenomTxt") << QByteArray("DenomValBtn");
        // The frequency is read at both Enter TF and Set Values, so each button has to refuse bad
        // text in that box.
        QTest::newRow("frequency at Enter TF") << QByteArray("FreqTxt") << QByteArray("EnterTFBtn");
        QTest::newRow("frequency at Set Values") << QByteArray("FreqTxt") << QByteArray("SetInOutValsBtn");
    }
    void textThatIsNotANumber()
    {
        QFETCH(QByteArray, box);
        QFETCH(QByteArray, button);
        Fixture f;
        f.setValues(2, 1);
        f.setOrder(0, 1);
        // Enter TF is off until the coefficients are in: 0 over 1 needs one for the numerator and
        // two for the denominator.
        if (button == "EnterTFBtn") {
            f.ui.enter("NumTxt", QStringLiteral("1"), "NumValBtn");
            f.ui.enter("DenomTxt", QStringLiteral("1"), "DenomValBtn");
            f.ui.enter("DenomTxt", QStringLiteral("1"), "DenomValBtn");
        }
        // The prompts are noted after the setup because they differ by row: "Completed" for the
        // Enter TF row, the first coefficient for the others.
        const QString numPrompt = f.ui.label("NumInputLabel");
        const QString denomPrompt = f.ui.label("DenomInputLabel");
        f.ui.type("InputNameTxt", QStringLiteral("u"));
        f.ui.enter(box.constData(), QStringLiteral("one"), button.constData());
        QCOMPARE(f.prompts.errors(), QStringList{InvalidNumberEntry});
        QCOMPARE(f.ui.label("NumInputLabel"), numPrompt);
        QCOMPARE(f.ui.label("DenomInputLabel"), denomPrompt);
        QCOMPARE(f.ui.frame("TfEntryFrame"), QStringLiteral("TF(0,0)"));
        QCOMPARE(f.ui.text("InputNameTxt"), QStringLiteral("u"));
        // The button stays on, so the user can correct the text and press again.
        QVERIFY(f.ui.enabled(button.constData()));
    }

    void enterPressesTheStepButton()
    {
        Fixture f;
        f.setValues(1, 1);
        // The box is empty, so a press that got through would raise a bad number message.
        QTest::keyClick(f.ui.find<QLineEdit>("NumTxt"), Qt::Key_Return); // Enter Value disabled
        QVERIFY(f.prompts.shown.empty());
        f.setOrder(1, 1);
        f.ui.type("NumTxt", QStringLiteral("2"));
        QTest::keyClick(f.ui.find<QLineEdit>("NumTxt"), Qt::Key_Return);
        // The text is typed once and sent twice: the stored 2 stays in the box and serves for A1
        // as well.
        QTest::keyClick(f.ui.find<QLineEdit>("NumTxt"), Qt::Key_Return);
        f.ui.type("DenomTxt", QStringLiteral("3"));
        // Key_Enter is the keypad key and Key_Return the main one; both must press the step
        // button.
        QTest::keyClick(f.ui.find<QLineEdit>("DenomTxt"), Qt::Key_Enter);
        QTest::keyClick(f.ui.find<QLineEdit>("DenomTxt"), Qt::Key_Enter);
        QCOMPARE(f.ui.label("NumInputLabel"), QStringLiteral("Completed"));
        QCOMPARE(f.ui.label("DenomInputLabel"), QStringLiteral("Completed"));
        // Return in the output name box presses Enter TF, which completes this one-cell matrix.
        QTest::keyClick(f.ui.find<QLineEdit>("OutputNameTxt"), Qt::Key_Return);
        QCOMPARE(f.ui.frame("TfEntryFrame"), QStringLiteral("Complete"));
        QTest::keyClick(f.ui.find<QLineEdit>("FreqTxt"), Qt::Key_Return); // OK is no default
        QVERIFY(f.form.isVisible());
        QCOMPARE(f.engine.count(SetPlant), 0);
    }

    void closeBoxCancels()
    {
        Fixture f;
        f.enterMatrix(1, 1, 1);
        f.ui.click("OKBtn");
        QVERIFY(f.form.GetSuccess());
        f.form.show();
        // The earlier showing succeeded, so this proves that closing by the window's box leaves
        // the result false.
        f.form.close();
        QVERIFY(!f.form.isVisible());
        QVERIFY(!f.form.GetSuccess());
        // The one call comes from the first OK; closing adds none.
        QCOMPARE(f.engine.count(SetPlant), 1);
    }

    void cautionAsTwoParagraphs()
    {
        Fixture f;
        // The caution must hold exactly one line break, since a second one would give three parts.
        const QStringList paragraphs = f.ui.label("Label3").split(QLatin1Char('\n'));
        QCOMPARE(paragraphs.size(), 2);
        QVERIFY(paragraphs[0].startsWith(QLatin1String("Take Caution when defining a plant by this method.  ")));
        QVERIFY(paragraphs[1].startsWith(QLatin1String("Outputs make up the rows of the matrix")));
    }
};

QTEST_MAIN(TestNumDenomMatrix)
#include "test_num_denom_matrix.moc"
