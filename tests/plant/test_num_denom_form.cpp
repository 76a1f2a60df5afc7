/*
 * Drives a dialog for one transfer function through its widgets and checks what the user sees and
 * which bytes go to the engine. A test picks two orders and presses SetOrderBtn, which draws the
 * fraction and opens coefficient entry; it then steps through both coefficient lists, and OkBtn
 * comes on once both are complete. The frequency box must hold a number by the time OK is pressed.
 * Fixture wraps these steps, so a test makes its calls in the order a user has to follow.
 */
#include "plant/num_denom_form.h"

#include "plant/poly_pattern.h"
#include "tests/plant/plant_fixture.h"

#include <QTest>

using namespace zelk;
using namespace zelk::test;

namespace {

constexpr Routine SetPlant = Routine::CallSetPlantTF;
const QString OrderError = QStringLiteral("Denominator must be > or = numerator order");

struct Fixture : PlantFixture<NumDenomForm> {

    Fixture() : PlantFixture(SetPlant) {}

    // The list index is the order itself, as the first entry is 0, and -1 leaves a list
    // unselected. The button press is what commits the pair.
    void setOrder(int num, int denom)
    {
        ui.select("OrderNumComboBox", num);
        ui.select("OrderDenomComboBox", denom);
        ui.click("SetOrderBtn");
    }
    FractionBar* bar() const { return ui.find<FractionBar>("Line1"); }
    // Enters the given coefficients; returns the prompts after each press.
    QStringList enter(const char* box, const char* button, const char* prompt, const QList<float>& values)
    {
        // One prompt is collected after each press, so after setOrder(1, 2) the values {3, 4} give
        // "Enter A1" and "Completed". The opening "Enter A0" is not in the list.
        QStringList shown;
        for (float value : values) {
            // QString::number writes six significant digits by default, so values must be short
            // enough to come back unchanged as floats.
            ui.enter(box, QString::number(double(value)), button);
            shown << ui.label(prompt);
        }
        return shown;
    }
    QStringList enterNum(const QList<float>& values) { return enter("NumTxt", "NumValBtn", "NumInputLabel", values); }
    QStringList enterDenom(const QList<float>& values)
    {
        return enter("DenomTxt", "DenomValBtn", "DenomInputLabel", values);
    }
};

} // namespace

// Qt Test runs each private slot as a test, but first calls a slot ending in _data to fill the
// rows for its namesake. A failed check returns from the slot at once, so later steps may rely on
// earlier checks.
class TestNumDenomForm : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void drawsFraction_data();
    void drawsFraction();
    void promptsAndCompletion();
    void discreteRedrawsWithoutTouchingCounters();
    void refusesOrders_data();
    void refusesOrders();
    void sendsRecordByteForByte();
    void refusalAndSuccessAcrossShows();
    void refusesNonNumbers_data();
    void refusesNonNumbers();
    void refusedFrequencyKeepsDialogOpen();
    void setOrderRestartsEntry();
    void closeBoxIsCancel();
    void enterPressesStepButton();
};

void TestNumDenomForm::drawsFraction_data()
{
    QTest::addColumn<int>("num");
    QTest::addColumn<int>("denom");
    QTest::addColumn<QString>("numerator");
    QTest::addColumn<QString>("denominator");
    // In these rows the bar ends at 750 twips plus 625 for each denominator order, plus 200 for
    // each order above 9. Order 3 gives 750 + 1875 = 2625; order 12 gives 750 + 7500 + 600 = 8850.
    QTest::addColumn<int>("barEnd");
    // Leading spaces push a shorter numerator right, over the middle of the denominator. This row
    // and the next both differ by one order, and both take eight.
    QTest::newRow("1 over 2") << 1 << 2 << QString(8, ' ') + "A0s^1 + A1" << "B0s^2 + B1s^1 + B2" << 2000;
    QTest::newRow("2 over 3") << 2 << 3 << QString(8, ' ') + "A0s^2 + A1s^1 + A2" << "B0s^3 + B1s^2 + B2s^1 + B3"
                              << 2625;
    QTest::newRow("0 over 0") << 0 << 0 << "A0" << "B0" << 750;
    // For long polynomials the expected text comes from fractionPattern, so these rows check that
    // the dialog shows what that function builds; only the bar end is an independent figure.
    QTest::newRow("denominator 9: no extra") << 9 << 9 << fractionPattern(9, 9, false).numerator
                                             << fractionPattern(9, 9, false).denominator << 6375;
    QTest::newRow("denominator 10: extra starts") << 0 << 10 << fractionPattern(0, 10, false).numerator
                                                  << fractionPattern(0, 10, false).denominator << 7200;
    QTest::newRow("denominator 12") << 12 << 12 << fractionPattern(12, 12, false).numerator
                                    << fractionPattern(12, 12, false).denominator << 8850;
}

