/*
 * Drives the real nonlinear plant dialog through its controls and checks captions, enabled
 * buttons, prompts and the bytes handed to the fake engine. Each test builds a fresh fixture,
 * which shows the form. Sizes come first, since the step buttons are disabled until then; names,
 * eq values and equations may follow in differing order. Within an equation, Set Terms opens the
 * entry, powers and input flags fill a term, and Set Term commits it. OK becomes available when
 * these are complete, and sent() then returns the record for comparison by byte offset.
 */
#include "plant/nonlinear_form.h"

#include "tests/plant/plant_fixture.h"

#include <QTest>

using namespace zelk;
using namespace zelk::test;

namespace {

constexpr Routine SetPlant = Routine::CallSetPlantNonlinear;

// Adds the dialog's entry steps to the shared fixture. The helpers take real counts, not list
// positions, and must be given the same sizes as setSize, because they press each step's button
// exactly that often.
struct Fixture : PlantFixture<NonlinearForm> {

    // The routine passed here is the one sent() looks up; the base constructor also shows the
    // form.
    Fixture() : PlantFixture(SetPlant) {}

    void setSize(int states, int inputs, int outputs)
    {
        selectCounts({{"NumStatesComboBox", states}, {"NumInputsComboBox", inputs}, {"NumOutputsComboBox", outputs}},
                     "SetPlantSizesBtn");
    }
    // One equation of `terms` terms; term t gets coefficient base + t, every
    // power 2 and every input flagged.
    void enterEquation(int states, int inputs, int terms, float base)
    {
        // Position 0 stands for one term, hence the subtraction.
        ui.select("NumTermsComboBox", terms - 1);
        ui.click("SetTermsBtn");
        for (int t = 0; t < terms; ++t) {
            for (int s = 0; s < states; ++s)
                ui.enter("StatePowerTxt", QStringLiteral("2"), "StatePowBtn");
            for (int i = 0; i < inputs; ++i)
                ui.enter("InputExistTxt", QStringLiteral("y"), "InputBtn");
            // The coefficient has no button of its own. Set Term reads it when it commits the
            // term, so it has to be typed before that press.
            ui.type("CoefficientTxt", QString::number(double(base) + t));
            ui.click("SetTermBtn");
        }
    }
    void enterNames(int inputs, int outputs)
    {
        for (int i = 0; i < inputs; ++i)
            ui.enter("InputNameTxt", QStringLiteral("u%1").arg(i), "InputNameBtn");
        for (int o = 0; o < outputs; ++o)
            ui.enter("OutputNameTxt", QStringLiteral("y%1").arg(o), "OutputNameBtn");
    }
    void enterEqValues(int states)
    {
        for (int s = 0; s < states; ++s)
            ui.enter("EqValTxt", QStringLiteral("0.5"), "EqValBtn");
    }
    // Fills in a plant completely, up to the point where OK can be pressed. The frequency is left
    // as it stands in its box.
    void enterAll(int states, int inputs, int outputs, int terms)
    {
        setSize(states, inputs, outputs);
        enterNames(inputs, outputs);
        enterEqValues(states);
        // The dialog asks for the state equations first and then the output equations. Basing the
        // coefficients on 10 * e tells them apart in the record: with 2 states, equation 1 starts
        // at 10 and the first output equation at 20.
        for (int e = 0; e < states + outputs; ++e)
            enterEquation(states, inputs, terms, float(10 * e));
    }
};

} // namespace

