// The run status line: what the panel asked and what came back, in labels
// of the status bar that a screen reader reads.
#include "main/run_status.h"
#include "main/zelk_main.h"

#include "tests/main/view_records.h"
#include "tests/main/window_fixture.h"

#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

#include <cstring>

using namespace zelk;
using namespace zelk::test;

namespace {

struct Fixture : WindowFixture {
    void click(const char* name) { window.findChild<QPushButton*>(QLatin1String(name))->click(); }
    QLabel* label(const char* name) { return window.findChild<QLabel*>(QLatin1String(name)); }
    QStringList line()
    {
        return {label("RunStateLbl")->text(), label("CriticalCountLbl")->text(), label("LogsAskedLbl")->text()};
    }
    void snapshotAt(std::int32_t timeMs)
    {
        IoSnapshot snapshot{};
        snapshot.TimeMs = timeMs;
        engine.queueResults(Routine::CallHasIOMsgs, {1});
        engine.queueFillRecord(Routine::CallFetchIOMsg, snapshot);
        window.onUpdateInfoTimer();
    }
    void criticalMessages(int n)
    {
        engine.queueResults(Routine::CallHasCriticalMsgs, {1});
        for (int i = 1; i <= n; ++i) {
            LogMessage m{};
            std::memcpy(m.MsgText, "fault", 5);
            engine.queueResults(Routine::CallFetchCriticalMsg, {static_cast<std::uint8_t>(i < n)});
            engine.queueFillRecord(Routine::CallFetchCriticalMsg, m);
        }
        window.onUpdateInfoTimer();
    }
};

} // namespace

class TestStatusLine : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    void labelsInTheStatusBar()
    {
        Fixture f;
        for (const char* name : {"RunStateLbl", "CriticalCountLbl", "LogsAskedLbl"}) {
            QLabel* label = f.label(name);
            QVERIFY2(label, name);
            QCOMPARE(label->parentWidget(), f.window.statusBar());
            QVERIFY(!label->accessibleDescription().isEmpty());
            QVERIFY(label->accessibleName().isEmpty()); // so the name is the text, and follows it
        }
        QCOMPARE(f.line(), QStringList({"Stopped", "Critical messages: 0", "Logs asked for: none"}));
        QVERIFY(f.engine.calls.empty()); // the line asks the engine nothing
    }

    // Start, snapshots, critical messages, stop, and a start once more.
    void runStateFollowsTheRun()
    {
        Fixture f;
        f.criticalMessages(2);
        QCOMPARE(f.line()[1], QStringLiteral("Critical messages: 2"));
        f.snapshotAt(400); // before any start: not running
        QCOMPARE(f.line()[0], QStringLiteral("Stopped"));

        f.click("StartBtn");
        QCOMPARE(f.line().mid(0, 2), QStringList({"Start requested", "Critical messages since start: 0"}));
        f.window.onUpdateInfoTimer(); // no snapshot yet
        QCOMPARE(f.line()[0], QStringLiteral("Start requested"));
        f.snapshotAt(12350);
        QCOMPARE(f.line()[0], QStringLiteral("Running — t = 12.35 s"));
        f.criticalMessages(3);
        f.criticalMessages(12); // all counted, not only the ten the list keeps
        QCOMPARE(f.line()[1], QStringLiteral("Critical messages since start: 15"));
        f.snapshotAt(12600);
        QCOMPARE(f.line()[0], QStringLiteral("Running — t = 12.60 s"));

        f.click("StopBtn");
        QCOMPARE(f.line()[0], QStringLiteral("Stopped"));
        f.snapshotAt(12850); // still queued at the stop
        QCOMPARE(f.line()[0], QStringLiteral("Stopped"));
        QCOMPARE(f.line()[1], QStringLiteral("Critical messages since start: 15"));

        f.click("StartBtn");
        QCOMPARE(f.line().mid(0, 2), QStringList({"Start requested", "Critical messages since start: 0"}));
        f.snapshotAt(0); // time went back: a new run
        QCOMPARE(f.line()[0], QStringLiteral("Running — t = 0.00 s"));
    }

    // The logs the user asked for, with their files in the tooltip.
    void logsAskedFor()
    {
        Fixture f;
        f.prompts.answers = {QStringLiteral("motor.csv")};
        f.click("LogIoBtn");
        QCOMPARE(f.line()[2], QStringLiteral("Logs asked for: IO"));
        f.click("LogInfoBtn"); // cancelled: nothing asked
        QCOMPARE(f.line()[2], QStringLiteral("Logs asked for: IO"));
        f.prompts.answers = {QStringLiteral("c.txt"), QStringLiteral("i.txt")};
        f.click("LogCriticalBtn");
        f.click("LogInfoBtn");
        QCOMPARE(f.line()[2], QStringLiteral("Logs asked for: Info, Critical, IO"));
        QCOMPARE(f.label("LogsAskedLbl")->toolTip(), QStringLiteral("Info: i.txt\nCritical: c.txt\nIO: motor.csv"));
        f.click("StopCriticalLogBtn");
        f.click("StopIoLogBtn");
        QCOMPARE(f.line()[2], QStringLiteral("Logs asked for: Info"));
        f.click("StopInfoLogBtn");
        f.click("StopInfoLogBtn"); // stopping twice is no fault
        QCOMPARE(f.line()[2], QStringLiteral("Logs asked for: none"));
        QCOMPARE(f.label("LogsAskedLbl")->toolTip(), QString());
    }

    // The record's time, whatever the engine wrote.
    void runTimeText_data()
    {
        QTest::addColumn<int>("timeMs");
        QTest::addColumn<QString>("text");
        QTest::newRow("hundredths cut, not rounded") << 1999 << "Running — t = 1.99 s";
        QTest::newRow("long run") << 86400000 << "Running — t = 86400.00 s";
        QTest::newRow("negative time") << -250 << "Running — t = -0.25 s";
    }
    void runTimeText()
    {
        QFETCH(int, timeMs);
        QFETCH(QString, text);
        RunStatus status;
        status.startRequested();
        status.snapshotArrived(timeMs);
        QCOMPARE(status.runText(), text);
    }
};

QTEST_MAIN(TestStatusLine)
#include "test_status_line.moc"