void TestNumDenomForm::drawsFraction()
{
    QFETCH(int, num);
    QFETCH(int, denom);
    QFETCH(int, barEnd);
    Fixture f;
    // Until an order is set the bar keeps its starting length of 360 twips.
    QCOMPARE(f.bar()->startTwips(), 480);
    QCOMPARE(f.bar()->endTwips(), 840);
    f.setOrder(num, denom);
    QTEST(f.ui.label("NumLabel"), "numerator");
    QTEST(f.ui.label("DenomLabel"), "denominator");
    QCOMPARE(f.bar()->endTwips(), barEnd);
    // A twip is 1/1440 inch, so the pixel position depends on the screen: 2000 twips is about 133
    // pixels at 96 dpi. A fixed pixel number would fail on other displays.
    QCOMPARE(f.bar()->endPixels(), twipsToPixels(barEnd, f.bar()->logicalDpiX()));
    QVERIFY(f.prompts.shown.empty());
}

void TestNumDenomForm::promptsAndCompletion()
{
    Fixture f;
    f.setOrder(1, 2);
    QCOMPARE(f.ui.label("NumInputLabel"), QStringLiteral("Enter A0"));
    QCOMPARE(f.ui.label("DenomInputLabel"), QStringLiteral("Enter B0"));
    // Order n takes n + 1 coefficients, so 1 over 2 needs two for the numerator and three for the
    // denominator.
    QCOMPARE(f.enterNum({3, 4}), (QStringList{"Enter A1", "Completed"}));
    QVERIFY(!f.ui.enabled("NumValBtn"));
    QVERIFY(!f.ui.enabled("OkBtn"));
    QCOMPARE(f.enterDenom({1, 2, 1}), (QStringList{"Enter B1", "Enter B2", "Completed"}));
    QVERIFY(!f.ui.enabled("DenomValBtn"));
    QVERIFY(f.ui.enabled("OkBtn"));

    // The denominator is finished first this time: OK must wait for both lists, whichever ends
    // last.
    Fixture zero;
    zero.setOrder(0, 0);
    QCOMPARE(zero.enterDenom({2}), QStringList{"Completed"});
    QVERIFY(!zero.ui.enabled("OkBtn"));
    QCOMPARE(zero.enterNum({5}), QStringList{"Completed"});
    QVERIFY(zero.ui.enabled("OkBtn"));
}

