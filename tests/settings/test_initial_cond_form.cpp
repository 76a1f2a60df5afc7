/*
 * Drives the initial-conditions dialog through its own buttons and boxes and checks what the fake
 * engine receives. A test builds a Fixture, shows the form, picks a count, enters values one by
 * one and presses OK; the engine call recorded then is read back as an array of floats. The count
 * has to be set before the first value, because that press opens the entry and returns the prompt
 * to value 1. Tests that show the same form twice look at what survives: the array and the chosen
 * count do, the success flag and the list do not.
 */
#include "settings/initial_cond_form.h"

#include "tests/settings/form_fixture.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTest>

#include <array>

using namespace zelk;
using namespace zelk::test;

using Conditions = std::array<float, MaxInitialConditions>;

namespace {

struct Fixture : FormFixture<InitialCondForm> {
    QString text(const char* label) { return ui.label(QLatin1String(label)); }

    // The combo box is indexed from 0 while its entries count from 1, so a count of 3 selects
    // index 2. Selecting alone starts no entry; the button press does.
    void chooseCount(int count)
    {
        ui.select(QStringLiteral("NumInitCondComboBox"), count - 1);
        ui.click(QStringLiteral("SetNumBtn"));
    }
    void enter(const QString& value) { ui.enter(QStringLiteral("ValueTxt"), value, QStringLiteral("EnterValueBtn")); }
    // May be given fewer values than the count, which leaves the entry half done: a count of 3
    // with one value stops at the prompt for value 2.
    void enterAll(int count, const QStringList& values)
    {
        chooseCount(count);
        for (const QString& value : values)
            enter(value);
    }
    // Reads the latest call only, so after a second OK it shows the second array. It ends the run
    // with qFatal because QVERIFY returns without a value and cannot be used in a function that
    // returns one.
    Conditions sent()
    {
        const EngineCall* call = engine.last(Routine::CallSetInitialConditions);
        if (!call)
            qFatal("CallSetInitialConditions was not called");
        return recordFrom<Conditions>(call->record);
    }
};

// Both ends are included: 1 to 12 gives twelve texts, and a start above the end gives an empty
// list.
QStringList numbers(int from, int to)
{
    QStringList list;
    for (int i = from; i <= to; ++i)
        list << QString::number(i);
    return list;
}

} // namespace

