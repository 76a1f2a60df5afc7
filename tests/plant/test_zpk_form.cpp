/*
 * Drives the plant dialog through its widgets, as a user would, and checks the labels, the prompts
 * and the bytes that reach the test engine. Tests build their own Fixture, so no form or record is
 * shared between them. Roots go in through addPole and addZero, ok submits the dialog, and
 * f.sent() gives the record for comparison by offset or against a whole ZpkPlant. Several tests
 * show the same form again, because what the record and the success flag keep from one show to the
 * next is part of what is checked.
 */
#include "plant/zpk_form.h"

#include "tests/plant/plant_fixture.h"

#include <QTest>

using namespace zelk;
using namespace zelk::test;

namespace {

// This value sets up the fixture and is also the key for setResult and count, so it has to name
// the routine this form calls.
constexpr Routine SetPlant = Routine::CallSetPlantZPK;

struct Fixture : PlantFixture<ZPKForm> {

    Fixture() : PlantFixture(SetPlant) {}

    // Both parts are typed every time because the boxes keep their text after an add, and a stale
    // part would otherwise join the new root. The outcome is not checked here, so callers can pass
    // text that must be refused.
    void addPole(const QString& real, const QString& complex)
    {
        ui.type("RealPoleTxt", real);
        ui.type("ComplexPoleTxt", complex);
        ui.click("AddPoleBtn");
    }
    void addZero(const QString& real, const QString& complex)
    {
        ui.type("RealZeroTxt", real);
        ui.type("ComplexZeroTxt", complex);
        ui.click("AddZeroBtn");
    }
    // The frequency box starts empty and an empty frequency is refused, hence the valid default.
    // The argument replaces whatever the box held, so a test of a bad frequency must pass it here.
    void ok(const QString& frequency = QStringLiteral("10"))
    {
        ui.type("FreqTxt", frequency);
        ui.click("OkBtn");
    }
};

} // namespace

// Qt Test runs the private slots as tests and takes the rows for a slot from the one with the same
// name plus _data. Such a pair must be renamed together, or QFETCH finds no data.
class TestZpkForm : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void listsAndStoresRoots();
    void twelveRootLimitAndNextShow();
    void pureGainAtFirstShow();
    void sendsRecordByteForByte();
    void refusalAndSuccessAcrossShows();
    void refusesNonNumbers_data();
    void refusesNonNumbers();
    void refusedOkKeepsDialogOpen_data();
    void refusedOkKeepsDialogOpen();
    void enterPressesAddButton();
};

void TestZpkForm::listsAndStoresRoots()
{
    Fixture f;
    QCOMPARE(f.ui.label("PolesLabel"), QStringLiteral("Poles:  "));
    QCOMPARE(f.ui.label("ZerosLabel"), QStringLiteral("Zeros:  "));
    f.addPole("-1", "0");
    f.addPole("-2", "3");
    f.addZero("1", "-4");
    f.addZero("0.6", "2.5");
    // The labels show the stored integers, not the typed text. Halves go to the even neighbour, so
    // 2.5 is listed as 2, while 0.6 becomes 1. The plus sign is fixed text, which is why a
    // negative imaginary part reads 1+-4i.
    QCOMPARE(f.ui.label("PolesLabel"), QStringLiteral("Poles:  (-1+0i) (-2+3i) "));
    QCOMPARE(f.ui.label("ZerosLabel"), QStringLiteral("Zeros:  (1+-4i) (1+2i) "));
    QCOMPARE(f.ui.text("RealZeroTxt"), QStringLiteral("0.6")); // boxes keep their text
    f.ok();
    const QByteArray sent = f.sent();
    // A root is two 32-bit integers, real part first. Poles start at 4, after the gain, and zeros
    // at 4 + 12 * 8 = 100, so the second zero is at 108. The two counts follow at 196 and 200.
    QCOMPARE(valueAt<std::int32_t>(sent, 4), -1);
    QCOMPARE(valueAt<std::int32_t>(sent, 8), 0);
    QCOMPARE(valueAt<std::int32_t>(sent, 12), -2);
    QCOMPARE(valueAt<std::int32_t>(sent, 16), 3);
    QCOMPARE(valueAt<std::int32_t>(sent, 100), 1);
    QCOMPARE(valueAt<std::int32_t>(sent, 104), -4);
    QCOMPARE(valueAt<std::int32_t>(sent, 108), 1);
    QCOMPARE(valueAt<std::int32_t>(sent, 112), 2);
    QCOMPARE(valueAt<std::int32_t>(sent, 196), 2);
    QCOMPARE(valueAt<std::int32_t>(sent, 200), 2);
}