void TestNumDenomForm::discreteRedrawsWithoutTouchingCounters()
{
    Fixture f;
    f.ui.tick("DiscreteChk"); // before any order: the record's orders 0 over 0
    QCOMPARE(f.ui.label("NumLabel"), QStringLiteral("A0"));
    // tick toggles the box, so this turns it off again and the tick further down turns it back on.
    f.ui.tick("DiscreteChk");

    f.setOrder(1, 2);
    f.enterNum({7});
    // The redraw comes with one of two numerator coefficients stored. If it reset the counter, the
    // 8 entered next would overwrite the 7 at offset 0.
    f.ui.tick("DiscreteChk");
    QCOMPARE(f.ui.label("NumLabel"), QString(8, ' ') + "A0z^1 + A1");
    QCOMPARE(f.ui.label("DenomLabel"), QStringLiteral("B0z^2 + B1z^1 + B2"));
    QCOMPARE(f.ui.label("NumInputLabel"), QStringLiteral("Enter A1"));
    f.enterNum({8});
    f.enterDenom({1, 2, 3});
    f.ui.type("FreqTxt", "1");
    f.ui.click("OkBtn");
    const QByteArray sent = f.sent();
    // The discrete flag follows 26 floats (104 bytes), two 4-byte orders and two 9-byte names: 104
    // + 8 + 18 = 130.
    QCOMPARE(valueAt<std::uint8_t>(sent, 130), std::uint8_t(1));
    QCOMPARE(valueAt<float>(sent, 0), 7.0f);
    QCOMPARE(valueAt<float>(sent, 4), 8.0f);
}

void TestNumDenomForm::refusesOrders_data()
{
    QTest::addColumn<int>("num");
    QTest::addColumn<int>("denom");
    QTest::addColumn<QString>("message");
    QTest::newRow("numerator 3 over denominator 2") << 3 << 2 << OrderError;
    QTest::newRow("numerator 12 over 0") << 12 << 0 << OrderError;
    // A missing selection has to be caught before the orders are compared: 1 over -1 would
    // otherwise give the order message.
    QTest::newRow("numerator list unselected") << -1 << 2 << InvalidNumberEntry;
    QTest::newRow("denominator list unselected") << 1 << -1 << InvalidNumberEntry;
    QTest::newRow("both lists unselected") << -1 << -1 << InvalidNumberEntry;
}

void TestNumDenomForm::refusesOrders()
{
    QFETCH(int, num);
    QFETCH(int, denom);
    QFETCH(QString, message);
    Fixture f;
    f.setOrder(1, 1); // a drawn fraction that a refusal must leave alone
    // This moves the prompt on to A1, so that "Enter A0" below proves the refusal reset the
    // counter.
    f.enterNum({1});
    f.ui.select("OrderNumComboBox", num);
    f.ui.select("OrderDenomComboBox", denom);
    f.ui.click("SetOrderBtn");
    // The whole list is compared, so two unselected lists must still give a single message.
    QCOMPARE(f.prompts.errors(), QStringList{message});
    // A refusal closes entry even though the earlier pair was valid; a good pair must be set
    // before going on.
    QVERIFY(!f.ui.enabled("NumValBtn"));
    QVERIFY(!f.ui.enabled("DenomValBtn"));
    QVERIFY(!f.ui.enabled("OkBtn"));
    QCOMPARE(f.ui.label("NumInputLabel"), QStringLiteral("Enter A0"));
    QCOMPARE(f.ui.label("NumLabel"), QStringLiteral("A0s^1 + A1"));
    // The bar still fits denominator order 1: 750 + 625 = 1375.
    QCOMPARE(f.bar()->endTwips(), 1375);
}

void TestNumDenomForm::sendsRecordByteForByte()
{
    Fixture f;
    QCOMPARE(f.ui.text("FreqTxt"), QString());
    f.setOrder(0, 2);
    f.enterNum({3});
    f.enterDenom({1, 2, 1});
    f.ui.type("InputNameTxt", "u1");
    f.ui.type("OutputNameTxt", "a_long_output");
    f.ui.type("FreqTxt", "50");
    f.ui.click("OkBtn");

    // Value-initialised, so coefficients beyond the orders and the discrete flag are expected as
    // zero.
    TransferFunctionPlant expected{};
    expected.Num[0] = 3;
    expected.Denom[0] = 1;
    expected.Denom[1] = 2;
    expected.Denom[2] = 1;
    expected.NumOrder = 0;
    expected.DenomOrder = 2;
    // Names fill nine bytes with no terminator: "u1" gets seven spaces, and the longer output name
    // is cut to its first nine characters.
    std::memcpy(expected.InputName.Bytes, "u1       ", 9);
    std::memcpy(expected.OutputName.Bytes, "a_long_ou", 9);
    expected.Frequency = 50;
    QCOMPARE(f.sent(), bytesOf(expected));
    QVERIFY(f.form.isHidden());
    QVERIFY(f.form.GetSuccess());
    QVERIFY(f.prompts.shown.empty());
}

