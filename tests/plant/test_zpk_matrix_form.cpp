/*
 * Tests the dialog that fills a matrix of transfer functions one cell at a time and sends it to
 * the engine as a single record. Set Values fixes the matrix size, Add ZPK stores the current cell
 * and moves on, and OK opens only once the last cell is in. The fixture's helpers follow that
 * order, and the tests read progress from the frame caption and results from byte offsets in
 * f.sent(). Other tests cover refused text, cancelling, a second showing and the Enter key.
 */
#include "plant/zpk_matrix_form.h"

#include "tests/plant/plant_fixture.h"

#include <QTest>

using namespace zelk;
using namespace zelk::test;

namespace {

constexpr Routine SetPlant = Routine::CallSetPlantZPKMatrix;
// The size of one cell in bytes. It must match the record the form sends, since every cell offset
// in these tests is derived from it.
constexpr int CellSize = 228;

// Rows have a stride of four cells whatever size was chosen. Cell (1, 0) is therefore at 228 * 4 =
// 912 and cell (1, 1) at 1140, even in a 2 x 2 matrix.
int cellAt(int row, int col) { return CellSize * (4 * row + col); }

struct Fixture : PlantFixture<ZpkMatrixForm> {

    // Every cell takes the frequency box, which starts empty.
    Fixture() : PlantFixture(SetPlant)
    {
        ui.type("FreqTxt", QStringLiteral("10"));
    }

    // Inputs are the columns and outputs the rows, the reverse of the (row, col) order that cellAt
    // and addCell take. setValues(2, 1) gives one row of two cells.
    void setValues(int inputs, int outputs)
    {
        selectCounts({{"NumInputsComboBox", inputs}, {"NumOutputsComboBox", outputs}}, "SetInOutValsBtn");
    }
    void addPole(const QString& real, const QString& complex)
    {
        ui.type("RealPoleTxt", real);
        ui.type("ComplexPoleTxt", complex);
        ui.click("AddPoleBtn");
    }
    // Cell (r, c) gets gain 10r + c + 1 and names i<r><c>, o<r><c>.
    void addCell(int row, int col)
    {
        ui.type("GainTxt", QString::number(10 * row + col + 1));
        ui.type("InputTxt", QStringLiteral("i%1%2").arg(row).arg(col));
        ui.type("OutputTxt", QStringLiteral("o%1%2").arg(row).arg(col));
        ui.click("AddZPKBtn");
    }
    void enterMatrix(int inputs, int outputs)
    {
        setValues(inputs, outputs);
        // Rows are the outer loop because the form fills a row before starting the next. Swapping
        // the loops would put each cell's values in the wrong place whenever both counts exceed
        // one.
        for (int r = 0; r < outputs; ++r)
            for (int c = 0; c < inputs; ++c)
                addCell(r, c);
    }
};

} // namespace

