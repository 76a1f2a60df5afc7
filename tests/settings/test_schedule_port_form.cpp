/*
 * Drives the dialog that schedules a physical port's update period, with an engine that answers
 * from preset records and logs the routines called. The dialog asks for the ports when it is
 * shown, so a test sets the engine's record before form.show(); Fixture does this in its
 * constructor. A test then goes through schedule(), which selects, types and clicks, and judges
 * the outcome by the engine's log, the recorded prompts, and the form's visibility and
 * GetSuccess(). The slots ending in _data supply rows to the slot of the same name without that
 * ending.
 */
#include "settings/schedule_port_form.h"

#include "engine/fixed_name.h"
#include "tests/settings/form_fixture.h"

#include <QComboBox>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <cstring>

using namespace zelk;
using namespace zelk::test;

// Lets a whole record travel as a test-data column. The macro must stand outside the namespaces
// and ahead of the first addColumn or QFETCH of the type.
Q_DECLARE_METATYPE(zelk::PhysicalPortInfo)

namespace {

// Fills the name as the engine's fixed-width field holds it: a short name such as "A1" is followed
// by zeros, while one of full width leaves no room for a terminator. The length is capped at
// NameWidth, so a longer name is cut instead of running into the next field.
void setName(FixedName& field, const char* bytes)
{
    std::memset(field.Bytes, 0, NameWidth);
    std::memcpy(field.Bytes, bytes, qMin<std::size_t>(std::strlen(bytes), NameWidth));
}

// Digital ports first in the record, as the engine lays them out.
PhysicalPortInfo device(std::initializer_list<const char*> analog, std::initializer_list<const char*> digital)
{
    // The zero fill matters: the counts must start at 0 because the loops below use them as the
    // next free index.
    PhysicalPortInfo info{};
    setName(info.DeviceName, "DAQ1");
    // The count is used as the index and then raised, so it ends at the number of names given. A
    // list may hold at most MaxPorts names.
    for (const char* name : analog)
        setName(info.AnalogPorts[info.AnalogPortCount++].Name, name);
    for (const char* name : digital)
        setName(info.DigitalPorts[info.DigitalPortCount++].Name, name);
    return info;
}

struct Fixture : FormFixture<SchedulePortForm> {
    explicit Fixture(const PhysicalPortInfo& info = device({"A1", "A2"}, {"D1"}))
    {
        engine.setFillRecord(Routine::CallGetPhysicalPortInfo, info);
    }
    QComboBox* ports() { return get<QComboBox>(QStringLiteral("PhyPortComboBox")); }
    QLineEdit* period() { return get<QLineEdit>(QStringLiteral("PeriodTxt")); }
    QStringList items()
    {
        QStringList list;
        for (int i = 0; i < ports()->count(); ++i)
            list << ports()->itemText(i);
        return list;
    }
    // Plays the user's three steps in order. An index of -1 leaves no port selected; otherwise it
    // counts through the analog ports first, then the digital ones, so with the default device 2
    // means D1.
    void schedule(int portIndex, const QString& typed)
    {
        ports()->setCurrentIndex(portIndex);
        typeInto(period(), typed);
        button("OkBtn")->click();
    }
    // Null while no schedule has reached the engine, which is how the tests tell a refusal by the
    // dialog from one by the engine.
    const EngineCall* sent() { return engine.last(Routine::CallSchedulePortActivity); }
};

} // namespace

