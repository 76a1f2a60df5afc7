// The pseudo-port dialog: what OK stores, what Cancel, Esc and the close
// box leave, and what a new showing resets.
#include "settings/pseudo_port_form.h"

#include "tests/settings/form_fixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace zelk;
using namespace zelk::test;

namespace {

// Tests fill this with brace lists, so the order of the fields matters: the maximum comes before
// the minimum, and swapping the two would compile without complaint.
struct Entry {
    QString name;
    QString phyPort;
    bool digital = true;
    bool input = false;
    QString max;
    QString min;
};

struct Fixture : FormFixture<PseudoPortForm> {
    template <typename T>
    T* control(const char* name)
    {
        return get<T>(QLatin1String(name));
    }
    QLineEdit* box(const char* name) { return control<QLineEdit>(name); }
    QString caption(const char* name) { return ui.label(QLatin1String(name)); }

    // The box is cleared first because texts stay from one showing to the next and keyClicks adds
    // to what is there.
    void type(const char* boxName, const QString& text)
    {
        QLineEdit* edit = box(boxName);
        edit->clear();
        QTest::keyClicks(edit, text);
    }

    // Types an entry into a shown form, as a user would.
    void enter(const Entry& entry)
    {
        type("PortNameTxt", entry.name);
        type("PhyPortTxt", entry.phyPort);
        auto* digital = control<QCheckBox>("IsDigitalChk");
        // A click toggles, so it is sent only when the state has to change. It is aimed 4 pixels
        // from the left edge, at the indicator: the default target is the middle of the widget,
        // which in a wide check box can lie beyond the caption, where a click does not count.
        if (digital->isChecked() != entry.digital)
            QTest::mouseClick(digital, Qt::LeftButton, {}, QPoint(4, digital->height() / 2));
        control<QCheckBox>("IsInputChk")->setChecked(entry.input);
        type("MaxTxt", entry.max);
        type("MinTxt", entry.min);
    }
    void ok() { control<QPushButton>("Ok_btn")->click(); }
    void cancel() { control<QPushButton>("CancelBtn")->click(); }
};

// The length is given because a name of nine characters has no NUL to stop at, and a shorter one
// has bytes after its NUL that the tests compare too.
QByteArray bytes(const FixedName& name) { return QByteArray(name.Bytes, NameWidth); }

} // namespace

