// The steps between snapshots: the ring the run thread fills, thinned to
// the most rows a second, and what the Runner hands over.
#include "simengine/run/io_history.h"
#include "simengine/run/runner.h"
#include "tests/simengine/run_fixtures.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace plexa;
using namespace std::chrono_literals;
using runtest::oneVolt;

// Discards what is posted, so a refused start shows only as false from runtest::start and its
// reason is lost.
class QuietSink : public MessageSink {
public:
    void info(std::string_view) override {}
    void critical(std::string_view) override {}
};

// Both requests to the system are turned off. The tests measure row counts against the run's own
// step count, not against elapsed time, so a late step does not fail them.
RunTuning quietTuning()
{
    RunTuning t;
    t.AskRealTime = false;
    t.LockMemory = false;
    return t;
}

// y = x, x' = u - x, u = 1 V on AI0.
RunConfig lag(int hz)
{
    // The state starts at 0 with tau at 1 s, so y is still climbing towards 1 throughout these
    // short runs.
    return runtest::firstOrderLag(hz, 1.0, 0.0, zelk::Forward);
}

// The time alone identifies a row; the other fields stay zeroed.
zelk::IoSnapshot rowAt(std::int32_t timeMs)
{
    zelk::IoSnapshot row{};
    row.TimeMs = timeMs;
    return row;
}

// Fetches in batches of up to 100 until a fetch returns nothing, so it also empties a ring holding
// more than one batch.
std::vector<zelk::IoSnapshot> drain(Runner& runner)
{
    std::vector<zelk::IoSnapshot> rows;
    zelk::IoSnapshot batch[100];
    for (std::int32_t n; (n = runner.fetchHistory(batch, 100)) > 0;)
        rows.insert(rows.end(), batch, batch + n);
    return rows;
}

TEST(IoHistory, KeepsOneStepInStrideForTheMostRowsASecond)
{
    struct Case {
        int hz;
        int stride;
    };
    // The stride rounds up to stay within 2000 rows a second: 3000 Hz needs 2, giving 1500 rows,
    // as 1 would give 3000.
    for (const Case c : {Case{100, 1}, Case{2000, 1}, Case{3000, 2}, Case{20000, 10}, Case{50000, 25}}) {
        IoHistory history;
        history.beginRun(c.hz);
        std::vector<int> kept;
        // due() takes no step number and counts for itself, so it must be asked exactly once per
        // step, kept or not.
        for (int k = 0; k < 100; ++k)
            if (history.due())
                kept.push_back(k);
        ASSERT_FALSE(kept.empty());
        EXPECT_EQ(kept.front(), 0) << c.hz << " Hz";
        for (std::size_t i = 1; i < kept.size(); ++i)
            EXPECT_EQ(kept[i] - kept[i - 1], c.stride) << c.hz << " Hz";
    }
}

// A full ring drops the newest rows, never blocks, and the gap shows in
// the time of the next row kept.
TEST(IoHistory, FullRingDropsAndTheGapShowsInTime)
{
    IoHistory history;
    history.beginRun(1000);
    const std::int32_t capacity = static_cast<std::int32_t>(IoHistory::Capacity);
    // All Capacity slots must be usable; the first refusal comes only with the row after them.
    for (std::int32_t t = 0; t < capacity; ++t)
        ASSERT_TRUE(history.push(rowAt(t)));
    EXPECT_FALSE(history.push(rowAt(capacity)));
    EXPECT_FALSE(history.push(rowAt(capacity + 1)));
    std::vector<zelk::IoSnapshot> rows(static_cast<std::size_t>(capacity) + 10);
    EXPECT_EQ(history.fetch(rows.data(), 3), 3);
    EXPECT_EQ(rows[2].TimeMs, 2);
    EXPECT_TRUE(history.push(rowAt(capacity + 2)));
    // Three rows left and one came in, so capacity - 3 + 1 remain. They start at time 3, which
    // puts time capacity - 1 at index capacity - 4.
    EXPECT_EQ(history.fetch(rows.data(), capacity + 10), capacity - 2);
    EXPECT_EQ(rows[static_cast<std::size_t>(capacity - 4)].TimeMs, capacity - 1);
    EXPECT_EQ(rows[static_cast<std::size_t>(capacity - 3)].TimeMs, capacity + 2) << "two rows dropped: a 3 ms step";
    EXPECT_EQ(history.fetch(rows.data(), 10), 0);
}