class TestInitialCondForm : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs before the first form is built, so whatever uses the default locale takes "2.5" with a
    // decimal point, however the machine is set up.
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    // Each row needs as many prompts as typed values, since entry() reads prompts[i] for every
    // value it types.
    void entry_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QStringList>("typed");
        QTest::addColumn<QStringList>("prompts"); // after each press
        QTest::addColumn<QString>("listed");
        QTest::addColumn<QList<float>>("values");

        QTest::newRow("three values, separators between them only")
            << 3 << QStringList{"1", "2.5", "-3"}
            << QStringList{"Enter Value 2", "Enter Value 3", "Complete"}
            << QStringLiteral("Init Conditions:  1, 2.5, -3") << QList<float>{1.0f, 2.5f, -3.0f};
        QTest::newRow("one value completes at once")
            << 1 << QStringList{"7"} << QStringList{"Complete"}
            << QStringLiteral("Init Conditions:  7") << QList<float>{7.0f};
        // Widened to double, the float 0.1 is about 0.10000000149, so a list rebuilt from the
        // stored value could show more digits than were typed.
        QTest::newRow("0.1 stored as the nearest float, listed as typed")
            << 1 << QStringList{"0.1"} << QStringList{"Complete"}
            << QStringLiteral("Init Conditions:  0.1") << QList<float>{0.1f};
        QStringList twelvePrompts;
        // Press n asks for value n + 1, which gives eleven prompts, 2 to 12; the twelfth press has
        // no next value and reads "Complete".
        for (int next = 2; next <= 12; ++next)
            twelvePrompts << QStringLiteral("Enter Value %1").arg(next);
        twelvePrompts << QStringLiteral("Complete");
        QList<float> twelve;
        for (int i = 1; i <= 12; ++i)
            twelve << static_cast<float>(i);
        QTest::newRow("twelve values fill the whole array")
            << 12 << numbers(1, 12) << twelvePrompts
            << QStringLiteral("Init Conditions:  ") + numbers(1, 12).join(QStringLiteral(", ")) << twelve;
    }
    void entry()
    {
        QFETCH(int, count);
        QFETCH(QStringList, typed);
        QFETCH(QStringList, prompts);
        QFETCH(QString, listed);
        QFETCH(QList<float>, values);

        Fixture f;
        f.form.show();
        QCOMPARE(f.text("ValueLabel"), QStringLiteral("Enter Value 1"));
        f.chooseCount(count);
        QCOMPARE(f.text("ValueLabel"), QStringLiteral("Enter Value 1"));
        for (int i = 0; i < typed.size(); ++i) {
            // Checked ahead of every value, so OK may become enabled only with the last one.
            QVERIFY(!f.button("OkBtn")->isEnabled());
            f.enter(typed[i]);
            QCOMPARE(f.text("ValueLabel"), prompts[i]);
        }
        QCOMPARE(f.text("ConditionsLabel"), listed);
        QVERIFY(f.button("OkBtn")->isEnabled());
        QVERIFY(!f.button("EnterValueBtn")->isEnabled());
        QCOMPARE(f.get<QLineEdit>("ValueTxt")->text(), typed.last()); // the box keeps its text

        f.button("OkBtn")->click();
        // Comparing the whole list of routines also proves that OK made a single call and that
        // entering values made none.
        QCOMPARE(f.engine.routines(), RoutineList{Routine::CallSetInitialConditions});
        const Conditions sent = f.sent();
        // Goes through the full array, not just the typed part: with three values, index 3 onwards
        // must be 0.
        for (int i = 0; i < MaxInitialConditions; ++i)
            QCOMPARE(sent[static_cast<std::size_t>(i)], i < values.size() ? values[i] : 0.0f);
        QVERIFY(f.form.GetSuccess());
        QVERIFY(f.form.isHidden());
        QVERIFY(f.prompts.shown.empty());
    }

    // A shorter second entry overwrites only the first values: the array is
    // the dialog's own and is never cleared.
    void shorterSecondEntryKeepsLaterValues()
    {
        Fixture f;
        f.form.show();
        f.enterAll(3, {"1", "2", "3"});
        f.button("OkBtn")->click();
        // The address is copied out now because last() answers with the newer call after the
        // second OK. The final comparison then shows that both calls were given the same buffer.
        void* first = f.engine.last(Routine::CallSetInitialConditions)->address;

        f.form.show();
        QVERIFY(!f.form.GetSuccess());
        f.enterAll(2, {"7", "8"});
        QCOMPARE(f.text("ConditionsLabel"), QStringLiteral("Init Conditions:  7, 8"));
        f.button("OkBtn")->click();
        const Conditions sent = f.sent();
        // The first entry left 1, 2, 3 and the second wrote 7 and 8 over the first two, so the
        // engine gets 7, 8, 3, 0 although only two values are listed.
        QCOMPARE(sent[0], 7.0f);
        QCOMPARE(sent[1], 8.0f);
        QCOMPARE(sent[2], 3.0f);
        QCOMPARE(sent[3], 0.0f);
        QCOMPARE(f.engine.last(Routine::CallSetInitialConditions)->address, first);
    }

    // Setting the count again after a complete entry throws the list away and withdraws OK until
    // the new number of values, here two, has been entered.
    void setNumRestartsEntry()
    {
        Fixture f;
        f.form.show();
        f.enterAll(3, {"1", "2", "3"});
        QVERIFY(f.button("OkBtn")->isEnabled());
        f.chooseCount(2);
        QVERIFY(!f.button("OkBtn")->isEnabled());
        QVERIFY(f.button("EnterValueBtn")->isEnabled());
        QCOMPARE(f.text("ValueLabel"), QStringLiteral("Enter Value 1"));
        QCOMPARE(f.text("ConditionsLabel"), QStringLiteral("Init Conditions:  "));
        f.enter(QStringLiteral("9"));
        f.enter(QStringLiteral("10"));
        QVERIFY(f.button("OkBtn")->isEnabled());
    }

    // A refused step leaves the counter, prompt, list and array as they were.
    void notANumberIsRefused_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::newRow("letters") << QStringLiteral("abc");
        QTest::newRow("empty") << QString();
        QTest::newRow("number with trailing text") << QStringLiteral("2x");
        // 1e39 is a valid double but lies above the largest float, about 3.4e38, so parsing alone
        // would not refuse it.
        QTest::newRow("beyond the float range") << QStringLiteral("1e39");
    }
    void notANumberIsRefused()
    {
        QFETCH(QString, typed);
        Fixture f;
        f.form.show();
        f.enterAll(2, {"4"});
        f.enter(typed);
        QCOMPARE(f.prompts.errors(), QStringList{InvalidNumberEntry});
        QCOMPARE(f.text("ValueLabel"), QStringLiteral("Enter Value 2"));
        // The separator is added as soon as a value is accepted while more are due, hence the
        // trailing ", " here and none after a final value.
        QCOMPARE(f.text("ConditionsLabel"), QStringLiteral("Init Conditions:  4, "));
        QVERIFY(f.button("EnterValueBtn")->isEnabled());
        QVERIFY(!f.button("OkBtn")->isEnabled());

        f.enter(QStringLiteral("5"));
        f.button("OkBtn")->click();
        // The 5 landing at index 1 shows that the refused text did not use up a place.
        QCOMPARE(f.sent()[1], 5.0f);
        QVERIFY(f.form.isHidden());
    }

    void setNumWithoutCountIsRefused()
    {
        Fixture f;
        f.form.show();
        f.button("SetNumBtn")->click();
        QCOMPARE(f.prompts.errors(), QStringList{InvalidNumberEntry});
        QVERIFY(!f.button("EnterValueBtn")->isEnabled());
        QVERIFY(!f.button("OkBtn")->isEnabled());

        // Mid-entry it leaves the entry under way alone too.
        f.enterAll(3, {"1"});
        // Index -1 clears the selection, which puts the combo box back in the state of a dialog
        // where no count was chosen. The count of 3 stays in force, so two more values complete
        // the entry.
        f.get<QComboBox>("NumInitCondComboBox")->setCurrentIndex(-1);
        f.button("SetNumBtn")->click();
        QCOMPARE(f.text("ValueLabel"), QStringLiteral("Enter Value 2"));
        QCOMPARE(f.text("ConditionsLabel"), QStringLiteral("Init Conditions:  1, "));
        QVERIFY(f.button("EnterValueBtn")->isEnabled());
        f.enter(QStringLiteral("2"));
        f.enter(QStringLiteral("3"));
        QVERIFY(f.button("OkBtn")->isEnabled());
    }

    // A result of 0 means the engine refused. The dialog reports it and still hides, so the caller
    // can learn of the failure only from GetSuccess.
    void engineRefusal()
    {
        Fixture f;
        f.engine.setResult(Routine::CallSetInitialConditions, 0);
        f.form.show();
        f.enterAll(1, {"1"});
        f.button("OkBtn")->click();
        QCOMPARE(f.prompts.errors(), QStringList{"Failure setting initial conditions"});
        QCOMPARE(f.prompts.shown.front().title, QStringLiteral("ERROR"));
        QVERIFY(!f.form.GetSuccess());
        QVERIFY(f.form.isHidden());
    }

    void leavingWithoutOk_data()
    {
        // The numbers are read by the branches in leavingWithoutOk(), where anything but 0 and 1
        // means closing the form.
        QTest::addColumn<int>("how");
        QTest::newRow("Cancel button") << 0;
        QTest::newRow("Esc key") << 1;
        QTest::newRow("title-bar close box") << 2;
    }
    void leavingWithoutOk()
    {
        QFETCH(int, how);
        Fixture f;
        f.form.show();
        f.enterAll(1, {"1"});
        // An accepted OK first sets the success flag, so a true left over from it would be noticed
        // after leaving.
        f.button("OkBtn")->click();
        QVERIFY(f.form.GetSuccess());

        f.form.show();
        f.enterAll(3, {"6", "7"});
        if (how == 0)
            f.button("CancelBtn")->click();
        else if (how == 1)
            QTest::keyClick(&f.form, Qt::Key_Escape);
        else
            f.form.close();
        QVERIFY(f.form.isHidden());
        QVERIFY(!f.form.GetSuccess());
        QCOMPARE(f.engine.count(Routine::CallSetInitialConditions), 1);

        // The next showing starts afresh but keeps the count chosen before.
        f.form.show();
        QCOMPARE(f.text("ValueLabel"), QStringLiteral("Enter Value 1"));
        QCOMPARE(f.text("ConditionsLabel"), QStringLiteral("Init Conditions:  "));
        QVERIFY(!f.button("EnterValueBtn")->isEnabled());
        QVERIFY(!f.button("OkBtn")->isEnabled());
        QCOMPARE(f.get<QComboBox>("NumInitCondComboBox")->currentText(), QStringLiteral("3"));
        // The values entered before leaving stayed in the array.
        f.enterAll(1, {"5"});
        f.button("OkBtn")->click();
        // Leaving after 6 and 7 had already written both to the array. The new single value
        // replaces the 6, so 5 and 7 are sent, the 7 never having been confirmed with OK.
        QCOMPARE(f.sent()[0], 5.0f);
        QCOMPARE(f.sent()[1], 7.0f);
    }

    void enterPressesTheFocusedButton()
    {
        Fixture f;
        f.form.show();
        // The index is set directly because chooseCount() would press the button itself, and the
        // key press is what is being tested.
        f.get<QComboBox>("NumInitCondComboBox")->setCurrentIndex(0);
        f.button("SetNumBtn")->setFocus();
        QTest::keyClick(f.button("SetNumBtn"), Qt::Key_Return);
        QVERIFY(f.button("EnterValueBtn")->isEnabled());
        // In the value box Enter presses nothing: there is no default button.
        f.get<QLineEdit>("ValueTxt")->setFocus();
        QTest::keyClick(f.get<QLineEdit>("ValueTxt"), Qt::Key_Return);
        QCOMPARE(f.text("ValueLabel"), QStringLiteral("Enter Value 1"));
        QVERIFY(f.engine.calls.empty());
    }
};

// QTEST_MAIN creates the application object that widgets need before they are built. The moc
// output is included below because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestInitialCondForm)
#include "test_initial_cond_form.moc"