void TestNumDenomForm::refusalAndSuccessAcrossShows()
{
    Fixture f;
    // A single 0 is queued, so the first OK fails and the second one succeeds.
    f.engine.queueResults(SetPlant, {0});
    f.setOrder(0, 0);
    f.enterNum({1});
    f.enterDenom({1});
    f.ui.type("FreqTxt", "10");
    f.ui.click("OkBtn");
    QCOMPARE(f.prompts.errors(), QStringList{"Failed To Set Plant"});
    // An engine failure still hides the dialog, whereas an unreadable frequency keeps it open.
    QVERIFY(f.form.isHidden());
    QVERIFY(!f.form.GetSuccess());

    f.form.show();
    // Lists, boxes and the drawn fraction stay; the entry starts over.
    QCOMPARE(f.ui.find<QComboBox>("OrderDenomComboBox")->currentIndex(), 0);
    QCOMPARE(f.ui.label("DenomLabel"), QStringLiteral("B0"));
    QVERIFY(!f.ui.enabled("NumValBtn"));
    QVERIFY(!f.ui.enabled("OkBtn"));
    // The orders and the frequency are still in place, so pressing the button is enough to open
    // entry again.
    f.ui.click("SetOrderBtn");
    f.enterNum({1});
    f.enterDenom({1});
    f.ui.click("OkBtn");
    QVERIFY(f.form.GetSuccess());
    // Showing the dialog clears the last result, so a caller must read GetSuccess before the next
    // show.
    f.form.show();
    QVERIFY(!f.form.GetSuccess());
}

void TestNumDenomForm::refusesNonNumbers_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("prompt");
    QTest::addColumn<QString>("text");
    QTest::newRow("numerator: letters") << "NumTxt" << "NumValBtn" << "NumInputLabel" << "x";
    QTest::newRow("numerator: empty") << "NumTxt" << "NumValBtn" << "NumInputLabel" << "";
    // The whole text must be a number; a readable start such as 1.2 is not enough.
    QTest::newRow("denominator: two points") << "DenomTxt" << "DenomValBtn" << "DenomInputLabel" << "1.2.3";
}

void TestNumDenomForm::refusesNonNumbers()
{
    QFETCH(QString, box);
    QFETCH(QString, button);
    QFETCH(QString, prompt);
    QFETCH(QString, text);
    Fixture f;
    f.setOrder(1, 1);
    f.ui.enter(box, text, button);
    QCOMPARE(f.prompts.errors(), QStringList{InvalidNumberEntry});
    QCOMPARE(f.ui.label(prompt), prompt.startsWith("Num") ? QStringLiteral("Enter A0") : QStringLiteral("Enter B0"));
    QVERIFY(f.ui.enabled(button));

    // Had the refused text taken a slot, 5 or 7 would not be first. Offset 52 is Denom[0], just
    // after the 13 numerator floats.
    f.enterNum({5, 6});
    f.enterDenom({7, 8});
    f.ui.type("FreqTxt", "1");
    f.ui.click("OkBtn");
    const QByteArray sent = f.sent();
    QCOMPARE(valueAt<float>(sent, 0), 5.0f);
    QCOMPARE(valueAt<float>(sent, 52), 7.0f);
}