// Polled as the panel polls it, every row the thinning keeps arrives once,
// in order, with its step's time and values.
TEST(Runner, HistoryHandsEveryKeptStepOnce)
{
    for (const int hz : {1000, 20000}) {
        // The division rounds down, so this matches the history's stride only for rates up to 2000
        // Hz or multiples of it.
        const int stride = hz / 2000 > 1 ? hz / 2000 : 1;
        QuietSink sink;
        Runner runner(sink, quietTuning());
        ASSERT_TRUE(runtest::start(runner, lag(hz), sink));
        std::vector<zelk::IoSnapshot> rows;
        for (int poll = 0; poll < 6; ++poll) {
            std::this_thread::sleep_for(50ms);
            const auto batch = drain(runner);
            rows.insert(rows.end(), batch.begin(), batch.end());
        }
        runtest::post(sink, runner.stop());
        // Drained after the stop, when the run adds no more rows, so the total can be held against
        // the final step count.
        const auto rest = drain(runner);
        rows.insert(rows.end(), rest.begin(), rest.end());
        const std::int64_t steps = runner.lastRunStats().Steps;
        // Step 0 is kept, so the count rounds up: 25 steps at stride 10 keep 0, 10 and 20, three
        // rows.
        ASSERT_EQ(static_cast<std::int64_t>(rows.size()), (steps + stride - 1) / stride) << hz << " Hz";
        for (std::size_t r = 0; r < rows.size(); ++r) {
            const std::int64_t k = static_cast<std::int64_t>(r) * stride;
            // Whole milliseconds, rounded down: at 20000 Hz rows 0 and 1 are steps 0 and 10, both
            // at 0 ms.
            ASSERT_EQ(rows[r].TimeMs, static_cast<std::int32_t>(k * 1000 / hz)) << hz << " Hz, row " << r;
            ASSERT_EQ(rows[r].NumIoInputs, 1);
            ASSERT_EQ(rows[r].NumIoOutputs, 1);
            // Comparing two bytes includes the terminator, so a longer name beginning with y
            // fails.
            ASSERT_EQ(std::string(rows[r].IoOutputNames[0].Bytes, 2), std::string("y\0", 2));
            ASSERT_EQ(rows[r].IoInputValues[0], 1.0f);
        }
        EXPECT_GT(rows.back().IoOutputValues[0], rows[1].IoOutputValues[0]) << "y rises towards u";
    }
}

// Rows of a run not fetched before the next start come first; the time
// going back tells where the next run begins.
TEST(Runner, HistoryOfTwoRunsComesInTheirOrder)
{
    QuietSink sink;
    Runner runner(sink, quietTuning());
    ASSERT_TRUE(runtest::start(runner, lag(1000), sink));
    std::this_thread::sleep_for(40ms);
    runtest::post(sink, runner.stop());
    // Saved now because after the second run lastRunStats() gives that run's steps.
    const std::int64_t first = runner.lastRunStats().Steps;
    ASSERT_TRUE(runtest::start(runner, lag(1000), sink));
    std::this_thread::sleep_for(40ms);
    runtest::post(sink, runner.stop());
    const auto rows = drain(runner);
    ASSERT_EQ(static_cast<std::int64_t>(rows.size()), first + runner.lastRunStats().Steps);
    int backwards = 0;
    // At 1000 Hz each step has its own millisecond, so time falls only where the second run
    // restarts at 0.
    for (std::size_t r = 1; r < rows.size(); ++r)
        backwards += rows[r].TimeMs < rows[r - 1].TimeMs ? 1 : 0;
    EXPECT_EQ(backwards, 1);
    EXPECT_EQ(rows[static_cast<std::size_t>(first)].TimeMs, 0);
    zelk::IoSnapshot none[1];
    // A zero count or a null buffer yields 0 rows.
    EXPECT_EQ(runner.fetchHistory(none, 0), 0);
    EXPECT_EQ(runner.fetchHistory(nullptr, 1), 0);
}

} // namespace