class TestPseudoPortForm : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    // The form is not shown here, because the first showing already changes some captions:
    // "LowBit" becomes "Low Bit".
    void designCaptions()
    {
        Fixture f;
        QCOMPARE(f.form.windowTitle(), QStringLiteral("PseudoPort"));
        QCOMPARE(f.form.objectName(), QStringLiteral("PseudoPortForm"));
        QCOMPARE(f.caption("PortName"), QStringLiteral("Port Name"));
        QCOMPARE(f.caption("Label1"), QStringLiteral("Connected Physical Port"));
        QCOMPARE(f.caption("LowCap"), QStringLiteral("LowBit")); // replaced on the first showing
        QCOMPARE(f.control<QCheckBox>("IsDigitalChk")->text(), QStringLiteral("Is Digital"));
        QCOMPARE(f.control<QCheckBox>("IsInputChk")->text(), QStringLiteral("Is Input"));
        QCOMPARE(f.control<QPushButton>("Ok_btn")->text(), QStringLiteral("OK"));
        QCOMPARE(f.control<QPushButton>("CancelBtn")->text(), QStringLiteral("Cancel"));
        // Label and box pairs; the buddy is the box that takes the focus when the label's shortcut
        // is used.
        const char* buddies[][2] = {{"PortName", "PortNameTxt"}, {"Label1", "PhyPortTxt"},
                                    {"HighCap", "MaxTxt"}, {"LowCap", "MinTxt"}};
        for (const auto& pair : buddies)
            QCOMPARE(f.control<QLabel>(pair[0])->buddy(), f.box(pair[1]));
        QVERIFY(!f.form.GetSuccess());
    }

    void names_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QByteArray>("stored");
        QTest::newRow("twelve characters cut to nine") << "abcdefghijkl" << QByteArray("abcdefghi");
        QTest::newRow("nine characters, no NUL") << "abcdefghi" << QByteArray("abcdefghi");
        // The explicit 9 keeps the NUL and what follows it, since QByteArray would otherwise end
        // at the first NUL. In the next row three characters, the NUL and five spaces make up the
        // nine.
        QTest::newRow("eight characters then a NUL") << "abcdefgh" << QByteArray("abcdefgh\0", 9);
        QTest::newRow("three characters, NUL, five spaces") << "p_1" << QByteArray("p_1\0     ", 9);
        QTest::newRow("empty: NUL and eight spaces") << "" << QByteArray("\0        ", 9);
    }
    void names()
    {
        QFETCH(QString, typed);
        QFETCH(QByteArray, stored);
        Fixture f;
        f.form.show();
        // The same text goes into both name boxes, so one row checks both stored names against the
        // same rule.
        f.enter({typed, typed, true, true, "1", "0"});
        f.ok();
        QVERIFY(f.form.GetSuccess());
        QVERIFY(f.form.isHidden());
        QCOMPARE(bytes(f.form.GetName()), stored);
        QCOMPARE(bytes(f.form.GetPhyPortName()), stored);
        QVERIFY(f.engine.calls.empty()); // the dialog never calls the engine
    }

    void digitalOk()
    {
        Fixture f;
        f.form.show();
        // 7.5 becomes 8 and 0.5 becomes 0; rounding halves upwards would make the minimum 1. The
        // voltages stay 0 because a digital OK stores only the bit pair.
        f.enter({"p1", "DIO0", true, true, "7.5", "0.5"});
        f.ok();
        QCOMPARE(f.form.GetIsBinary(), std::uint8_t{1});
        QCOMPARE(f.form.GetIsInput(), std::uint8_t{1});
        QCOMPARE(f.form.GetBinaryMax(), 8); // halves to the even neighbour
        QCOMPARE(f.form.GetBinaryMin(), 0);
        QCOMPARE(f.form.GetAnalogMax(), 0.0f);
        QCOMPARE(f.form.GetAnalogMin(), 0.0f);
    }

    // An analog OK stores the voltages and leaves the earlier bit pair.
    void analogOkKeepsBitPair()
    {
        Fixture f;
        f.form.show();
        // Gives the bit pair values other than 0, so the last two checks can tell a kept pair from
        // one that was reset.
        f.enter({"p1", "DIO0", true, false, "7", "-3"});
        f.ok();
        f.form.show();
        f.enter({"a1", "AO0", false, false, "2.5", "7"}); // min above max is accepted
        QCOMPARE(f.caption("HighCap"), QStringLiteral("Max Voltage"));
        QCOMPARE(f.caption("LowCap"), QStringLiteral("Min Voltage"));
        f.ok();
        QVERIFY(f.form.GetSuccess());
        QCOMPARE(f.form.GetIsBinary(), std::uint8_t{0});
        QCOMPARE(f.form.GetIsInput(), std::uint8_t{0});
        QCOMPARE(f.form.GetAnalogMax(), 2.5f);
        QCOMPARE(f.form.GetAnalogMin(), 7.0f);
        QCOMPARE(f.form.GetBinaryMax(), 7);
        QCOMPARE(f.form.GetBinaryMin(), -3);
    }

    // Every showing starts digital; texts and "Is Input" stay as left.
    void reopenKeepsTexts()
    {
        Fixture f;
        f.form.show();
        // Entered as analog and then cancelled, so the checks after the next showing can tell the
        // reset check box and captions from the texts that stay.
        f.enter({"p1", "AI3", false, true, "10", "-10"});
        f.cancel();
        f.form.show();
        QVERIFY(f.control<QCheckBox>("IsDigitalChk")->isChecked());
        QCOMPARE(f.caption("HighCap"), QStringLiteral("High Bit"));
        QCOMPARE(f.caption("LowCap"), QStringLiteral("Low Bit"));
        QVERIFY(f.control<QCheckBox>("IsInputChk")->isChecked());
        QCOMPARE(f.box("PortNameTxt")->text(), QStringLiteral("p1"));
        QCOMPARE(f.box("PhyPortTxt")->text(), QStringLiteral("AI3"));
        QCOMPARE(f.box("MaxTxt")->text(), QStringLiteral("10"));
        QCOMPARE(f.box("MinTxt")->text(), QStringLiteral("-10"));
    }

    void notANumber_data()
    {
        QTest::addColumn<bool>("digital");
        QTest::addColumn<QString>("max");
        QTest::addColumn<QString>("min");
        QTest::newRow("digital, max is text") << true << "seven" << "0";
        QTest::newRow("digital, min empty") << true << "7" << "";
        // 3e10 does read as a number, but it is above 2147483647 and so has no place in a 32-bit
        // bit value.
        QTest::newRow("digital, beyond 32 bits") << true << "3e10" << "0";
        QTest::newRow("analog, max is text") << false << "10V" << "0";
        QTest::newRow("analog, min is text") << false << "10" << "low";
    }
    // Text that is not a number: the error box, the dialog stays open and
    // nothing is stored.
    void notANumber()
    {
        QFETCH(bool, digital);
        QFETCH(QString, max);
        QFETCH(QString, min);
        Fixture f;
        f.form.show();
        // A first accepted entry gives every later check a known value to fall back on, different
        // from what the second entry types.
        f.enter({"first", "DIO0", true, false, "3", "1"});
        f.ok();
        f.form.show();
        f.enter({"second", "AO1", digital, true, max, min});
        f.ok();
        QCOMPARE(f.prompts.errors(), QStringList{InvalidNumberEntry});
        QVERIFY(f.form.isVisible());
        QCOMPARE(bytes(f.form.GetName()), QByteArray("first\0   ", 9));
        QCOMPARE(f.form.GetIsBinary(), std::uint8_t{1});
        QCOMPARE(f.form.GetIsInput(), std::uint8_t{0});
        // In the row with the empty minimum, the maximum 7 reads well and still does not replace
        // the 3: both boxes must be read before anything is stored.
        QCOMPARE(f.form.GetBinaryMax(), 3);
        QCOMPARE(f.form.GetAnalogMax(), 0.0f);
    }

    void endsAsCancel_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Cancel button") << "cancel";
        QTest::newRow("Esc") << "esc";
        QTest::newRow("title-bar close box") << "close";
    }
    // Each way out but OK makes GetSuccess false and keeps the values;
    // a kept true after the close box would make the window add the port
    // a second time.
    void endsAsCancel()
    {
        QFETCH(QString, how);
        Fixture f;
        f.form.show();
        f.enter({"p1", "DIO0", true, true, "7", "0"});
        f.ok();
        QVERIFY(f.form.GetSuccess());
        f.form.show();
        QVERIFY(f.form.isVisible());
        // Differs from the stored entry in name, direction and maximum, so anything stored on the
        // way out would show up below.
        f.enter({"other", "AO0", true, false, "1", "1"});
        if (how == QLatin1String("cancel"))
            f.cancel();
        else if (how == QLatin1String("esc"))
            QTest::keyClick(f.box("MaxTxt"), Qt::Key_Escape);
        else
            QVERIFY(f.form.close());
        QVERIFY(f.form.isHidden());
        QVERIFY(!f.form.GetSuccess());
        QCOMPARE(bytes(f.form.GetName()), QByteArray("p1\0      ", 9));
        QCOMPARE(f.form.GetBinaryMax(), 7);
        QCOMPARE(f.form.GetIsInput(), std::uint8_t{1});
    }

    // exec() returns when the dialog hides itself, also through Esc.
    void modalShowingReturns()
    {
        Fixture f;
        // exec() blocks until the dialog hides, so the input is queued beforehand and runs once
        // its event loop has started. If hiding did not end that loop, the test would hang here.
        QTimer::singleShot(0, &f.form, [&f] {
            f.enter({"p1", "DIO0", true, false, "1", "0"});
            QTest::keyClick(f.box("PortNameTxt"), Qt::Key_Escape);
        });
        f.form.exec();
        QVERIFY(!f.form.GetSuccess());
        // Nothing is typed this time: the name and the limits 1 and 0 are still in the boxes after
        // Esc, and they are enough for OK.
        QTimer::singleShot(0, &f.form, [&f] { f.ok(); });
        f.form.exec();
        QVERIFY(f.form.GetSuccess());
    }

    // Enter in a box is no OK: the dialog has no default button.
    void enterStoresNothing()
    {
        // The entry is complete and valid, so an OK set off by Enter would succeed and hide the
        // dialog; staying visible shows that none happened.
        Fixture f;
        f.form.show();
        f.enter({"p1", "DIO0", true, false, "1", "0"});
        QTest::keyClick(f.box("MinTxt"), Qt::Key_Return);
        QVERIFY(f.form.isVisible());
        QVERIFY(!f.form.GetSuccess());
    }
};

QTEST_MAIN(TestPseudoPortForm)
#include "test_pseudo_port_form.moc"