void TestNumDenomForm::refusedFrequencyKeepsDialogOpen()
{
    Fixture f;
    f.setOrder(0, 0);
    f.enterNum({1});
    f.enterDenom({1});
    f.ui.type("InputNameTxt", "u1");
    f.ui.click("OkBtn"); // the frequency box starts empty
    QCOMPARE(f.prompts.errors(), QStringList{InvalidNumberEntry});
    // The frequency is checked before the engine is called, so a refusal sends nothing.
    QCOMPARE(f.engine.count(SetPlant), 0);
    QVERIFY(f.form.isVisible());
    f.ui.type("FreqTxt", "10.5");
    f.ui.click("OkBtn");
    // A tie goes to the even neighbour: 10.5 is sent as 10, while the matrix test sends 11.5 as
    // 12.
    QCOMPARE(valueAt<std::int32_t>(f.sent(), 132), 10);
    QCOMPARE(f.sent().mid(112, 9), QByteArray("u1       "));
}

void TestNumDenomForm::setOrderRestartsEntry()
{
    Fixture f;
    f.setOrder(2, 2);
    f.enterNum({1, 2});
    f.enterDenom({9});
    // The same orders are set again with both lists partly filled. Both counters must go back, so
    // that 4 replaces 1 and 7 replaces 9.
    f.ui.click("SetOrderBtn");
    QCOMPARE(f.ui.label("NumInputLabel"), QStringLiteral("Enter A0"));
    QCOMPARE(f.ui.label("DenomInputLabel"), QStringLiteral("Enter B0"));
    f.enterNum({4, 5, 6});
    f.enterDenom({7, 8, 9});
    f.ui.type("FreqTxt", "1");
    f.ui.click("OkBtn");
    const QByteArray sent = f.sent();
    QCOMPARE(valueAt<float>(sent, 0), 4.0f);
    QCOMPARE(valueAt<float>(sent, 8), 6.0f);
    QCOMPARE(valueAt<float>(sent, 52), 7.0f);
}

void TestNumDenomForm::closeBoxIsCancel()
{
    Fixture f;
    // Entry is complete and OK is on, so the test shows that closing does not count as accepting.
    f.setOrder(0, 0);
    f.enterNum({1});
    f.enterDenom({1});
    f.form.close();
    QVERIFY(f.form.isHidden());
    QVERIFY(!f.form.GetSuccess());
    f.form.show();
    f.ui.click("CancelBtn");
    QVERIFY(f.form.isHidden());
    QVERIFY(!f.form.GetSuccess());
    QCOMPARE(f.engine.count(SetPlant), 0);
}

void TestNumDenomForm::enterPressesStepButton()
{
    Fixture f;
    f.setOrder(0, 1);
    f.ui.type("DenomTxt", "2");
    f.ui.pressEnter("DenomTxt");
    QCOMPARE(f.ui.label("DenomInputLabel"), QStringLiteral("Enter B1"));
    // The stored text stays selected, so typing would replace it, and a second Enter stores the
    // same 2 as B1.
    QCOMPARE(f.ui.find<QLineEdit>("DenomTxt")->selectedText(), QStringLiteral("2"));
    f.ui.pressEnter("DenomTxt");
    f.ui.pressEnter("DenomTxt"); // done: the button is off, nothing more is stored
    QCOMPARE(f.ui.label("DenomInputLabel"), QStringLiteral("Completed"));
    QVERIFY(f.prompts.shown.empty());
    f.ui.type("NumTxt", "1");
    f.ui.pressEnter("NumTxt");
    QVERIFY(f.ui.enabled("OkBtn"));
    f.ui.type("FreqTxt", "5");
    // OK is on by now, yet Enter in a box without a step button must not press it.
    f.ui.pressEnter("FreqTxt");
    f.ui.pressEnter("OutputNameTxt");
    QVERIFY(f.form.isVisible());
    QCOMPARE(f.engine.count(SetPlant), 0);
    // Qt makes push buttons in a QDialog autoDefault unless told otherwise, and Enter would then
    // click one of them. The object name shows which button failed.
    for (auto* button : f.form.findChildren<QPushButton*>())
        QVERIFY2(!button->autoDefault() && !button->isDefault(), qPrintable(button->objectName()));
}

// The .moc include that follows is needed because the Q_OBJECT class is defined in a source file;
// without it the meta-object code would be missing at link time.
QTEST_MAIN(TestNumDenomForm)
#include "test_num_denom_form.moc"