class TestSchedulePortForm : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Typed text such as "25.5" must be read with a decimal point whatever the regional settings
    // of the machine.
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    void portNames_data()
    {
        QTest::addColumn<PhysicalPortInfo>("info");
        QTest::addColumn<QStringList>("names");

        QTest::newRow("device without ports") << device({}, {}) << QStringList{};
        QTest::newRow("analog first, then digital, each in index order")
            << device({"A1", "A2"}, {"D1"}) << QStringList{"A1", "A2", "D1"};
        QTest::newRow("nine characters, no NUL, read whole")
            << device({"ABCDEFGHI"}, {}) << QStringList{"ABCDEFGHI"};
        QTest::newRow("trailing spaces kept") << device({}, {"P1       "}) << QStringList{"P1       "};

        // The second slot is filled by hand while the count stays at 1, so GHOST would show up if
        // the count were ignored.
        PhysicalPortInfo past = device({"A1"}, {});
        setName(past.AnalogPorts[1].Name, "GHOST");
        QTest::newRow("entries past the count are not read") << past << QStringList{"A1"};

        // The names stay in place, so an empty list can come only from the counts. The smallest
        // 32-bit value is included because negating it overflows.
        PhysicalPortInfo negative = device({"A1"}, {"D1"});
        negative.AnalogPortCount = -1;
        negative.DigitalPortCount = std::numeric_limits<std::int32_t>::min();
        QTest::newRow("negative counts mean no ports") << negative << QStringList{};

        PhysicalPortInfo full{};
        QStringList all;
        for (int i = 0; i < MaxPorts; ++i)
            setName(full.AnalogPorts[i].Name, qPrintable(QStringLiteral("A%1").arg(i)));
        for (int i = 0; i < MaxPorts; ++i)
            setName(full.DigitalPorts[i].Name, qPrintable(QStringLiteral("D%1").arg(i)));
        for (int i = 0; i < MaxPorts; ++i)
            all << QStringLiteral("A%1").arg(i);
        for (int i = 0; i < MaxPorts; ++i)
            all << QStringLiteral("D%1").arg(i);
        full.AnalogPortCount = MaxPorts;
        full.DigitalPortCount = MaxPorts;
        QTest::newRow("32 of each kind") << full << all;
        // The arrays are full, so clamping has to give the same 64 names as the row before. 33 is
        // the first count beyond the arrays, 1000 one far beyond.
        full.AnalogPortCount = 1000;
        full.DigitalPortCount = 33;
        QTest::newRow("counts above 32 read as 32") << full << all;
    }
    void portNames()
    {
        QFETCH(PhysicalPortInfo, info);
        QFETCH(QStringList, names);
        // The list is checked twice, first from the function alone and then, below, as the dialog
        // shows it.
        QCOMPARE(schedulablePortNames(info), names);

        Fixture f(info);
        f.form.show();
        QCOMPARE(f.engine.routines(), RoutineList{Routine::CallGetPhysicalPortInfo});
        QCOMPARE(f.engine.last(Routine::CallGetPhysicalPortInfo)->record,
                 QByteArray(sizeof(PhysicalPortInfo), '\0')); // a zero-filled record
        QCOMPARE(f.items(), names);
        // No port is preselected, even when there are some; the user has to choose.
        QCOMPARE(f.ports()->currentIndex(), -1);
    }

    void period_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<int>("periodMs");
        QTest::newRow("25 is sent") << QStringLiteral("25") << true << 25;
        QTest::newRow("24 is refused") << QStringLiteral("24") << false << 0;
        // Halves go to the even neighbour: 24.5 becomes 24 and 25.5 becomes 26. Rounding halves up
        // would turn 24.5 into 25 and let it through, so the limit is checked after rounding.
        QTest::newRow("24.5 rounds to 24, refused") << QStringLiteral("24.5") << false << 0;
        QTest::newRow("25.5 rounds to 26, sent") << QStringLiteral("25.5") << true << 26;
        QTest::newRow("zero is refused") << QStringLiteral("0") << false << 0;
        QTest::newRow("negative is refused") << QStringLiteral("-100") << false << 0;
        QTest::newRow("large period is sent") << QStringLiteral("60000") << true << 60000;
    }
    void period()
    {
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        QFETCH(int, periodMs);
        Fixture f;
        f.form.show();
        // Index 1 is A2 in the default device; a mix-up with the first port would show in the text
        // sent.
        f.schedule(1, typed);
        if (accepted) {
            QVERIFY(f.sent());
            QCOMPARE(f.sent()->text, QByteArray("A2"));
            QCOMPARE(f.sent()->integers, std::vector<std::int32_t>{periodMs});
            QVERIFY(f.prompts.shown.empty());
            QVERIFY(f.form.GetSuccess());
            QVERIFY(f.form.isHidden());
        } else {
            QCOMPARE(f.prompts.notices(), QStringList{"Min Period = 25"});
            QCOMPARE(f.prompts.shown.front().title, AppTitle);
            QVERIFY(f.prompts.errors().isEmpty());
            // A period that is too short costs the user nothing: the engine is not called and the
            // dialog stays open for another try.
            QVERIFY(!f.sent());
            QVERIFY(f.form.isVisible());
            QVERIFY(!f.form.GetSuccess());
        }
    }

    void periodNotANumberKeepsDialogOpen_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::newRow("empty, as first shown") << QString();
        QTest::newRow("letters") << QStringLiteral("often");
        // This one does parse as a number, but it exceeds the largest 32-bit integer, 2147483647,
        // and gets the same prompt as letters do.
        QTest::newRow("beyond 32 bits") << QStringLiteral("1e12");
    }
    void periodNotANumberKeepsDialogOpen()
    {
        QFETCH(QString, typed);
        Fixture f;
        f.form.show();
        f.schedule(0, typed);
        QCOMPARE(f.prompts.errors(), QStringList{InvalidNumberEntry});
        QVERIFY(!f.sent());
        QVERIFY(f.form.isVisible());

        // The same showing must still accept a good entry after the bad one.
        f.schedule(0, QStringLiteral("30"));
        QCOMPARE(f.sent()->integers, std::vector<std::int32_t>{30});
        QVERIFY(f.form.GetSuccess());
    }

    // The engine is given back the name exactly as it reported it.
    void paddedNameSentUnchanged()
    {
        PhysicalPortInfo info = device({"A1"}, {});
        // Exactly NameWidth bytes are copied, so the spaces fill the field and no NUL ends it.
        // With one analog port ahead of it, this port is entry 1 in the list.
        std::memcpy(info.DigitalPorts[0].Name.Bytes, "P1       ", NameWidth);
        info.DigitalPortCount = 1;
        Fixture f(info);
        f.form.show();
        f.schedule(1, QStringLiteral("50"));
        QCOMPARE(f.sent()->text, QByteArray("P1       "));
    }

    void noSelectionSendsEmptyName()
    {
        Fixture f(device({}, {}));
        f.form.show();
        QCOMPARE(f.ports()->count(), 0);
        // An empty list does not stop OK: the schedule goes out with an empty name, and judging it
        // is left to the engine.
        f.schedule(-1, QStringLiteral("100"));
        QVERIFY(f.sent());
        QCOMPARE(f.sent()->text, QByteArray());
        QCOMPARE(f.sent()->integers, std::vector<std::int32_t>{100});
    }

    void engineRefusal()
    {
        Fixture f;
        // A result of 0 is the engine's refusal. Unlike a period below the minimum, it closes the
        // dialog, and GetSuccess() alone tells the caller that nothing was scheduled.
        f.engine.setResult(Routine::CallSchedulePortActivity, 0);
        f.form.show();
        f.schedule(0, QStringLiteral("100"));
        QCOMPARE(f.prompts.errors(), QStringList{"Error setting prot activity"});
        QCOMPARE(f.prompts.shown.front().title, QStringLiteral("ERROR"));
        QVERIFY(!f.form.GetSuccess());
        QVERIFY(f.form.isHidden());
    }

    // The refusal ends the showing without touching the list, also when the
    // dialog runs modally: exec() must return.
    void fetchRefusalEndsTheShowing()
    {
        Fixture f;
        f.form.show();
        QCOMPARE(f.items(), (QStringList{"A1", "A2", "D1"}));
        f.schedule(0, QStringLiteral("100"));
        // The first showing has to succeed, so that both a filled list and a true GetSuccess() are
        // there for the second one to keep or reset.
        QVERIFY(f.form.GetSuccess());

        f.engine.setResult(Routine::CallGetPhysicalPortInfo, 0);
        // The refused call still carries a record naming X. If the dialog read it despite the
        // refusal, the list would change.
        f.engine.setFillRecord(Routine::CallGetPhysicalPortInfo, device({"X"}, {}));
        bool hung = false;
        // exec() runs its own event loop, so this timer can fire inside it and end a dialog that
        // would otherwise block the test run for good. Having the form as context drops the timer
        // together with it.
        QTimer::singleShot(5000, &f.form, [&] {
            hung = true;
            f.form.done(QDialog::Rejected);
        });
        f.form.exec();
        QVERIFY(!hung);
        QCOMPARE(f.prompts.errors(), QStringList{"Error retrieving Physical Ports"});
        QVERIFY(!f.form.GetSuccess());
        QVERIFY(f.form.isHidden());
        QCOMPARE(f.items(), (QStringList{"A1", "A2", "D1"}));
        QCOMPARE(f.engine.count(Routine::CallSchedulePortActivity), 1);
    }

    void everyShowingStartsAfresh_data()
    {
        QTest::addColumn<int>("how");
        QTest::newRow("Cancel button") << 0;
        QTest::newRow("title-bar close box") << 1;
    }
    void everyShowingStartsAfresh()
    {
        QFETCH(int, how);
        Fixture f;
        f.form.show();
        f.schedule(2, QStringLiteral("80"));
        QVERIFY(f.form.GetSuccess());

        f.engine.setFillRecord(Routine::CallGetPhysicalPortInfo, device({"B1"}, {}));
        f.form.show();
        // Success from the last showing must not survive into this one, or a cancelled dialog
        // would look like an accepted one.
        QVERIFY(!f.form.GetSuccess());
        QCOMPARE(f.items(), QStringList{"B1"}); // fetched again, not appended
        QCOMPARE(f.ports()->currentIndex(), -1);
        // The period is the one entry carried over from the showing before.
        QCOMPARE(f.period()->text(), QStringLiteral("80"));
        if (how == 0)
            f.button("CancelBtn")->click();
        else
            f.form.close();
        QVERIFY(f.form.isHidden());
        QVERIFY(!f.form.GetSuccess());
        QCOMPARE(f.engine.count(Routine::CallSchedulePortActivity), 1);
    }

    void keysActOnTheFocusedControlOnly()
    {
        Fixture f;
        f.form.show();
        // A plain QDialog closes on Escape and presses its default button on Return in a line
        // edit. Here neither may happen, so the dialog is still open and nothing is sent after
        // both keys.
        QTest::keyClick(&f.form, Qt::Key_Escape);
        typeInto(f.period(), QStringLiteral("40"));
        f.period()->setFocus();
        QTest::keyClick(f.period(), Qt::Key_Return);
        QVERIFY(f.form.isVisible());
        QVERIFY(!f.sent());

        f.button("OkBtn")->setFocus();
        QTest::keyClick(f.button("OkBtn"), Qt::Key_Enter, Qt::KeypadModifier);
        QVERIFY(f.sent());
        QVERIFY(f.form.isHidden());
    }
};

QTEST_MAIN(TestSchedulePortForm)
#include "test_schedule_port_form.moc"
