// What feeds the trend: the engine's history when it has one, else the
// monitor's snapshots, and the window says which.
#include "trend/trend_feed.h"
#include "trend/io_trend_form.h"
#include "tests/support/fake_engine.h"
#include "tests/support/fake_prompts.h"
#include "tests/trend/trend_rows.h"

#include <QLabel>
#include <QTest>

using namespace zelk;
using zelk::test::FakeEngine;
using zelk::test::FakePrompts;
using zelk::test::Routine;
using zelk::test::uyRow;

namespace {

struct FeedFixture {
    FakeEngine engine;
    FakePrompts prompts;
    IoTrendForm form{prompts};
    explicit FeedFixture(bool history) { engine.offersIOHistory = history; }
    bool saysCoarse() const { return form.findChild<QLabel*>(QStringLiteral("CoarseLbl"))->isVisibleTo(&form); }
    void queueRows(int count, int fromMs = 0)
    {
        for (int i = 0; i < count; ++i)
            engine.ioHistory.push_back(uyRow(fromMs + i, float(i), 0));
    }
};

} // namespace

class TestTrendFeed : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void withoutHistoryDrawsTheSnapshotsAndSaysCoarse()
    {
        FeedFixture f(false);
        TrendFeed feed(f.engine, f.form);
        QVERIFY(feed.isCoarse());
        QVERIFY(f.saysCoarse());
        feed.onSnapshot(uyRow(250, 1, 2));
        feed.onSnapshot(uyRow(500, 3, 4));
        feed.pollHistory();
        QCOMPARE(f.form.store().fine().size(), 2);
        QCOMPARE(f.form.store().fine().timeAt(1), 500);
        QCOMPARE(f.engine.count(Routine::CallFetchIOHistory), 0);
    }

    // Every row the engine kept, in its order; the snapshot is one of them.
    void withHistoryDrainsItInBatches()
    {
        FeedFixture f(true);
        TrendFeed feed(f.engine, f.form);
        QVERIFY(!feed.isCoarse());
        QVERIFY(!f.saysCoarse());
        f.queueRows(2 * TrendFeed::BatchRows + 76);
        feed.onSnapshot(uyRow(5000, 9, 9));
        feed.pollHistory();
        QCOMPARE(f.engine.count(Routine::CallFetchIOHistory), 3);
        QCOMPARE(f.engine.last(Routine::CallFetchIOHistory)->integers,
                 std::vector<std::int32_t>{TrendFeed::BatchRows});
        const TrendRing& rows = f.form.store().fine();
        QCOMPARE(rows.size(), 2 * TrendFeed::BatchRows + 76);
        for (int i = 0; i < rows.size(); ++i)
            QCOMPARE(rows.timeAt(i), i);
        f.engine.clearCalls();
        feed.pollHistory(); // nothing waiting: one call, nothing added
        QCOMPARE(f.engine.count(Routine::CallFetchIOHistory), 1);
        QCOMPARE(rows.size(), 2 * TrendFeed::BatchRows + 76);
    }

    // A flood is taken a bounded number of calls at a time.
    void aFloodNeverHoldsUpThePoll()
    {
        FeedFixture f(true);
        TrendFeed feed(f.engine, f.form);
        f.queueRows(TrendFeed::BatchRows * (TrendFeed::MaxBatchesPerPoll + 3));
        feed.pollHistory();
        QCOMPARE(f.engine.count(Routine::CallFetchIOHistory), TrendFeed::MaxBatchesPerPoll);
        feed.pollHistory();
        QCOMPARE(f.form.store().fine().size(), TrendFeed::BatchRows * (TrendFeed::MaxBatchesPerPoll + 3));
    }

    // The engine's history is asked for on the feed's own timer.
    void pollsOnItsOwnTimer()
    {
        FeedFixture f(true);
        TrendFeed feed(f.engine, f.form);
        f.queueRows(10);
        QTRY_COMPARE(f.form.store().fine().size(), 10);
    }
};

QTEST_MAIN(TestTrendFeed)
#include "test_trend_feed.moc"
