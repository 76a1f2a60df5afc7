/*
 * Drives the state-space form through its controls and checks the bytes of the record it hands to
 * the engine. Setting the sizes opens six entry steps, four matrices and two lists of names, and
 * OK comes on only when all six are complete. Most tests follow that path through the fixture,
 * press OK and then read the sent record at fixed byte offsets. The rest look at what ends,
 * restarts or refuses an entry. The offsets tie these tests to the exact layout of
 * StateSpacePlant.
 */
#include "plant/state_space_form.h"

#include "tests/plant/plant_fixture.h"

#include <QTest>

using namespace zelk;
using namespace zelk::test;

namespace {

constexpr Routine SetPlant = Routine::CallSetPlantStateSpace;

// Object names of the three controls that make up one entry step: the text box, its button, and
// the label showing which element comes next or "Complete".
struct Step {
    const char* box;
    const char* button;
    const char* prompt;
};
const Step StateStep{"StateTxt", "StateBtn", "StateLabel"};
const Step InputStep{"InputTxt", "InputBtn", "InputLabel"};
const Step OutputStep{"OutputTxt", "OutputBtn", "OutputLabel"};
const Step FeedStep{"FeedThroughTxt", "FeedThroughBtn", "FeedThroughLabel"};
const Step InputNameStep{"InputNameTxt", "InputNameBtn", "InputNameLabel"};
const Step OutputNameStep{"OutputNameTxt", "OutputNameBtn", "OutputNameLabel"};
// The order matters: test rows and the offset table in refusesNonNumbers use indexes into this
// array. The array holds copies, so comparing addresses works only for references taken from it,
// not for StateStep and the others above.
const Step AllSteps[] = {StateStep, InputStep, OutputStep, FeedStep, InputNameStep, OutputNameStep};

// Returns a reference into AllSteps, which callers rely on when they compare addresses or compute
// an index.
const Step& stepNamed(const QString& button)
{
    for (const Step& step : AllSteps)
        if (button == QLatin1String(step.button))
            return step;
    qFatal("no step %s", qPrintable(button));
    return AllSteps[0];
}

struct Fixture : PlantFixture<StateSpaceForm> {

    Fixture() : PlantFixture(SetPlant) {}

    // Takes counts, not list indexes: a count of 1 ends up as index 0 in the list.
    void setSize(int states, int inputs, int outputs)
    {
        selectCounts({{"NumStatesComboBox", states}, {"NumInputsComboBox", inputs}, {"NumOutputsComboBox", outputs}},
                     "SetPlantSizesBtn");
    }
    // Presses a step's button until it is done; returns the prompts shown.
    QStringList finish(const Step& step, const QString& value = QStringLiteral("0"))
    {
        QStringList shown;
        ui.type(step.box, value);
        // The value is typed once and stored by every press. The limit of 200 is above the 144
        // elements of a full 12 by 12 matrix, so it only stops a button that fails to go off.
        for (int guard = 0; guard < 200 && ui.enabled(step.button); ++guard) {
            ui.click(step.button);
            shown << ui.label(step.prompt);
        }
        return shown;
    }
    void finishAll()
    {
        for (const Step& step : AllSteps)
            finish(step);
    }
};

} // namespace

class TestStateSpaceForm : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void stepOrder_data();
    void stepOrder();
    void okEnabledAfterWhicheverStepIsLast_data();
    void okEnabledAfterWhicheverStepIsLast();
    void setSizeRefusesUnselectedList_data();
    void setSizeRefusesUnselectedList();
    void setSizeRestartsEntryKeepingValues();
    void namesWrittenWithTerminator_data();
    void namesWrittenWithTerminator();
    void okSendsFlagAndFrequency_data();
    void okSendsFlagAndFrequency();
    void successAcrossShowsAndRefusal();
    void engineCopyBackIsKept();
    void refusesNonNumbers_data();
    void refusesNonNumbers();
    void refusedFrequencyKeepsDialogOpen();
    void cancelAndCloseBox();
    void enterPressesStepButton();
};