void TestZpkForm::twelveRootLimitAndNextShow()
{
    Fixture f;
    for (int k = 0; k < 12; ++k) {
        // Checked before each add, so a limit that closes the list one root early fails here.
        QVERIFY(f.ui.enabled("AddPoleBtn"));
        f.addPole(QString::number(-k), "1");
    }
    QVERIFY(!f.ui.enabled("AddPoleBtn"));
    QVERIFY(f.ui.enabled("AddZeroBtn"));
    QCOMPARE(f.ui.label("PolesLabel").count(QLatin1Char('(')), 12);
    f.addZero("5", "5");
    QCOMPARE(f.ui.label("ZerosLabel"), QStringLiteral("Zeros:  (5+5i) "));
    f.ok();
    QCOMPARE(valueAt<std::int32_t>(f.sent(), 196), 12);
    // The twelfth pole is slot 11, at offset 4 + 88 = 92.
    QCOMPARE(valueAt<std::int32_t>(f.sent(), 4 + 8 * 11), -11);

    // A new show starts empty lists; earlier entries stay in the record.
    f.form.show();
    QVERIFY(f.ui.enabled("AddPoleBtn"));
    QVERIFY(f.ui.enabled("AddZeroBtn"));
    QCOMPARE(f.ui.label("PolesLabel"), QStringLiteral("Poles:  "));
    QCOMPARE(f.ui.label("ZerosLabel"), QStringLiteral("Zeros:  "));
    f.addPole("7", "0");
    f.ok();
    const QByteArray sent = f.sent();
    // The counts alone say which slots are in use. Pole 0 is overwritten with 7, but pole 1 still
    // holds the first show's -1 and zero 0 still holds 5, although the counts are now 1 and 0.
    QCOMPARE(valueAt<std::int32_t>(sent, 196), 1);
    QCOMPARE(valueAt<std::int32_t>(sent, 200), 0);
    QCOMPARE(valueAt<std::int32_t>(sent, 4), 7);
    QCOMPARE(valueAt<std::int32_t>(sent, 12), -1);
    QCOMPARE(valueAt<std::int32_t>(sent, 100), 5);
}

void TestZpkForm::pureGainAtFirstShow()
{
    Fixture f;
    QCOMPARE(f.ui.text("FreqTxt"), QString());
    QCOMPARE(f.ui.text("GainTxt"), QStringLiteral("0"));
    QVERIFY(f.ui.enabled("OkBtn"));
    f.ok("100");
    ZpkPlant expected{};
    expected.Frequency = 100;
    // The names cannot stay zeroed like the rest of the expected record: an empty box is sent as
    // nine spaces with no terminator.
    std::memset(expected.InputName.Bytes, ' ', 9);
    std::memset(expected.OutputName.Bytes, ' ', 9);
    QCOMPARE(f.sent(), bytesOf(expected));
    QVERIFY(f.form.GetSuccess());
}

void TestZpkForm::sendsRecordByteForByte()
{
    Fixture f;
    f.addPole("1.5", "-0.5");
    f.ui.type("GainTxt", "2.5");
    f.ui.type("InputTxt", "u1");
    f.ui.type("OutputTxt", "output123");
    f.ui.tick("DiscreteChk");
    f.ok("11.5");

    ZpkPlant expected{};
    expected.Gain = 2.5f;
    // Halves round to even for negative values too: 1.5 gives 2 and -0.5 gives 0. The frequency
    // below follows the same rule, 11.5 becoming 12.
    expected.Poles[0] = {2, 0};
    expected.NumPoles = 1;
    std::memcpy(expected.InputName.Bytes, "u1       ", 9);
    std::memcpy(expected.OutputName.Bytes, "output123", 9);
    expected.IsDiscrete = 1;
    expected.Frequency = 12;
    QCOMPARE(f.sent(), bytesOf(expected));
    // Byte 223 is the gap between the one-byte flag at 222 and the frequency at 224. It must be
    // zero for the whole-record comparison to hold.
    QCOMPARE(f.sent().at(223), '\0');
    QVERIFY(f.form.isHidden());
}

void TestZpkForm::refusalAndSuccessAcrossShows()
{
    Fixture f;
    f.ok();
    QVERIFY(f.form.GetSuccess());
    f.form.show();
    QVERIFY(f.form.GetSuccess()); // only OK and Cancel set it

    // A zero result is a refusal by the engine. The dialog still closes after the error prompt, so
    // GetSuccess is what tells the caller that no plant was set, and it must drop the true left by
    // the first OK.
    f.engine.setResult(SetPlant, 0);
    f.ok();
    QCOMPARE(f.prompts.errors(), QStringList{"Error Setting Plant"});
    QVERIFY(f.form.isHidden());
    QVERIFY(!f.form.GetSuccess());

    f.engine.setResult(SetPlant, 1);
    f.form.show();
    f.ok();
    QVERIFY(f.form.GetSuccess());
    f.form.show();
    f.ui.click("CancelBtn");
    QVERIFY(f.form.isHidden());
    QVERIFY(!f.form.GetSuccess());

    f.form.show();
    f.ok();
    f.form.show();
    f.form.close(); // the close box is Cancel
    QVERIFY(f.form.isHidden());
    QVERIFY(!f.form.GetSuccess());
    // Four OK presses reached the engine, the refused one included. Cancel and the close box add
    // no call.
    QCOMPARE(f.engine.count(SetPlant), 4);
}