class TestZpkMatrixForm : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cellOrder_data()
    {
        QTest::addColumn<int>("inputs");
        QTest::addColumn<int>("outputs");
        QTest::addColumn<QStringList>("captions");
        QTest::newRow("1 output x 2 inputs") << 2 << 1 << QStringList{"ZPK(0,0)", "ZPK(0,1)", "Complete"};
        QTest::newRow("2 outputs x 3 inputs")
            << 3 << 2
            << QStringList{"ZPK(0,0)", "ZPK(0,1)", "ZPK(0,2)", "ZPK(1,0)", "ZPK(1,1)", "ZPK(1,2)", "Complete"};
        QTest::newRow("1 x 1") << 1 << 1 << QStringList{"ZPK(0,0)", "Complete"};
    }
    void cellOrder()
    {
        QFETCH(int, inputs);
        QFETCH(int, outputs);
        QFETCH(QStringList, captions);
        Fixture f;
        f.setValues(inputs, outputs);
        // The caption is recorded before the first click and after each one, so a row needs one
        // caption more than the matrix has cells.
        QStringList seen{f.ui.frame("ZPKFrame")};
        for (int k = 0; k < inputs * outputs; ++k) {
            // OK has to stay off before each add, the last one included, so an incomplete matrix
            // cannot be sent.
            QVERIFY(!f.ui.enabled("OkBtn"));
            f.ui.click("AddZPKBtn");
            seen << f.ui.frame("ZPKFrame");
        }
        QCOMPARE(seen, captions);
        QVERIFY(f.ui.enabled("OkBtn"));
        for (const char* b : {"AddZPKBtn", "AddPoleBtn", "AddZeroBtn"})
            QVERIFY2(!f.ui.enabled(b), b);
        QVERIFY(f.ui.enabled("SetInOutValsBtn"));
    }

    void recordLayoutAndOk()
    {
        Fixture f;
        // The flag and the frequency are set before any cell is added because each cell stores its
        // own copy, checked at offsets 222 and 224, besides the record's copies at 3656 and 3660.
        f.ui.check("DiscreteChk", true);
        f.ui.type("FreqTxt", QStringLiteral("50"));
        f.setValues(2, 2);
        f.addPole(QStringLiteral("-1"), QStringLiteral("0"));
        f.addPole(QStringLiteral("-2"), QStringLiteral("3"));
        f.ui.type("RealZeroTxt", QStringLiteral("1"));
        f.ui.type("ComplexZeroTxt", QStringLiteral("-4"));
        f.ui.click("AddZeroBtn");
        QCOMPARE(f.ui.label("PolesLabel"), QStringLiteral("Poles:  (-1+0i) (-2+3i) "));
        QCOMPARE(f.ui.label("ZerosLabel"), QStringLiteral("Zeros:  (1+-4i) "));
        // This name is longer than the nine-byte field. It is cut to twelvecha and fills the field
        // with no terminator.
        f.ui.type("InputTxt", QStringLiteral("twelvechars!"));
        f.ui.type("OutputTxt", QStringLiteral("y1"));
        f.ui.type("GainTxt", QStringLiteral("2.5"));
        f.ui.click("AddZPKBtn");
        f.addCell(0, 1);
        f.addCell(1, 0);
        f.addCell(1, 1);

        // Starting at -1 separates a notice that never appeared from one shown before any engine
        // call, which gives 0.
        int callsAtNotice = -1;
        f.prompts.onShow = [&](const ShownPrompt&) { callsAtNotice = f.engine.count(SetPlant); };
        f.ui.click("OkBtn");
        QCOMPARE(f.prompts.notices(), QStringList{"50"});
        QCOMPARE(f.prompts.shown.front().title, AppTitle);
        QCOMPARE(callsAtNotice, 0); // the notice comes before the engine call
        QVERIFY(f.form.GetSuccess());
        QVERIFY(!f.form.isVisible());

        const QByteArray r = f.sent();
        QCOMPARE(r.size(), 3664);
        const int c00 = cellAt(0, 0);
        QCOMPARE(valueAt<float>(r, c00), 2.5f);
        QCOMPARE(valueAt<std::int32_t>(r, c00 + 4), -1);   // pole 0 real
        QCOMPARE(valueAt<std::int32_t>(r, c00 + 8), 0);    // pole 0 complex
        QCOMPARE(valueAt<std::int32_t>(r, c00 + 12), -2);
        QCOMPARE(valueAt<std::int32_t>(r, c00 + 16), 3);
        QCOMPARE(valueAt<std::int32_t>(r, c00 + 100), 1);  // zero 0 real
        QCOMPARE(valueAt<std::int32_t>(r, c00 + 104), -4);
        QCOMPARE(valueAt<std::int32_t>(r, c00 + 196), 2);  // NumPoles
        QCOMPARE(valueAt<std::int32_t>(r, c00 + 200), 1);  // NumZeros
        QCOMPARE(r.mid(c00 + 204, 9), QByteArray("twelvecha", 9));
        // A name shorter than the field gets a zero byte and then spaces up to nine bytes, so y1
        // is followed by one zero and six spaces.
        QCOMPARE(r.mid(c00 + 213, 9), QByteArray("y1\0      ", 9));
        QCOMPARE(valueAt<std::uint8_t>(r, c00 + 222), std::uint8_t{1});
        QCOMPARE(valueAt<std::int32_t>(r, c00 + 224), 50);
        // Cell (1, 0) is the fifth cell of the record: rows always have four.
        QCOMPARE(valueAt<float>(r, cellAt(0, 1)), 2.0f);
        QCOMPARE(valueAt<float>(r, cellAt(1, 0)), 11.0f);
        QCOMPARE(r.mid(cellAt(1, 0) + 204, 9), QByteArray("i10\0     ", 9));
        QCOMPARE(valueAt<float>(r, cellAt(1, 1)), 12.0f);
        // The poles entered for the first cell must not be carried into later ones.
        QCOMPARE(valueAt<std::int32_t>(r, cellAt(1, 1) + 196), 0);
        // The trailer starts after sixteen cells, 16 * 228 = 3648, and holds the two counts, the
        // flag, three zero bytes of padding and the frequency, ending at 3664.
        QCOMPARE(valueAt<std::int32_t>(r, 3648), 2);
        QCOMPARE(valueAt<std::int32_t>(r, 3652), 2);
        QCOMPARE(valueAt<std::uint8_t>(r, 3656), std::uint8_t{1});
        QCOMPARE(r.mid(3657, 3), QByteArray(3, '\0'));
        QCOMPARE(valueAt<std::int32_t>(r, 3660), 50);
    }

    void poleRounding_data()
    {
        QTest::addColumn<QString>("real");
        QTest::addColumn<QString>("complex");
        QTest::addColumn<int>("storedReal");
        QTest::addColumn<int>("storedComplex");
        QTest::addColumn<QString>("listed");
        // Rounding halves away from zero would store 1 here instead of 0, and 3 instead of 2 for
        // the 2.5 in the next row. The 1.5 and 3.5 values round up either way.
        QTest::newRow("halves to even") << "0.5" << "1.5" << 0 << 2 << "(0+2i) ";
        QTest::newRow("2.5 and 3.5") << "2.5" << "3.5" << 2 << 4 << "(2+4i) ";
        QTest::newRow("negative") << "-1" << "-2" << -1 << -2 << "(-1+-2i) ";
        QTest::newRow("-1.5 to even") << "-1.5" << "0.6" << -2 << 1 << "(-2+1i) ";
    }
    void poleRounding()
    {
        QFETCH(QString, real);
        QFETCH(QString, complex);
        QFETCH(int, storedReal);
        QFETCH(int, storedComplex);
        QFETCH(QString, listed);
        Fixture f;
        f.setValues(1, 1);
        f.addPole(real, complex);
        // The label must agree with the stored integers, so the user sees the rounded pole before
        // adding the cell.
        QCOMPARE(f.ui.label("PolesLabel"), QStringLiteral("Poles:  ") + listed);
        f.ui.click("AddZPKBtn");
        f.ui.click("OkBtn");
        const QByteArray r = f.sent();
        QCOMPARE(valueAt<std::int32_t>(r, 4), storedReal);
        QCOMPARE(valueAt<std::int32_t>(r, 8), storedComplex);
    }

    void twelvePoleLimit()
    {
        Fixture f;
        f.setValues(2, 1);
        for (int k = 0; k < 12; ++k)
            f.addPole(QString::number(k), QStringLiteral("0"));
        QVERIFY(!f.ui.enabled("AddPoleBtn"));
        QVERIFY(f.ui.enabled("AddZeroBtn"));
        QCOMPARE(f.ui.label("PolesLabel").count(QLatin1Char('(')), 12);
        QVERIFY(f.ui.label("PolesLabel").endsWith(QLatin1String("(11+0i) ")));

        // Set Values never opens a thirteenth pole of the same cell.
        f.setValues(2, 1);
        // The cell is still (0,0) with its twelve poles, so pressing Set Values again must not
        // reopen the button.
        QVERIFY(!f.ui.enabled("AddPoleBtn"));

        f.ui.click("AddZPKBtn");
        QCOMPARE(f.ui.frame("ZPKFrame"), QStringLiteral("ZPK(0,1)"));
        QVERIFY(!f.ui.enabled("AddPoleBtn")); // stays off into the next cell
        // Cell (0,1) lies inside the unchanged size, so Set Values keeps the position. It enables
        // the pole button again because this cell has no poles yet.
        f.setValues(2, 1);
        QVERIFY(f.ui.enabled("AddPoleBtn"));
        QCOMPARE(f.ui.frame("ZPKFrame"), QStringLiteral("ZPK(0,1)"));

        f.ui.click("AddZPKBtn");
        f.ui.click("OkBtn");
        const QByteArray r = f.sent();
        QCOMPARE(valueAt<std::int32_t>(r, 196), 12);
        // Pole 11 is at 4 + 88 = 92, the last slot before the zeros at 100. A thirteenth pole
        // would land on the first zero, which is why that zero is checked next.
        QCOMPARE(valueAt<std::int32_t>(r, 4 + 8 * 11), 11);       // the twelfth pole
        QCOMPARE(valueAt<std::int32_t>(r, 100), 0);               // zeros untouched
        QCOMPARE(valueAt<std::int32_t>(r, cellAt(0, 1) + 196), 0);
    }

    void nextCellOpensFresh()
    {
        Fixture f;
        f.setValues(2, 1);
        f.addPole(QStringLiteral("3"), QStringLiteral("4"));
        f.ui.type("RealZeroTxt", QStringLiteral("5"));
        f.ui.click("AddZeroBtn");
        f.addCell(0, 0);
        QCOMPARE(f.ui.frame("ZPKFrame"), QStringLiteral("ZPK(0,1)"));
        QCOMPARE(f.ui.label("PolesLabel"), QStringLiteral("Poles:  "));
        QCOMPARE(f.ui.label("ZerosLabel"), QStringLiteral("Zeros:  "));
        // Adding a cell resets the root boxes to 0, the gain to 1 and the names to empty, so the
        // next cell takes nothing over from the previous one.
        for (const char* box : {"RealPoleTxt", "ComplexPoleTxt", "RealZeroTxt", "ComplexZeroTxt"})
            QCOMPARE(f.ui.text(box), QStringLiteral("0"));
        QCOMPARE(f.ui.text("GainTxt"), QStringLiteral("1"));
        QCOMPARE(f.ui.text("InputTxt"), QString());
        QCOMPARE(f.ui.text("OutputTxt"), QString());

        f.ui.click("AddZPKBtn"); // a pure gain: no pole, no zero
        f.ui.click("OkBtn");
        const QByteArray r = f.sent();
        QCOMPARE(valueAt<std::int32_t>(r, cellAt(0, 1) + 196), 0);
        QCOMPARE(valueAt<std::int32_t>(r, cellAt(0, 1) + 200), 0);
        QCOMPARE(valueAt<float>(r, cellAt(0, 1)), 1.0f);
        // An empty name is a zero byte followed by eight spaces, not nine zeros.
        QCOMPARE(r.mid(cellAt(0, 1) + 204, 9), QByteArray("\0        ", 9));
    }

    void smallerMatrixKeepsTheOtherCells()
    {
        Fixture f;
        // This leaves gains 1, 2, 11 and 12 in the record, distinct values that show which cells
        // survive the second entry.
        f.enterMatrix(2, 2);
        f.ui.click("OkBtn");
        f.form.show();
        // The gain is typed before Set Values and still reaches the cell, so Set Values must leave
        // the gain box alone.
        f.ui.type("GainTxt", QStringLiteral("7"));
        f.setValues(1, 1);
        f.ui.click("AddZPKBtn");
        f.ui.click("OkBtn");
        const QByteArray r = f.sent();
        // Only the counts and cell (0,0) change. The cells outside the 1 x 1 matrix are sent with
        // their earlier contents, so a reader of the record has to go by the counts.
        QCOMPARE(valueAt<std::int32_t>(r, 3648), 1);
        QCOMPARE(valueAt<std::int32_t>(r, 3652), 1);
        QCOMPARE(valueAt<float>(r, cellAt(0, 0)), 7.0f);
        QCOMPARE(valueAt<float>(r, cellAt(0, 1)), 2.0f);
        QCOMPARE(valueAt<float>(r, cellAt(1, 1)), 12.0f);
        QCOMPARE(r.mid(cellAt(1, 1) + 213, 9), QByteArray("o11\0     ", 9));
    }

    void engineRefusal()
    {
        Fixture f;
        // A refusal by the engine still closes the dialog. The caller learns of it from
        // GetSuccess, and the user from the error prompt.
        f.engine.setResult(SetPlant, 0);
        f.ui.type("FreqTxt", QStringLiteral("10"));
        f.enterMatrix(1, 1);
        f.ui.click("OkBtn");
        QCOMPARE(f.prompts.errors(), QStringList{"Failed to Set Plant"});
        QVERIFY(!f.form.GetSuccess());
        QVERIFY(!f.form.isVisible());
    }

    void setValuesOpenPoints()
    {
        Fixture f;
        // Both counts are needed. With one missing, Set Values reports an error and the add
        // buttons stay off.
        f.ui.select("NumInputsComboBox", 1); // outputs unselected
        f.ui.click("SetInOutValsBtn");
        QCOMPARE(f.prompts.errors(), QStringList{InvalidNumberEntry});
        QVERIFY(!f.ui.enabled("AddZPKBtn") && !f.ui.enabled("AddPoleBtn"));

        // Four cells of a 2 x 3 matrix bring the position to (1,1), and the pole then gives that
        // cell contents that a restart would lose.
        f.setValues(3, 2);
        f.addCell(0, 0);
        f.addCell(0, 1);
        f.addCell(0, 2);
        f.addCell(1, 0);
        f.addPole(QStringLiteral("1"), QStringLiteral("1"));
        f.setValues(2, 2); // (1,1) still inside: nothing moves
        QCOMPARE(f.ui.frame("ZPKFrame"), QStringLiteral("ZPK(1,1)"));
        QCOMPARE(f.ui.label("PolesLabel"), QStringLiteral("Poles:  (1+1i) "));
        // With one input, (1,1) falls outside the matrix, so entry restarts at (0,0) and the
        // pending pole is dropped.
        f.setValues(1, 2); // column 1 no longer exists
        QCOMPARE(f.ui.frame("ZPKFrame"), QStringLiteral("ZPK(0,0)"));
        QCOMPARE(f.ui.label("PolesLabel"), QStringLiteral("Poles:  "));

        f.enterMatrix(1, 2);
        QVERIFY(f.ui.enabled("OkBtn"));
        // A finished matrix has no current cell to keep, so any new size starts over and closes OK
        // until four cells have been entered.
        f.setValues(2, 2); // after a complete entry, even with room to grow
        QCOMPARE(f.ui.frame("ZPKFrame"), QStringLiteral("ZPK(0,0)"));
        QVERIFY(!f.ui.enabled("OkBtn"));
        QVERIFY(f.ui.enabled("AddZPKBtn"));
        for (int k = 0; k < 4; ++k)
            f.ui.click("AddZPKBtn");
        QCOMPARE(f.ui.frame("ZPKFrame"), QStringLiteral("Complete"));
        // The only error is still the one from the missing output count. None of the later size
        // changes may raise a prompt.
        QCOMPARE(f.prompts.errors().size(), 1);
    }

    void textThatIsNotANumber_data()
    {
        QTest::addColumn<QByteArray>("box");
        QTest::addColumn<QByteArray>("button");
        QTest::newRow("pole real") << QByteArray("RealPoleTxt") << QByteArray("AddPoleBtn");
        QTest::newRow("pole complex") << QByteArray("ComplexPoleTxt") << QByteArray("AddPoleBtn");
        QTest::newRow("zero real") << QByteArray("RealZeroTxt") << QByteArray("AddZeroBtn");
        QTest::newRow("zero complex") << QByteArray("ComplexZeroTxt") << QByteArray("AddZeroBtn");
        QTest::newRow("gain") << QByteArray("GainTxt") << QByteArray("AddZPKBtn");
        QTest::newRow("frequency at Add ZPK") << QByteArray("FreqTxt") << QByteArray("AddZPKBtn");
        QTest::newRow("frequency at OK") << QByteArray("FreqTxt") << QByteArray("OkBtn");
    }
    void textThatIsNotANumber()
    {
        QFETCH(QByteArray, box);
        QFETCH(QByteArray, button);
        Fixture f;
        f.setValues(2, 1);
        // OK is enabled only for a complete matrix, so this row first adds both cells of the 2 x 1
        // size while the frequency is still valid.
        if (button == "OkBtn") {
            f.ui.click("AddZPKBtn");
            f.ui.click("AddZPKBtn");
        }
        f.ui.type(box.constData(), QStringLiteral("abc"));
        f.ui.click(button.constData());
        QCOMPARE(f.prompts.errors(), QStringList{InvalidNumberEntry});
        // The text is checked before the frequency notice is shown, so a refused OK raises the
        // error alone.
        QVERIFY(f.prompts.notices().isEmpty());
        QCOMPARE(f.ui.label("PolesLabel"), QStringLiteral("Poles:  "));
        QCOMPARE(f.ui.label("ZerosLabel"), QStringLiteral("Zeros:  "));
        // A refused entry keeps its place: the matrix stays complete for the OK row and at the
        // first cell for the others.
        QCOMPARE(f.ui.frame("ZPKFrame"), button == "OkBtn" ? QStringLiteral("Complete") : QStringLiteral("ZPK(0,0)"));
        QCOMPARE(f.engine.count(SetPlant), 0);
        QVERIFY(f.form.isVisible());
    }

    void newShowingAfterCancel()
    {
        Fixture f;
        f.setValues(2, 1);
        f.addCell(0, 0);
        f.ui.type("RealPoleTxt", QStringLiteral("9"));
        f.ui.click("CancelBtn");
        QVERIFY(!f.form.isVisible());
        QVERIFY(!f.form.GetSuccess());
        f.form.show();
        // A new show goes back to the first cell and keeps the step buttons off until Set Values
        // is pressed, although the text boxes and the selected counts survive.
        QCOMPARE(f.ui.frame("ZPKFrame"), QStringLiteral("ZPK(0,0)"));
        for (const char* b : {"AddZPKBtn", "AddPoleBtn", "AddZeroBtn", "OkBtn"})
            QVERIFY2(!f.ui.enabled(b), b);
        QVERIFY(f.ui.enabled("SetInOutValsBtn"));
        QCOMPARE(f.ui.text("RealPoleTxt"), QStringLiteral("9"));
        // Index 1 is the choice of two inputs, as the list starts at one.
        QCOMPARE(f.ui.find<QComboBox>("NumInputsComboBox")->currentIndex(), 1);
    }

    void closeBoxAndEscapeCancel_data()
    {
        QTest::addColumn<bool>("escape");
        QTest::newRow("close box") << false;
        QTest::newRow("escape") << true;
    }
    void closeBoxAndEscapeCancel()
    {
        QFETCH(bool, escape);
        Fixture f;
        f.enterMatrix(1, 1);
        // A successful OK comes first so that GetSuccess is true. The cancel then has to clear it,
        // or the caller would take the old result for a new one.
        f.ui.click("OkBtn");
        QVERIFY(f.form.GetSuccess());
        f.form.show();
        if (escape)
            QTest::keyClick(&f.form, Qt::Key_Escape);
        else
            f.form.close();
        QVERIFY(!f.form.isVisible());
        QVERIFY(!f.form.GetSuccess());
    }

    void enterPressesTheStepButton()
    {
        Fixture f;
        QTest::keyClick(f.ui.find<QLineEdit>("RealPoleTxt"), Qt::Key_Return); // Add Pole disabled
        QCOMPARE(f.ui.label("PolesLabel"), QStringLiteral("Poles:  "));
        f.setValues(1, 1);
        f.ui.type("RealPoleTxt", QStringLiteral("4"));
        QTest::keyClick(f.ui.find<QLineEdit>("RealPoleTxt"), Qt::Key_Return);
        // Return and the keypad Enter are separate key codes in Qt, so both are tried.
        QTest::keyClick(f.ui.find<QLineEdit>("ComplexZeroTxt"), Qt::Key_Enter);
        QCOMPARE(f.ui.label("PolesLabel"), QStringLiteral("Poles:  (4+0i) "));
        QCOMPARE(f.ui.label("ZerosLabel"), QStringLiteral("Zeros:  (0+0i) "));
        // The name boxes belong to the cell, so Enter here presses Add ZPK. With a 1 x 1 matrix
        // that completes the entry and enables OK, which makes the frequency box check below
        // meaningful.
        QTest::keyClick(f.ui.find<QLineEdit>("OutputTxt"), Qt::Key_Return);
        QCOMPARE(f.ui.frame("ZPKFrame"), QStringLiteral("Complete"));
        QTest::keyClick(f.ui.find<QLineEdit>("FreqTxt"), Qt::Key_Return); // OK is no default
        QVERIFY(f.form.isVisible());
        QCOMPARE(f.engine.count(SetPlant), 0);
    }

    void cautionIsTwoParagraphs()
    {
        Fixture f;
        const QStringList paragraphs = f.ui.label("Label3_1").split(QLatin1Char('\n'));
        // The extra parentheses keep the commas of the braced list from being read as further
        // macro arguments. The comparison also fixes the number of line breaks at one.
        QCOMPARE(paragraphs,
                 (QStringList{
                     "Take Caution when defining a plant by this method.  The total order of all of the "
                     "transfer functions added together must not exceed the maximum number of states "
                     "(12).  The 'is discrete' flag and the frequency must be set before entering any "
                     "transfer functions.",
                     "Outputs make up the rows of the matrix, Inputs make up the columns.  Make sure that "
                     "they match properly."}));
        // Each paragraph is a single long line, so the label depends on word wrap to break it.
        QVERIFY(f.ui.find<QLabel>("Label3_1")->wordWrap());
    }
};

// This macro defines main, so these tests form a program of their own, and the helpers in the
// unnamed namespace stay private to it.
QTEST_MAIN(TestZpkMatrixForm)
#include "test_zpk_matrix_form.moc"