// Matrix rows have a fixed stride whatever sizes are chosen. State and output rows hold 12 floats
// (48 bytes); input and feed-through rows hold 4 (16 bytes). The matrices start at 0, 576, 768 and
// 1344. The prompts are those shown after each press, so a list begins with the second element and
// ends with "Complete".
void TestStateSpaceForm::stepOrder_data()
{
    QTest::addColumn<QList<int>>("sizes");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QStringList>("prompts");
    QTest::addColumn<QList<int>>("offsets");

    QTest::newRow("1x1x1 state: one press") << QList<int>{1, 1, 1} << "StateBtn" << QStringList{"Complete"}
                                            << QList<int>{0};
    QTest::newRow("1x1x1 feed-through: one press") << QList<int>{1, 1, 1} << "FeedThroughBtn"
                                                   << QStringList{"Complete"} << QList<int>{1344};
    // Element (1,0) is at 48 rather than 8, because the unused ten columns of row 0 are skipped.
    QTest::newRow("2 states: state matrix row by row")
        << QList<int>{2, 1, 1} << "StateBtn"
        << QStringList{"State Val (0,1)", "State Val (1,0)", "State Val (1,1)", "Complete"}
        << QList<int>{0, 4, 48, 52};
    // Element (1,0) is at 576 + 16 = 592.
    QTest::newRow("2 states 3 inputs: input matrix rows are states")
        << QList<int>{2, 3, 1} << "InputBtn"
        << QStringList{"Input Val (0,1)", "Input Val (0,2)", "Input Val (1,0)", "Input Val (1,1)",
                       "Input Val (1,2)", "Complete"}
        << QList<int>{576, 580, 584, 592, 596, 600};
    QTest::newRow("2 states 3 outputs: output matrix rows are outputs")
        << QList<int>{2, 1, 3} << "OutputBtn"
        << QStringList{"Output Val (0,1)", "Output Val (1,0)", "Output Val (1,1)", "Output Val (2,0)",
                       "Output Val (2,1)", "Complete"}
        << QList<int>{768, 772, 816, 820, 864, 868};
    QTest::newRow("2 inputs 2 outputs: feed-through")
        << QList<int>{1, 2, 2} << "FeedThroughBtn"
        << QStringList{"FeedThrough Val (0,1)", "FeedThrough Val (1,0)", "FeedThrough Val (1,1)", "Complete"}
        << QList<int>{1344, 1348, 1360, 1364};
    // An empty prompt list selects the first-and-last check. The 48th press lands on element
    // (11,3): 1344 + 11 * 16 + 3 * 4 = 1532.
    QTest::newRow("12 outputs 4 inputs: last feed-through float at 1532")
        << QList<int>{1, 4, 12} << "FeedThroughBtn" << QStringList{} << QList<int>{1344, 1532};
    // Names are not floats, so the name rows give no offsets and check the prompts alone.
    QTest::newRow("3 outputs: output names") << QList<int>{1, 1, 3} << "OutputNameBtn"
                                             << QStringList{"Output name 1", "Output name 2", "Complete"}
                                             << QList<int>{};
    QTest::newRow("2 inputs: input names") << QList<int>{1, 2, 1} << "InputNameBtn"
                                           << QStringList{"Input name 1", "Complete"} << QList<int>{};
}

// Each press stores 1, 2, 3, ...; the offsets are where the first presses
// (and, with an empty prompt list, the first and the last) must land.
void TestStateSpaceForm::stepOrder()
{
    QFETCH(QList<int>, sizes);
    QFETCH(QString, button);
    QFETCH(QStringList, prompts);
    QFETCH(QList<int>, offsets);
    Fixture f;
    f.setSize(sizes[0], sizes[1], sizes[2]);
    const Step& step = stepNamed(button);

    QStringList shown;
    int presses = 0;
    while (f.ui.enabled(step.button) && presses < 200) {
        // The press number is the stored value, so a float found at an offset also tells which
        // press wrote it.
        f.ui.enter(step.box, QString::number(++presses), step.button);
        shown << f.ui.label(step.prompt);
    }
    if (!prompts.isEmpty())
        QCOMPARE(shown, prompts);
    QVERIFY(!f.ui.enabled(step.button));
    QCOMPARE(f.ui.label(step.prompt), QStringLiteral("Complete"));

    // The remaining steps must be completed too, since OK stays off until then. The address test
    // holds because stepNamed returns an element of AllSteps.
    for (const Step& other : AllSteps)
        if (&other != &step)
            f.finish(other, QStringLiteral("0"));
    QVERIFY(f.ui.enabled("OKBtn"));
    f.ui.click("OKBtn");
    const QByteArray sent = f.sent();
    QCOMPARE(sent.size(), int(sizeof(StateSpacePlant)));
    if (prompts.isEmpty()) {
        QCOMPARE(valueAt<float>(sent, offsets[0]), 1.0f);
        QCOMPARE(valueAt<float>(sent, offsets[1]), float(presses));
    } else {
        for (int i = 0; i < offsets.size(); ++i)
            QCOMPARE(valueAt<float>(sent, offsets[i]), float(i + 1));
    }
    QCOMPARE(valueAt<std::int32_t>(sent, 1536), sizes[0]);
    QCOMPARE(valueAt<std::int32_t>(sent, 1540), sizes[1]);
    QCOMPARE(valueAt<std::int32_t>(sent, 1544), sizes[2]);
}