void TestZpkForm::refusesNonNumbers_data()
{
    QTest::addColumn<bool>("pole");
    QTest::addColumn<QString>("real");
    QTest::addColumn<QString>("complex");
    QTest::newRow("pole real part") << true << "a" << "0";
    // The real part is valid here, so storing it before checking the imaginary part would leave a
    // 1 in the record.
    QTest::newRow("pole imaginary part") << true << "1" << "";
    QTest::newRow("zero real part") << false << "1,,2" << "0";
    QTest::newRow("zero imaginary part") << false << "1" << "nan";
}

void TestZpkForm::refusesNonNumbers()
{
    QFETCH(bool, pole);
    QFETCH(QString, real);
    QFETCH(QString, complex);
    Fixture f;
    // One good root in each list gives the refused add something to preserve, and makes slot 1 the
    // one it could damage.
    f.addPole("3", "3");
    f.addZero("4", "4");
    const QString poles = f.ui.label("PolesLabel");
    const QString zeros = f.ui.label("ZerosLabel");
    if (pole)
        f.addPole(real, complex);
    else
        f.addZero(real, complex);
    QCOMPARE(f.prompts.errors(), QStringList{InvalidNumberEntry});
    QCOMPARE(f.ui.label("PolesLabel"), poles);
    QCOMPARE(f.ui.label("ZerosLabel"), zeros);
    f.ok();
    const QByteArray sent = f.sent();
    QCOMPARE(valueAt<std::int32_t>(sent, 196), 1);
    QCOMPARE(valueAt<std::int32_t>(sent, 200), 1);
    QCOMPARE(valueAt<std::int32_t>(sent, 12), 0); // nothing half-written in the next slot
    QCOMPARE(valueAt<std::int32_t>(sent, 16), 0);
    QCOMPARE(valueAt<std::int32_t>(sent, 108), 0);
    QCOMPARE(valueAt<std::int32_t>(sent, 112), 0);
}

void TestZpkForm::refusedOkKeepsDialogOpen_data()
{
    QTest::addColumn<QString>("gain");
    QTest::addColumn<QString>("frequency");
    QTest::newRow("gain not a number") << "g" << "10";
    QTest::newRow("frequency empty") << "1" << "";
    // 3e9 is a readable number but lies above 2147483647, so the range has to be checked as well
    // as the text.
    QTest::newRow("frequency beyond int32") << "1" << "3e9";
}

void TestZpkForm::refusedOkKeepsDialogOpen()
{
    QFETCH(QString, gain);
    QFETCH(QString, frequency);
    Fixture f;
    f.ok(); // a first plant, so the record holds a known gain and frequency
    f.form.show();
    f.ui.type("GainTxt", gain);
    f.ui.type("InputTxt", "changed");
    f.ok(frequency);
    QCOMPARE(f.prompts.errors(), QStringList{InvalidNumberEntry});
    QCOMPARE(f.engine.count(SetPlant), 1);
    QVERIFY(f.form.isVisible());

    // Corrected entries must go through in the same show, without reopening the dialog.
    f.ui.type("GainTxt", "3");
    f.ok("20");
    const QByteArray sent = f.sent();
    QCOMPARE(valueAt<float>(sent, 0), 3.0f);
    QCOMPARE(valueAt<std::int32_t>(sent, 224), 20);
}

void TestZpkForm::enterPressesAddButton()
{
    Fixture f;
    f.ui.type("RealPoleTxt", "-3");
    f.ui.pressEnter("RealPoleTxt");
    // The root was typed once, yet each Enter adds it again because the boxes keep their text. The
    // text of the box is then selected, so new typing replaces it.
    f.ui.pressEnter("ComplexPoleTxt");
    QCOMPARE(f.ui.label("PolesLabel"), QStringLiteral("Poles:  (-3+0i) (-3+0i) "));
    QCOMPARE(f.ui.find<QLineEdit>("ComplexPoleTxt")->selectedText(), QStringLiteral("0"));
    f.ui.pressEnter("ComplexZeroTxt");
    QCOMPARE(f.ui.label("ZerosLabel"), QStringLiteral("Zeros:  (0+0i) "));
    // Two poles are already listed, so ten clicks reach the limit.
    for (int k = 0; k < 10; ++k)
        f.ui.click("AddPoleBtn");
    f.ui.pressEnter("RealPoleTxt"); // off after twelve
    QCOMPARE(f.ui.label("PolesLabel").count(QLatin1Char('(')), 12);
    // With a valid frequency OK could succeed, so an Enter that wrongly reached it would hide the
    // form and raise the call count.
    f.ui.type("FreqTxt", "10");
    for (const char* box : {"FreqTxt", "GainTxt", "InputTxt", "OutputTxt"})
        f.ui.pressEnter(box);
    QVERIFY(f.form.isVisible());
    QCOMPARE(f.engine.count(SetPlant), 0);
    // Qt turns autoDefault on for push buttons in a QDialog, and Enter in a box could then press
    // one of them.
    for (auto* button : f.form.findChildren<QPushButton*>())
        QVERIFY2(!button->autoDefault() && !button->isDefault(), qPrintable(button->objectName()));
}

// The moc include comes after the class because it defines the meta-object code for the Q_OBJECT
// class declared in this source file.
QTEST_MAIN(TestZpkForm)
#include "test_zpk_form.moc"