class TestNonlinearForm : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // One state, one input and one output give the shortest complete entry: two equations of one
    // term. It follows the captions and buttons through each step, then checks the record field by
    // field.
    void smallestPlantEndToEnd()
    {
        Fixture f;
        f.ui.type("FreqTxt", QStringLiteral("50"));
        f.ui.check("DiscreteChk", true);
        f.setSize(1, 1, 1);
        f.ui.enter("InputNameTxt", QStringLiteral("u1"), "InputNameBtn");
        f.ui.enter("OutputNameTxt", QStringLiteral("outputname"), "OutputNameBtn");
        f.ui.enter("EqValTxt", QStringLiteral("1.5"), "EqValBtn");
        QCOMPARE(f.ui.label("InputNameLabel"), QStringLiteral("Complete"));
        QCOMPARE(f.ui.label("SetEqLabel"), QStringLiteral("Complete"));

        f.ui.select("NumTermsComboBox", 0);
        f.ui.click("SetTermsBtn");
        // Captions are compared as exact text: right after Set Terms this one lacks the "(y/n)"
        // that it shows after a later input or a committed term.
        QCOMPARE(f.ui.label("InputExistLabel"), QStringLiteral("Input 0 in term?"));
        f.ui.enter("StatePowerTxt", QStringLiteral("3"), "StatePowBtn");
        f.ui.enter("InputExistTxt", QStringLiteral("y"), "InputBtn");
        QVERIFY(f.ui.enabled("SetTermBtn"));
        f.ui.type("CoefficientTxt", QStringLiteral("-2"));
        f.ui.click("SetTermBtn");
        // The only state equation is done, so the dialog moves on to the outputs. One equation is
        // still open, which keeps OK disabled.
        QCOMPARE(f.ui.frame("TermFrame"), QStringLiteral("Output Eq 0"));
        QVERIFY(!f.ui.enabled("OkBtn"));

        // The number of terms is not chosen again; the list still stands at one.
        f.ui.click("SetTermsBtn");
        f.ui.enter("StatePowerTxt", QStringLiteral("4"), "StatePowBtn");
        f.ui.enter("InputExistTxt", QStringLiteral("n"), "InputBtn");
        f.ui.type("CoefficientTxt", QStringLiteral("7"));
        f.ui.click("SetTermBtn");
        QCOMPARE(f.ui.frame("TermFrame"), QStringLiteral("Complete"));
        QVERIFY(!f.ui.enabled("SetTermsBtn"));
        QVERIFY(f.ui.enabled("OkBtn"));

        f.ui.click("OkBtn");
        QVERIFY(!f.form.isVisible());
        QVERIFY(f.form.GetSuccess());
        QVERIFY(f.prompts.shown.empty());

        const QByteArray r = f.sent();
        QCOMPARE(r.size(), 10100);
        // A name field is 9 bytes: the text, a NUL, then blanks. The length is passed explicitly
        // because the literal would otherwise end at its embedded NUL.
        QCOMPARE(r.mid(0, 9), QByteArray("u1\0      ", 9));
        // "outputname" has 10 characters, so it is cut to 9 and fills the field with no room for a
        // NUL.
        QCOMPARE(r.mid(36, 9), QByteArray("outputnam", 9));
        QCOMPARE(valueAt<std::int32_t>(r, 144), 1); // NumInputs
        QCOMPARE(valueAt<std::int32_t>(r, 148), 1); // NumOutputs
        QCOMPARE(valueAt<std::int32_t>(r, 152), 1); // NumStates
        QCOMPARE(valueAt<std::int32_t>(r, 156), 1); // StateTermCounts[0]
        QCOMPARE(valueAt<std::int32_t>(r, 204), 1); // OutputTermCounts[0]
        QCOMPARE(valueAt<float>(r, 252), 1.5f);     // EqValues[0]
        // Inside a term the coefficient comes first, the state powers start 4 bytes on and the
        // input flags 52 bytes on. The flags are stored as floats, 1 for present and 0 for absent.
        QCOMPARE(valueAt<float>(r, 300), -2.0f);    // state term: coefficient
        QCOMPARE(valueAt<float>(r, 304), 3.0f);     //   power of state 0
        QCOMPARE(valueAt<float>(r, 352), 1.0f);     //   input 0 flag
        // Output terms repeat the state term layout from 5196: power at 5196 + 4 = 5200, flag at
        // 5196 + 52 = 5248.
        QCOMPARE(valueAt<float>(r, 5196), 7.0f);    // output term
        QCOMPARE(valueAt<float>(r, 5200), 4.0f);
        QCOMPARE(valueAt<float>(r, 5248), 0.0f);
        // The discrete flag is a single byte. Three zero bytes follow it so that the 4-byte
        // frequency starts at 10096, which brings the record to 10100 bytes.
        QCOMPARE(valueAt<std::uint8_t>(r, 10092), std::uint8_t{1});
        QCOMPARE(r.mid(10093, 3), QByteArray(3, '\0'));
        QCOMPARE(valueAt<std::int32_t>(r, 10096), 50);
    }

    // Two states and one output make three equations. The first has three terms with coefficients
    // 1, 2 and 3, so the distance between terms can be read from the record.
    void equationCaptionsAndTermOffsets()
    {
        Fixture f;
        f.setSize(2, 1, 1);
        QStringList captions{f.ui.frame("TermFrame")};
        f.enterEquation(2, 1, 3, 1.0f);
        captions << f.ui.frame("TermFrame");
        f.enterEquation(2, 1, 1, 9.0f);
        captions << f.ui.frame("TermFrame");
        f.enterEquation(2, 1, 1, 20.0f);
        captions << f.ui.frame("TermFrame");
        // The extra parentheses keep the commas of the list from being taken as macro arguments.
        QCOMPARE(captions, (QStringList{"State Eq 0", "State Eq 1", "Output Eq 0", "Complete"}));

        // Names and eq values are entered after the equations here, which shows that the dialog
        // does not insist on one order.
        f.enterNames(1, 1);
        f.enterEqValues(2);
        f.ui.click("OkBtn");
        const QByteArray r = f.sent();
        QCOMPARE(valueAt<std::int32_t>(r, 156), 3);
        QCOMPARE(valueAt<float>(r, 300), 1.0f);
        // Terms of one equation lie 68 bytes apart: 300, 368, 436.
        QCOMPARE(valueAt<float>(r, 368), 2.0f);
        QCOMPARE(valueAt<float>(r, 436), 3.0f);
        // Equations lie 408 bytes apart, which is six terms of 68 bytes, however few are used: 300
        // + 408 = 708.
        QCOMPARE(valueAt<float>(r, 708), 9.0f); // state equation 1, term 0
        QCOMPARE(valueAt<float>(r, 5196), 20.0f);
    }

    // Powers and inputs are entered alternately to show that the two counters advance
    // independently, and that Set Term waits for both.
    void termCounterLabels()
    {
        Fixture f;
        f.setSize(3, 2, 1);
        f.ui.select("NumTermsComboBox", 1);
        f.ui.click("SetTermsBtn");
        f.ui.enter("StatePowerTxt", QStringLiteral("1"), "StatePowBtn");
        QCOMPARE(f.ui.label("StatePowerLabel"), QStringLiteral("Power of State 1"));
        f.ui.enter("InputExistTxt", QStringLiteral("y"), "InputBtn");
        QCOMPARE(f.ui.label("InputExistLabel"), QStringLiteral("Input 1 in term? (y/n)"));
        f.ui.enter("StatePowerTxt", QStringLiteral("1"), "StatePowBtn");
        f.ui.enter("StatePowerTxt", QStringLiteral("1"), "StatePowBtn");
        QCOMPARE(f.ui.label("StatePowerLabel"), QStringLiteral("Complete"));
        // With three powers given the step closes, so a fourth cannot be entered for this term.
        QVERIFY(!f.ui.enabled("StatePowBtn"));
        QVERIFY(!f.ui.enabled("SetTermBtn")); // one input still missing
        f.ui.click("InputBtn");
        QVERIFY(f.ui.enabled("SetTermBtn"));
        // Committing the first of two terms restarts both counters for the next one. Set Terms
        // stays disabled because the equation is still open.
        f.ui.click("SetTermBtn");
        QCOMPARE(f.ui.label("CurrentTermLabel"), QStringLiteral("Setting Term 1"));
        QCOMPARE(f.ui.label("StatePowerLabel"), QStringLiteral("Power of State 0"));
        QCOMPARE(f.ui.label("InputExistLabel"), QStringLiteral("Input 0 in term? (y/n)"));
        QVERIFY(f.ui.enabled("StatePowBtn") && f.ui.enabled("InputBtn"));
        QVERIFY(!f.ui.enabled("SetTermsBtn"));
    }

    // Only a lone lower-case y puts the input in the term; every other
    // answer leaves it out, without a word, and the entry goes on.
    void inputFlag_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<float>("flag");
        QTest::newRow("y") << "y" << 1.0f;
        QTest::newRow("capital Y") << "Y" << 0.0f;
        QTest::newRow("yes") << "yes" << 0.0f;
        QTest::newRow("empty") << "" << 0.0f;
        QTest::newRow("y with blank") << "y " << 0.0f;
        QTest::newRow("blank before y") << " y" << 0.0f;
        QTest::newRow("n") << "n" << 0.0f;
        QTest::newRow("1") << "1" << 0.0f;
    }
    void inputFlag()
    {
        QFETCH(QString, answer);
        QFETCH(float, flag);
        Fixture f;
        f.setSize(1, 2, 1);
        f.enterNames(2, 1);
        f.enterEqValues(1);
        f.ui.select("NumTermsComboBox", 0);
        f.ui.click("SetTermsBtn");
        f.ui.enter("StatePowerTxt", QStringLiteral("1"), "StatePowBtn");
        // Input 0 always gets a plain "y", so the row's answer lands on input 1 and the test also
        // shows that it leaves its neighbour alone.
        f.ui.enter("InputExistTxt", QStringLiteral("y"), "InputBtn");
        f.ui.enter("InputExistTxt", answer, "InputBtn");
        QVERIFY(f.prompts.shown.empty());
        QCOMPARE(f.ui.label("InputExistLabel"), QStringLiteral("Complete"));
        QVERIFY(!f.ui.enabled("InputBtn"));
        QVERIFY(f.ui.enabled("SetTermBtn"));
        f.ui.click("SetTermBtn");
        // The output equation has to be entered too, or OK would stay disabled and nothing would
        // be sent.
        f.enterEquation(1, 2, 1, 0.0f);
        f.ui.click("OkBtn");
        const QByteArray r = f.sent();
        QCOMPARE(valueAt<float>(r, 300 + 52), 1.0f);
        // Input flags start 52 bytes into the term at 300 and take 4 bytes each, so input 1 is at
        // 356.
        QCOMPARE(valueAt<float>(r, 300 + 56), flag);
    }

    // Each row leaves out one value of one of the five conditions of OK,
    // then enters it: OK follows the last of them, whichever it is.
    void okNeedsEveryCondition_data()
    {
        QTest::addColumn<QByteArray>("box");
        QTest::addColumn<QByteArray>("button");
        QTest::addColumn<QString>("value");
        QTest::newRow("one input name") << QByteArray("InputNameTxt") << QByteArray("InputNameBtn") << "u9";
        QTest::newRow("one output name") << QByteArray("OutputNameTxt") << QByteArray("OutputNameBtn") << "y9";
        QTest::newRow("one eq value") << QByteArray("EqValTxt") << QByteArray("EqValBtn") << "1";
        QTest::newRow("last term of the equations") << QByteArray("CoefficientTxt")
                                                    << QByteArray("SetTermBtn") << "1";
    }
    void okNeedsEveryCondition()
    {
        QFETCH(QByteArray, box);
        QFETCH(QByteArray, button);
        QFETCH(QString, value);
        Fixture f;
        // With two of each, one input name, one output name and one eq value leave exactly one of
        // each open.
        f.setSize(2, 2, 2);
        f.ui.enter("InputNameTxt", QStringLiteral("u0"), "InputNameBtn");
        f.ui.enter("OutputNameTxt", QStringLiteral("y0"), "OutputNameBtn");
        f.ui.enter("EqValTxt", QStringLiteral("0"), "EqValBtn");
        // Three of the 2 + 2 = 4 equations are finished. The fourth is then taken up to the point
        // where just Set Term remains.
        for (int e = 0; e < 3; ++e)
            f.enterEquation(2, 2, 1, 1.0f);
        f.ui.select("NumTermsComboBox", 0);
        f.ui.click("SetTermsBtn");
        for (int k = 0; k < 2; ++k) {
            // The power box still holds the "2" typed by enterEquation, so pressing the button is
            // enough.
            f.ui.click("StatePowBtn");
            f.ui.enter("InputExistTxt", QStringLiteral("n"), "InputBtn");
        }
        // Everything but the row's value: each still-open step takes its last.
        for (const char* b : {"InputNameBtn", "OutputNameBtn", "EqValBtn", "SetTermBtn"}) {
            // The comparison is by content, not by pointer. The boxes still hold valid text from
            // earlier entries, including the coefficient "1", so the presses are accepted.
            if (button != b)
                f.ui.click(b);
        }
        f.prompts.clear();
        QVERIFY(f.ui.enabled(button.constData()));
        QVERIFY(!f.ui.enabled("OkBtn"));
        f.ui.enter(box.constData(), value, button.constData());
        QVERIFY(f.ui.enabled("OkBtn"));
    }

    void frequencyRounding_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("sent");
        // Halves go to the even neighbour. Two cases are needed: rounding up would give 11 for
        // 10.5, and cutting off would give 11 for 11.5.
        QTest::newRow("10.5 to even") << "10.5" << 10;
        QTest::newRow("11.5 to even") << "11.5" << 12;
        QTest::newRow("whole") << "100" << 100;
    }
    void frequencyRounding()
    {
        QFETCH(QString, typed);
        QFETCH(int, sent);
        Fixture f;
        f.enterAll(1, 1, 1, 1);
        f.ui.type("FreqTxt", typed);
        f.ui.click("OkBtn");
        QCOMPARE(valueAt<std::int32_t>(f.sent(), 10096), sent);
    }

    void engineRefusal()
    {
        Fixture f;
        // A zero answer from the engine means it refused the plant. The dialog reports this and
        // closes all the same, so callers have to ask GetSuccess rather than infer success from
        // the closing.
        f.engine.setResult(SetPlant, 0);
        f.enterAll(1, 1, 1, 1);
        f.ui.click("OkBtn");
        QCOMPARE(f.engine.count(SetPlant), 1);
        QCOMPARE(f.prompts.errors(), QStringList{"Error Setting Plant"});
        QVERIFY(!f.form.isVisible());
        QVERIFY(!f.form.GetSuccess());
    }

    void unselectedCountsAreRefused()
    {
        Fixture f;
        // Two of the three lists are set, so one missing selection must be enough for refusal, and
        // the size button must stay usable for another try.
        f.ui.select("NumStatesComboBox", 0);
        f.ui.select("NumInputsComboBox", 0); // outputs left unselected
        f.ui.click("SetPlantSizesBtn");
        QCOMPARE(f.prompts.errors(), QStringList{InvalidNumberEntry});
        QVERIFY(f.ui.enabled("SetPlantSizesBtn"));
        QVERIFY(!f.ui.enabled("InputNameBtn") && !f.ui.enabled("SetTermsBtn"));

        f.prompts.clear();
        f.ui.select("NumOutputsComboBox", 0);
        f.ui.click("SetPlantSizesBtn");
        // The sizes are accepted now, which enables Set Terms; pressing it with no number of terms
        // chosen must not open the power and input steps.
        f.ui.click("SetTermsBtn"); // #Terms unselected
        QCOMPARE(f.prompts.errors(), QStringList{InvalidNumberEntry});
        QVERIFY(f.ui.enabled("SetTermsBtn"));
        QVERIFY(!f.ui.enabled("StatePowBtn") && !f.ui.enabled("InputBtn"));
    }

    void textThatIsNotANumber_data()
    {
        QTest::addColumn<QByteArray>("box");
        QTest::addColumn<QByteArray>("button");
        QTest::addColumn<QByteArray>("counter");
        QTest::newRow("eq value") << QByteArray("EqValTxt") << QByteArray("EqValBtn") << QByteArray("SetEqLabel");
        QTest::newRow("state power") << QByteArray("StatePowerTxt") << QByteArray("StatePowBtn")
                                     << QByteArray("StatePowerLabel");
        QTest::newRow("coefficient") << QByteArray("CoefficientTxt") << QByteArray("SetTermBtn")
                                     << QByteArray("CurrentTermLabel");
    }
    void textThatIsNotANumber()
    {
        QFETCH(QByteArray, box);
        QFETCH(QByteArray, button);
        QFETCH(QByteArray, counter);
        Fixture f;
        f.setSize(2, 1, 1);
        f.ui.select("NumTermsComboBox", 1);
        f.ui.click("SetTermsBtn");
        // Set Term is disabled until both powers and the one input are in, so the coefficient row
        // has to get that far before its bad text can be tried.
        if (button == "SetTermBtn") {
            f.ui.enter("StatePowerTxt", QStringLiteral("1"), "StatePowBtn");
            f.ui.enter("StatePowerTxt", QStringLiteral("1"), "StatePowBtn");
            f.ui.enter("InputExistTxt", QStringLiteral("n"), "InputBtn");
        }
        const QString before = f.ui.label(counter.constData());
        f.ui.enter(box.constData(), QStringLiteral("1,2x"), button.constData());
        QCOMPARE(f.prompts.errors(), QStringList{InvalidNumberEntry});
        // A refused value must not advance the counter: the same item is asked for again and its
        // button stays enabled.
        QCOMPARE(f.ui.label(counter.constData()), before);
        QVERIFY(f.ui.enabled(button.constData()));
    }

    void refusedFrequencyKeepsTheDialogOpen()
    {
        Fixture f;
        f.enterAll(1, 1, 1, 1);
        f.ui.type("FreqTxt", QStringLiteral("fast"));
        f.ui.click("OkBtn");
        QCOMPARE(f.prompts.errors(), QStringList{InvalidNumberEntry});
        // The frequency is read before the engine is called, so bad text sends nothing. The
        // finished entry is kept, and correcting this one box is enough for the second OK.
        QCOMPARE(f.engine.count(SetPlant), 0);
        QVERIFY(f.form.isVisible());
        f.ui.type("FreqTxt", QStringLiteral("20"));
        f.ui.click("OkBtn");
        QCOMPARE(f.engine.count(SetPlant), 1);
    }

    // The record is never cleared: a smaller second entry leaves the rest.
    void newShowingRestartsEntryButKeepsRecordAndTexts()
    {
        Fixture f;
        f.enterAll(2, 2, 2, 1);
        f.ui.click("OkBtn");
        QVERIFY(f.form.GetSuccess());

        // Shown again without a new fixture, since the point is what the same form object carries
        // over.
        f.form.show();
        QVERIFY(f.form.GetSuccess()); // a new showing keeps the last outcome
        QCOMPARE(f.ui.label("InputNameLabel"), QStringLiteral("Input name 0"));
        QCOMPARE(f.ui.label("OutputNameLabel"), QStringLiteral("Output name 0"));
        QCOMPARE(f.ui.label("SetEqLabel"), QStringLiteral("Set Eq Value 0"));
        QCOMPARE(f.ui.frame("TermFrame"), QStringLiteral("State Eq 0"));
        QCOMPARE(f.ui.label("CurrentTermLabel"), QStringLiteral("Setting Term 0"));
        QCOMPARE(f.ui.label("StatePowerLabel"), QStringLiteral("Power of State 0"));
        QCOMPARE(f.ui.label("InputExistLabel"), QStringLiteral("Input 0 in term? (y/n)"));
        // Without new sizes no step can be taken, even though the previous entry was complete.
        for (const char* b : {"OkBtn", "SetTermBtn", "SetTermsBtn", "StatePowBtn", "InputBtn",
                              "InputNameBtn", "OutputNameBtn", "EqValBtn"})
            QVERIFY2(!f.ui.enabled(b), b);
        QVERIFY(f.ui.enabled("SetPlantSizesBtn"));
        // The boxes keep their last contents: "u1" was the second name typed, and position 1 was
        // the choice of two states.
        QCOMPARE(f.ui.text("InputNameTxt"), QStringLiteral("u1"));
        QCOMPARE(f.ui.find<QComboBox>("NumStatesComboBox")->currentIndex(), 1);

        f.ui.type("InputNameTxt", QStringLiteral("v"));
        f.setSize(1, 1, 1);
        f.ui.click("InputNameBtn");
        f.enterEquation(1, 1, 1, 5.0f);
        // The cancelled entry had already put "v" and 5 into its steps. Cancelling also withdraws
        // the success kept from the first showing.
        f.ui.click("CancelBtn");
        QVERIFY(!f.form.GetSuccess());

        f.form.show();
        f.enterAll(1, 1, 1, 1);
        f.ui.click("OkBtn");
        const QByteArray r = f.sent();
        // The third entry covers one state, one input and one output, so it overwrites index 0 of
        // each field. The checks after this one look at index 1, which still holds the values of
        // the first, larger entry.
        QCOMPARE(r.mid(0, 9), QByteArray("u0\0      ", 9));
        QCOMPARE(r.mid(9, 9), QByteArray("u1\0      ", 9));   // input 1 of the first entry
        QCOMPARE(valueAt<std::int32_t>(r, 160), 1);          // state equation 1's count
        // The first entry gave equation 1 the base 10 * 1 = 10, and the smaller entry has no
        // second state equation to replace it.
        QCOMPARE(valueAt<float>(r, 708), 10.0f);             // state equation 1's term
        QCOMPARE(valueAt<float>(r, 304 + 4), 2.0f);          // power of state 1 in term 0
    }

    void closeBoxAndEscape()
    {
        Fixture f;
        f.enterAll(1, 1, 1, 1);
        f.ui.click("OkBtn");
        // Success has to be true beforehand, or the final check could not show that the close box
        // resets it.
        QVERIFY(f.form.GetSuccess());
        f.form.show();
        // A QDialog normally closes on Escape; this one must ignore the key and keep the entry.
        QTest::keyClick(&f.form, Qt::Key_Escape);
        QVERIFY(f.form.isVisible()); // no cancel button in this dialog
        f.form.close();
        QVERIFY(!f.form.isVisible());
        QVERIFY(!f.form.GetSuccess());
    }

    // Enter in a step's box presses that step's button, as in the other
    // plant dialogs, and only while the button is enabled.
    void enterPressesTheStep()
    {
        Fixture f;
        f.form.show();
        f.ui.type("EqValTxt", QStringLiteral("3"));
        // The key must do nothing while the button is disabled, so the caption still asks for
        // value 0.
        QTest::keyClick(f.ui.find<QLineEdit>("EqValTxt"), Qt::Key_Return); // before Set Size: off
        QCOMPARE(f.ui.label("SetEqLabel"), QStringLiteral("Set Eq Value 0"));
        f.setSize(2, 1, 1);
        // The "3" typed earlier is still in the box and is now accepted as value 0. The form
        // staying open shows that the key did not also close the dialog.
        QTest::keyClick(f.ui.find<QLineEdit>("EqValTxt"), Qt::Key_Return);
        QCOMPARE(f.ui.label("SetEqLabel"), QStringLiteral("Set Eq Value 1"));
        QVERIFY(f.form.isVisible());
    }
};

QTEST_MAIN(TestNonlinearForm)
#include "test_nonlinear_form.moc"