void TestStateSpaceForm::okEnabledAfterWhicheverStepIsLast_data()
{
    QTest::addColumn<int>("last");
    for (int i = 0; i < 6; ++i)
        QTest::newRow(AllSteps[i].button) << i;
}

void TestStateSpaceForm::okEnabledAfterWhicheverStepIsLast()
{
    QFETCH(int, last);
    Fixture f;
    QVERIFY(!f.ui.enabled("OKBtn"));
    f.setSize(1, 1, 1);
    for (const Step& step : AllSteps)
        f.ui.type(step.box, QStringLiteral("1"));
    // With sizes of 1 each step takes a single press. Five steps are completed with OK still off
    // after each, and the one held back must then turn it on, wherever it stands in the order.
    for (int i = 0; i < 6; ++i) {
        if (i == last)
            continue;
        f.ui.click(AllSteps[i].button);
        QCOMPARE(f.ui.label(AllSteps[i].prompt), QStringLiteral("Complete"));
        QVERIFY(!f.ui.enabled("OKBtn"));
    }
    f.ui.click(AllSteps[last].button);
    QVERIFY(f.ui.enabled("OKBtn"));
}

void TestStateSpaceForm::setSizeRefusesUnselectedList_data()
{
    QTest::addColumn<int>("unselected");
    QTest::newRow("# States") << 0;
    QTest::newRow("# Inputs") << 1;
    QTest::newRow("# Outputs") << 2;
}

void TestStateSpaceForm::setSizeRefusesUnselectedList()
{
    QFETCH(int, unselected);
    Fixture f;
    const char* lists[] = {"NumStatesComboBox", "NumInputsComboBox", "NumOutputsComboBox"};
    // Index -1 leaves a list without a choice, while the other two get a valid one, so the refusal
    // can only come from the list under test.
    for (int i = 0; i < 3; ++i)
        f.ui.select(lists[i], i == unselected ? -1 : 1);
    f.ui.click("SetPlantSizesBtn");
    QCOMPARE(f.prompts.errors(), QStringList{InvalidNumberEntry});
    for (const Step& step : AllSteps)
        QVERIFY(!f.ui.enabled(step.button));
    QVERIFY(!f.ui.enabled("OKBtn"));
}

void TestStateSpaceForm::setSizeRestartsEntryKeepingValues()
{
    Fixture f;
    f.setSize(2, 1, 2);
    f.ui.enter("StateTxt", "5", "StateBtn");
    f.ui.enter("StateTxt", "6", "StateBtn");
    f.ui.enter("StateTxt", "7", "StateBtn"); // (1,0)
    f.ui.enter("OutputNameTxt", "y0", "OutputNameBtn");
    QCOMPARE(f.ui.label("OutputNameLabel"), QStringLiteral("Output name 1"));

    // Pressing the button again with unchanged sizes sends each step back to its first element,
    // including those that were part way through.
    f.ui.click("SetPlantSizesBtn");
    QCOMPARE(f.ui.label("StateLabel"), QStringLiteral("State Val (0,0)"));
    QCOMPARE(f.ui.label("OutputLabel"), QStringLiteral("Output Val (0,0)"));
    // The comparison is exact: this first prompt has a capital N, unlike "Output name 1" and
    // "Input name 0".
    QCOMPARE(f.ui.label("OutputNameLabel"), QStringLiteral("Output Name 0"));
    QCOMPARE(f.ui.label("InputNameLabel"), QStringLiteral("Input name 0"));

    f.ui.enter("StateTxt", "9", "StateBtn"); // overwrites (0,0) only
    QCOMPARE(f.ui.label("StateLabel"), QStringLiteral("State Val (0,1)"));
    // The box still holds 9, so these presses store it at (0,1), (1,0) and (1,1). Offset 48, which
    // is (1,0), therefore changes from 7 to 9.
    f.ui.click("StateBtn");
    f.ui.click("StateBtn");
    f.ui.click("StateBtn");
    for (const Step& step : {InputStep, OutputStep, FeedStep, InputNameStep, OutputNameStep})
        f.finish(step, QStringLiteral("0"));
    f.ui.click("OKBtn");
    const QByteArray sent = f.sent();
    QCOMPARE(valueAt<float>(sent, 0), 9.0f);
    QCOMPARE(valueAt<float>(sent, 48), 9.0f);
}

// A name field is 9 bytes wide: the text is cut to 9, a NUL follows if there is room, and spaces
// fill the rest. For "u12" that makes 3 + 1 + 5 bytes.
void TestStateSpaceForm::namesWrittenWithTerminator_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("12 characters cut to 9, no NUL") << "abcdefghijkl" << QByteArray("abcdefghi");
    QTest::newRow("9 characters, no NUL") << "abcdefghi" << QByteArray("abcdefghi");
    // The explicit length is needed because QByteArray would otherwise stop at the first NUL.
    QTest::newRow("8 characters then NUL") << "abcdefgh" << QByteArray("abcdefgh\0", 9);
    QTest::newRow("3 characters, NUL, 5 spaces") << "u12" << QByteArray("u12\0     ", 9);
    QTest::newRow("empty: NUL and 8 spaces") << "" << QByteArray("\0        ", 9);
}

void TestStateSpaceForm::namesWrittenWithTerminator()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    Fixture f;
    f.setSize(1, 2, 2);
    for (const Step& step : {StateStep, InputStep, OutputStep, FeedStep})
        f.finish(step);
    // The name under test goes into input 1 and output 0, with short names in the neighbouring
    // fields to show that a long one does not spill over.
    f.ui.enter("InputNameTxt", "u0", "InputNameBtn");
    f.ui.enter("InputNameTxt", name, "InputNameBtn");
    f.ui.enter("OutputNameTxt", name, "OutputNameBtn");
    f.ui.enter("OutputNameTxt", "y1", "OutputNameBtn");
    f.ui.click("OKBtn");
    const QByteArray sent = f.sent();
    QCOMPARE(sent.mid(1548, 9), QByteArray("u0\0      ", 9));
    QCOMPARE(sent.mid(1548 + 9, 9), bytes);
    // Input names take 4 * 9 = 36 bytes from 1548, so output names begin at 1584.
    QCOMPARE(sent.mid(1584, 9), bytes);
    QCOMPARE(sent.mid(1584 + 9, 9), QByteArray("y1\0      ", 9));
}

void TestStateSpaceForm::okSendsFlagAndFrequency_data()
{
    QTest::addColumn<QString>("frequency");
    QTest::addColumn<bool>("discrete");
    QTest::addColumn<int>("sentFrequency");
    // An empty frequency means the box is left alone, so the preset 10 is sent.
    QTest::newRow("preset 10, continuous") << QString() << false << 10;
    QTest::newRow("discrete ticked") << "10" << true << 10;
    // Halves go to the even neighbour: 10.5 becomes 10, and 11.5 in the next row becomes 12.
    QTest::newRow("10.5 rounds to 10") << "10.5" << false << 10;
    QTest::newRow("11.5 rounds to 12") << "11.5" << true << 12;
}

void TestStateSpaceForm::okSendsFlagAndFrequency()
{
    QFETCH(QString, frequency);
    QFETCH(bool, discrete);
    Fixture f;
    QCOMPARE(f.ui.find<QLineEdit>("FreqTxt")->text(), QStringLiteral("10"));
    if (!frequency.isEmpty())
        f.ui.type("FreqTxt", frequency);
    if (discrete)
        f.ui.tick("DiscreteChk");
    f.setSize(1, 1, 1);
    f.finishAll();
    f.ui.click("OKBtn");
    QCOMPARE(f.engine.count(SetPlant), 1);
    const QByteArray sent = f.sent();
    QCOMPARE(valueAt<std::uint8_t>(sent, 1692), std::uint8_t(discrete ? 1 : 0));
    // The flag is one byte, and the three bytes between it and the 32-bit frequency at 1696 must
    // be sent as zero.
    QCOMPARE(sent.mid(1693, 3), QByteArray(3, '\0'));
    QTEST(valueAt<std::int32_t>(sent, 1696), "sentFrequency");
    QVERIFY(f.prompts.shown.empty());
}

void TestStateSpaceForm::successAcrossShowsAndRefusal()
{
    Fixture f;
    f.setSize(1, 1, 1);
    f.finishAll();
    f.ui.click("OKBtn");
    QVERIFY(f.form.isHidden());
    QVERIFY(f.form.GetSuccess());

    // Showing the form again clears the success flag and the progress of the steps, so the sizes
    // have to be set before anything can be entered.
    f.form.show();
    QVERIFY(!f.form.GetSuccess());
    QCOMPARE(f.ui.label("StateLabel"), QStringLiteral("State Val (0,0)"));
    for (const Step& step : AllSteps)
        QVERIFY(!f.ui.enabled(step.button));
    QVERIFY(!f.ui.enabled("OKBtn"));
    QCOMPARE(f.ui.find<QComboBox>("NumStatesComboBox")->currentIndex(), 0); // lists keep their choice

    // A result of 0 is a refusal. The form hides all the same, so GetSuccess() is what tells the
    // caller the two outcomes apart.
    f.engine.setResult(SetPlant, 0);
    f.setSize(1, 1, 1);
    f.finishAll();
    f.ui.click("OKBtn");
    QVERIFY(f.form.isHidden());
    QVERIFY(!f.form.GetSuccess());
    QVERIFY(f.prompts.shown.empty()); // a refusal is silent here
}

// The engine may write into the record it is given, and the form goes on from that version. The
// marker in FeedThroughMatrix[11][3] lies outside a 1x1x1 plant, so no entry step touches it and
// it must turn up in the next record sent.
void TestStateSpaceForm::engineCopyBackIsKept()
{
    Fixture f;
    StateSpacePlant filled{};
    filled.FeedThroughMatrix[11][3] = 7.0f;
    filled.StateMatrix[0][0] = 3.0f;
    f.engine.queueFillRecord(SetPlant, filled);
    f.setSize(1, 1, 1);
    f.finishAll();
    f.ui.click("OKBtn");

    f.form.show();
    f.setSize(1, 1, 1);
    for (const Step& step : {InputStep, OutputStep, FeedStep, InputNameStep, OutputNameStep})
        f.finish(step);
    f.ui.click("OKBtn"); // without a state press, OK stays off
    QCOMPARE(f.engine.count(SetPlant), 1);
    // This one press completes the last step and replaces the 3 that came back from the engine.
    f.finish(StateStep, QStringLiteral("4"));
    f.ui.click("OKBtn");
    const QByteArray sent = f.sent();
    QCOMPARE(valueAt<float>(sent, 1532), 7.0f);
    QCOMPARE(valueAt<float>(sent, 0), 4.0f);
}

// Only the matrix steps appear here, since a name may be any text, even empty.
void TestStateSpaceForm::refusesNonNumbers_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("text");
    QTest::newRow("state: letters") << "StateBtn" << "abc";
    QTest::newRow("input: empty") << "InputBtn" << "";
    QTest::newRow("output: trailing junk") << "OutputBtn" << "1.5x";
    // Qt's number parsing accepts "inf", so the form has to turn it down separately.
    QTest::newRow("feed-through: infinity") << "FeedThroughBtn" << "inf";
}

void TestStateSpaceForm::refusesNonNumbers()
{
    QFETCH(QString, button);
    QFETCH(QString, text);
    Fixture f;
    f.setSize(2, 2, 2);
    const Step& step = stepNamed(button);
    f.ui.enter(step.box, "8", step.button);
    const QString prompt = f.ui.label(step.prompt);

    f.ui.enter(step.box, text, step.button);
    QCOMPARE(f.prompts.errors(), QStringList{InvalidNumberEntry});
    // A refused value does not move the step on, and its button stays usable.
    QCOMPARE(f.ui.label(step.prompt), prompt);
    QVERIFY(f.ui.enabled(step.button));

    // The next good value still lands on the element after the first.
    f.ui.enter(step.box, "9", step.button);
    // This loop includes the step under test: any elements it has left are filled with 0 after the
    // 9 is stored.
    for (const Step& other : AllSteps)
        f.finish(other, QStringLiteral("0"));
    f.ui.click("OKBtn");
    const QByteArray sent = f.sent();
    // Offsets of each matrix's second element, in AllSteps order: the matrix start plus one float,
    // such as 576 + 4.
    const int second[] = {4, 580, 772, 1348};
    const int index = int(&step - AllSteps);
    QCOMPARE(valueAt<float>(sent, second[index]), 9.0f);
}

void TestStateSpaceForm::refusedFrequencyKeepsDialogOpen()
{
    Fixture f;
    f.setSize(1, 1, 1);
    f.finishAll();
    f.ui.type("FreqTxt", "ten");
    f.ui.tick("DiscreteChk");
    f.ui.click("OKBtn");
    QCOMPARE(f.prompts.errors(), QStringList{InvalidNumberEntry});
    QCOMPARE(f.engine.count(SetPlant), 0);
    QVERIFY(f.form.isVisible());
    QVERIFY(f.ui.enabled("OKBtn"));

    // Correcting the frequency is enough: the completed steps and the ticked box survive the
    // refusal and go out with the second press.
    f.ui.type("FreqTxt", "20");
    f.ui.click("OKBtn");
    QCOMPARE(valueAt<std::int32_t>(f.sent(), 1696), 20);
    QCOMPARE(valueAt<std::uint8_t>(f.sent(), 1692), std::uint8_t(1));
}

void TestStateSpaceForm::cancelAndCloseBox()
{
    Fixture f;
    f.setSize(1, 1, 1);
    f.finishAll();
    f.ui.click("CancelBtn");
    QVERIFY(f.form.isHidden());
    QVERIFY(!f.form.GetSuccess());
    QCOMPARE(f.engine.count(SetPlant), 0);

    // Showing the form starts a new entry, so everything is completed again to prove that closing
    // sends nothing even when OK is available.
    f.form.show();
    f.setSize(1, 1, 1);
    f.finishAll();
    f.form.close();
    QVERIFY(f.form.isHidden());
    QVERIFY(!f.form.GetSuccess());
    QCOMPARE(f.engine.count(SetPlant), 0);
}

void TestStateSpaceForm::enterPressesStepButton()
{
    Fixture f;
    f.ui.type("StateTxt", "2");
    f.ui.pressEnter("StateTxt"); // button still disabled: nothing happens
    QCOMPARE(f.ui.label("StateLabel"), QStringLiteral("State Val (0,0)"));

    f.setSize(2, 1, 1);
    auto* box = f.ui.find<QLineEdit>("StateTxt");
    box->setFocus();
    // The 2 typed before the sizes were set is still in the box, and Enter now stores it at (0,0).
    f.ui.pressEnter("StateTxt");
    QCOMPARE(f.ui.label("StateLabel"), QStringLiteral("State Val (0,1)"));
    // After a press the text is left selected, so the next digit replaces it instead of making
    // "23".
    QCOMPARE(box->selectedText(), QStringLiteral("2"));
    QTest::keyClicks(box, "3"); // typing replaces the selected value
    f.ui.pressEnter("StateTxt");
    QCOMPARE(box->text(), QStringLiteral("3"));
    QCOMPARE(f.ui.label("StateLabel"), QStringLiteral("State Val (1,0)"));

    for (const Step& step : AllSteps)
        f.finish(step);
    QVERIFY(f.ui.enabled("OKBtn"));
    f.ui.pressEnter("FreqTxt"); // never OK on its own
    // This step is complete and its button is off, so Enter has nothing to press.
    f.ui.pressEnter("InputNameTxt");
    QVERIFY(f.form.isVisible());
    QCOMPARE(f.engine.count(SetPlant), 0);
    // In a QDialog push buttons are auto-default unless told otherwise, and Enter would then press
    // one of them.
    for (auto* button : f.form.findChildren<QPushButton*>())
        QVERIFY2(!button->autoDefault() && !button->isDefault(), qPrintable(button->objectName()));
}

// Supplies main() with a QApplication for the widgets. The moc include below is needed because the
// Q_OBJECT class is defined in a .cpp.
QTEST_MAIN(TestStateSpaceForm)
#include "test_state_space_form.moc"
