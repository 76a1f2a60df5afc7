// The Runner with its threads: real runs against the clock, kept short.
#include "simengine/run/lateness.h"
#include "simengine/run/real_time_setup.h"
#include "simengine/run/runner.h"
#include "simengine/run/run_writer.h"
#include "tests/simengine/run_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <optional>
#include <vector>

#include <sched.h>
#include <stdlib.h>
#include <unistd.h>

namespace {

using namespace plexa;
using namespace std::chrono_literals;
using runtest::firstOrderLag;
using runtest::oneVolt;

// Messages can arrive while a run is still going and the test is reading, so each access takes the
// one mutex, and the readers hand out copies or a count, not a reference into the guarded vectors.
class RecordingSink : public MessageSink {
public:
    void info(std::string_view text) override
    {
        std::lock_guard lock(m_mutex);
        m_info.emplace_back(text);
    }
    // Overrun and lateness reports depend on how busy the machine is, not
    // on the code under test: kept apart so no test counts them by accident.
    void critical(std::string_view text) override
    {
        std::lock_guard lock(m_mutex);
        // Both fragments come from timing reports: " deadline (" matches "1 step overran its
        // deadline (1 in all)" as well as the plural form with "their deadline (". If such a
        // report gained another wording, it would land among the criticals and upset the tests
        // that expect none.
        const bool timing = text.find(" deadline (") != std::string_view::npos
                            || text.find("deadlines start again") != std::string_view::npos;
        (timing ? m_timing : m_critical).emplace_back(text);
    }
    // The copy is complete before the lock is released, so a caller may keep iterators into its
    // own copy while further messages come in.
    std::vector<std::string> infos()
    {
        std::lock_guard lock(m_mutex);
        return m_info;
    }
    std::vector<std::string> criticals()
    {
        std::lock_guard lock(m_mutex);
        return m_critical;
    }
    // Searching backwards from position 0 can match only at the very start, so this counts the
    // messages that begin with the prefix, not those that merely contain it.
    int countInfo(std::string_view prefix)
    {
        std::lock_guard lock(m_mutex);
        int n = 0;
        for (const auto& s : m_info)
            n += s.rfind(prefix, 0) == 0 ? 1 : 0;
        return n;
    }

private:
    std::mutex m_mutex;
    std::vector<std::string> m_info;
    std::vector<std::string> m_critical;
    std::vector<std::string> m_timing;
};

// With real-time scheduling not asked for, these tests do not depend on the process's privileges.
// The last test counts on it: it expects "Run thread: normal scheduling" in the messages. The
// other fields keep their defaults.
RunTuning quietTuning()
{
    RunTuning t;
    t.AskRealTime = false;
    return t;
}

// The process id keeps two test processes running side by side from sharing a file. Within one
// process nothing does, so each test has to pick a name of its own.
std::string tempPath(const std::string& name)
{
    return (std::filesystem::temp_directory_path() /
            ("zelk_run_" + std::to_string(::getpid()) + "_" + name))
        .string();
}

// The header comes back as one unsplit line, so a quoted column name with a comma in it does no
// harm. Other lines must hold numbers: std::stod throws on a cell with none, such as a second
// header. A file that cannot be opened gives no rows and leaves the header string as it was passed
// in.
std::vector<std::vector<double>> readCsv(const std::string& path, std::string& header)
{
    std::ifstream in(path);
    std::getline(in, header);
    std::vector<std::vector<double>> rows;
    std::string line;
    while (std::getline(in, line)) {
        std::vector<double> row;
        std::stringstream ss(line);
        std::string cell;
        while (std::getline(ss, cell, ','))
            row.push_back(std::stod(cell));
        rows.push_back(row);
    }
    return rows;
}

struct LagCase {
    // Goes into both the test's name and its file name, so it must be unique and keep to letters,
    // digits and underscores.
    const char* name;
    int method;
    // The largest absolute error of y allowed at any row of the run.
    double tolerance;
};

class FirstOrderLag : public ::testing::TestWithParam<LagCase> {};

// The input is a constant 1, so the exact output is y(t) = 1 + (x0 - 1) * exp(-t / tau): it starts
// at 0.5, passes about 0.816 at t = 0.05 s and tends to 1.
TEST_P(FirstOrderLag, IoLogFollowsTheClosedForm)
{
    const double tau = 0.05, x0 = 0.5;
    const int hz = 1000;
    RecordingSink sink;
    const std::string path = tempPath(std::string("lag_") + GetParam().name + ".csv");
    {
        // The log is never switched off here, so the inner scope ends the runner, and its hold on
        // the file, before the file is removed.
        Runner runner(sink, quietTuning());
        ASSERT_TRUE(runner.enableIoLog(path));
        ASSERT_TRUE(runtest::start(runner, firstOrderLag(hz, tau, x0, GetParam().method), sink));
        std::this_thread::sleep_for(250ms);
        // The file is read below with the log still on, so the row count can match only if stop()
        // has got every row into the file before it returns.
        runtest::post(sink, runner.stop());
        const RunStats stats = runner.lastRunStats();

        std::string header;
        const auto rows = readCsv(path, header);
        EXPECT_EQ(header, "run,time_ms,u,y");
        ASSERT_EQ(static_cast<std::int64_t>(rows.size()), stats.Steps) << "one row per step";
        // 250 ms at 1000 Hz gives about 250 rows; the low bound leaves room for a slow machine.
        // 100 rows still reach t = 2 tau, past t = tau, where Euler's error is largest.
        ASSERT_GT(rows.size(), 100u);
        EXPECT_EQ(rows[0][1], 0.0);
        EXPECT_EQ(rows[0][3], x0) << "the initial condition is the first row";
        double worst = 0.0;
        for (std::size_t k = 0; k < rows.size(); ++k) {
            ASSERT_EQ(rows[k].size(), 4u);
            // Time is taken from the row's index, not from the file, so a lost or doubled row
            // shows up as a wrong time in the check of the second column.
            const double t = static_cast<double>(k) / hz;
            EXPECT_EQ(rows[k][0], 1.0);
            EXPECT_DOUBLE_EQ(rows[k][1], 1000.0 * t);
            EXPECT_EQ(rows[k][2], 1.0);
            worst = std::max(worst, std::abs(rows[k][3] - (1.0 + (x0 - 1.0) * std::exp(-t / tau))));
        }
        EXPECT_LT(worst, GetParam().tolerance);
        // The first step is at t = 0, so N rows end at (N - 1) / hz: 250 rows reach 0.249 s.
        EXPECT_NEAR(stats.TimeReachedSeconds, static_cast<double>(rows.size() - 1) / hz, 1e-12);
    }
    std::filesystem::remove(path);
}

// Euler's global error for T/tau = 0.02 peaks near 0.0019 here; bilinear's
// is of second order.
INSTANTIATE_TEST_SUITE_P(Methods, FirstOrderLag,
                         ::testing::Values(LagCase{"forward", zelk::Forward, 3e-3},
                                           LagCase{"backward", zelk::Backward, 3e-3},
                                           LagCase{"bilinear", zelk::Bilinear, 1e-4}),
                         [](const auto& row) { return std::string(row.param.name); });

// The wording follows the number of fresh overruns and not the total: 1 fresh out of 40 still
// reads "1 step overran its deadline".
TEST(Runner, OverrunReportCountsInTheRightNumber)
{
    const struct {
        long long fresh, total;
        const char* text;
    } rows[] = {
        {1, 1, "1 step overran its deadline (1 in all)"},
        {2, 7, "2 steps overran their deadline (7 in all)"},
        {1, 40, "1 step overran its deadline (40 in all)"},
    };
    for (const auto& row : rows) {
        char text[128];
        overrunText(text, sizeof text, row.fresh, row.total);
        EXPECT_STREQ(text, row.text);
    }
}

TEST(Runner, LateStepsAreCountedWithTheStallsTheyComeIn)
{
    const struct {
        long long late, stalls;
        // Printed with two significant digits: 12.3 becomes "12", while 2.6 and 0.05 stay as they
        // are. Steps and stalls take their plurals separately, as in "52 late steps in 1 stall".
        double longestMs;
        const char* text;
    } rows[] = {
        {0, 0, 0.0, "no late steps"},
        {52, 1, 2.6, "52 late steps in 1 stall, longest 2.6 ms"},
        {1, 1, 0.05, "1 late step in 1 stall, longest 0.05 ms"},
        {7, 3, 12.3, "7 late steps in 3 stalls, longest 12 ms"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(lateStepsText(row.late, row.stalls, row.longestMs), row.text);

    // Steps 50 us apart, '.' on time, 'L' late; a stall lasts from the first
    // release it misses to the end of its last late step (each late step
    // ends 10 us after the release it missed).
    const struct {
        // In "L.LL.L" the on-time steps split four late ones into three stalls. The longest is the
        // pair: its two missed releases are 50 us apart, and the last step ends 10 us later, which
        // makes 60 us.
        const char* steps;
        long long late, stalls;
        std::int64_t longestNs;
    } runs[] = {
        {"....", 0, 0, 0},
        {"..LLL..", 3, 1, 100'000 + 10'000},
        {"L.LL.L", 4, 3, 50'000 + 10'000},
        {"..LLLL", 4, 1, 150'000 + 10'000}, // a stall the run ends in counts as it stands
    };
    for (const auto& run : runs) {
        SCOPED_TRACE(run.steps);
        StallCounter c;
        for (std::int64_t k = 0; run.steps[k] != '\0'; ++k) {
            // Step k is late when it is still going at the release of step k + 1. In "..LLL.." the
            // late steps 2 to 4 miss the releases at 150, 200 and 250 us, and the last ends at 260
            // us, so the stall lasts 110 us.
            const std::int64_t nextRelease = (k + 1) * 50'000;
            if (run.steps[k] == 'L')
                c.late(nextRelease, nextRelease + 10'000);
            else
                c.onTime();
        }
        EXPECT_EQ(c.lateSteps(), run.late);
        EXPECT_EQ(c.stalls(), run.stalls);
        EXPECT_EQ(c.longestNs(), run.longestNs);
    }
}

// The spin covers the wake-ups the machine has shown, not a fixed window.
TEST(Runner, SpinFollowsTheMeasuredWakeUps)
{
    // The sizer works in nanoseconds; this factor lets the test write its values in microseconds.
    constexpr std::int64_t us = 1000;
    SpinSizer spin;
    // The window of 25 us is the upper bound of the spin, and 3 us is the margin added to the
    // measured wake-ups. The flag turns the sizing on; with false, as further down, the spin stays
    // at the whole window.
    spin.reset(25 * us, 3 * us, true);
    EXPECT_EQ(spin.spinNs(), 25 * us) << "before any wake-up the whole window";
    // Ten of the 2000 wake-ups take 70 us and the rest 5.0 to 5.6 us. The slow ones are fewer than
    // 1 %, so the 99th percentile stays in the bin that ends at 6 us, and the spin comes to 6 + 3
    // = 9 us.
    for (int i = 0; i < 2000; ++i)
        spin.addWake(i % 200 == 0 ? 70 * us : 5 * us + (i % 7) * 100); // 0.5 % far out
    EXPECT_EQ(spin.spinNs(), 6 * us + 3 * us) << "the 99th percentile's bin, plus the margin";

    // Now half of all wake-ups took 200 us, so the percentile lies far above the window and the
    // result is cut to 25 us.
    for (int i = 0; i < 2000; ++i)
        spin.addWake(200 * us);
    EXPECT_EQ(spin.spinNs(), 25 * us) << "never more than the window";

    // The 2000 wake-ups of 200 us are still about 4.5 % of the 44000 given so far, more than a
    // 99th percentile passes over. The small result therefore needs old wake-ups to lose their
    // weight as new ones come in.
    for (int i = 0; i < 40000; ++i)
        spin.addWake(1 * us);
    EXPECT_EQ(spin.spinNs(), 2 * us + 3 * us) << "a quieter machine shrinks it again";

    spin.reset(25 * us, 3 * us, false);
    for (int i = 0; i < 2000; ++i)
        spin.addWake(1 * us);
    EXPECT_EQ(spin.spinNs(), 25 * us) << "unsized: the whole window";
}

TEST(Runner, RunCpuNamesACpuThisProcessMayUse)
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
    // CPU 0 may be outside the mask, for instance in a container, so the test looks for the first
    // CPU it is allowed. The search ends because the mask of a running thread has at least one CPU
    // in it.
    int first = 0;
    while (!CPU_ISSET(first, &allowed))
        ++first;
    const auto cpu = runCpuFromText(std::to_string(first).c_str());
    ASSERT_TRUE(cpu);
    // The result has two layers: the outer one says whether the text was acceptable, the inner one
    // whether it names a CPU. Null and empty text are acceptable and name none.
    EXPECT_EQ(*cpu, std::optional<int>(first));
    for (const char* none : {static_cast<const char*>(nullptr), ""}) {
        const auto unset = runCpuFromText(none);
        ASSERT_TRUE(unset);
        EXPECT_FALSE(unset->has_value());
    }
    // These cover text that is no number, a negative one, trailing and leading characters, a
    // number past any CPU in the mask and one too large for a 32-bit int. None may be read in
    // part, so "3x" must not pass as 3.
    for (const char* bad : {"x", "-1", "3x", " 2", "1048576", "99999999999"}) {
        SCOPED_TRACE(bad);
        const auto refused = runCpuFromText(bad);
        ASSERT_FALSE(refused);
        // The reason is compared only up to the opening parenthesis; the full text is printed if
        // the check fails.
        EXPECT_EQ(refused.why().rfind(std::string("PLEXA_RUN_CPU \"") + bad + "\" names no CPU this process may use (", 0),
                  0u)
            << refused.why();
    }
}

// Pinning and the memory lock are asked for, said in the start message, and
// a value that cannot be honoured never stops the run.
TEST(Runner, StartSaysWhereTheRunThreadRunsAndWhetherMemoryIsLocked)
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
    // Searched from the top down, this gives the highest CPU in the mask, the one the last row
    // pins the run thread to.
    int last = CPU_SETSIZE - 1;
    while (!CPU_ISSET(last, &allowed))
        --last;
    const struct {
        // Used only where cpu is negative: null removes the variable, and other text is set as it
        // stands. The last row's empty text is ignored, because its CPU number is written into the
        // variable instead.
        const char* value;
        std::string placement;
        int cpu;
    } rows[] = {
        {nullptr, "; run thread on any CPU", -1},
        {"", "; run thread on any CPU", -1},
        {"many", "; run thread on any CPU (PLEXA_RUN_CPU \"many\" names no CPU this process may use (", -1},
        {"", "; run thread on CPU " + std::to_string(last), last},
    };
    // The variable is set before the Runner is built, so the row's value holds whether it is read
    // at construction or at start. It belongs to the whole process, so it is removed after the
    // loop to keep it from later tests.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.placement);
        if (row.cpu >= 0)
            ::setenv("PLEXA_RUN_CPU", std::to_string(row.cpu).c_str(), 1);
        else if (row.value)
            ::setenv("PLEXA_RUN_CPU", row.value, 1);
        else
            ::unsetenv("PLEXA_RUN_CPU");
        RecordingSink sink;
        Runner runner(sink, quietTuning());
        ASSERT_TRUE(runtest::start(runner, firstOrderLag(1000, 0.05, 0.0, zelk::Forward), sink));
        std::this_thread::sleep_for(20ms);
        const auto infos = sink.infos();
        // Found by its beginning and not by its position, since other messages may come before it.
        const auto started = std::find_if(infos.begin(), infos.end(),
                                          [](const std::string& t) { return t.rfind("Run started: ", 0) == 0; });
        ASSERT_NE(started, infos.end());
        const std::string text = *started;
        runtest::post(sink, runner.stop());
        const RunStats s = runner.lastRunStats();
        // Whether memory can be locked depends on the machine's limits, so both outcomes pass.
        // What is checked is that the message and the statistics say the same.
        EXPECT_NE(text.find(s.MemoryLocked ? "; memory locked;" : "; memory not locked ("), std::string::npos) << text;
        EXPECT_NE(text.find(row.placement), std::string::npos) << text;
        // -1 stands for a run thread that was not pinned, which is also the result for the refused
        // value "many".
        EXPECT_EQ(s.RunCpu, row.cpu);
        EXPECT_GT(s.Steps, 0) << "the run ran";
        // The refused value is told within the start message only, not as a critical message of
        // its own.
        EXPECT_TRUE(sink.criticals().empty());
    }
    ::unsetenv("PLEXA_RUN_CPU");
}

// Whether a file of this process is open on the latency device.
bool latencyDeviceOpen()
{
    std::error_code ec;
    for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
        // A descriptor may be gone by the time its link is read. The error code then takes the
        // place of an exception, and the empty path returned matches nothing.
        std::error_code link;
        if (std::filesystem::read_symlink(fd.path(), link) == "/dev/cpu_dma_latency")
            return true;
    }
    return false;
}

// The wake-up latency is held while a run goes, where the system lets the
// process open the device, and let go when it stops; the start message
// says which, and PLEXA_NO_LATENCY_HOLD leaves it alone.
TEST(Runner, HoldsTheWakeUpLatencyWhileItRuns)
{
    // The expected result follows from whether this process may write the device, so the test has
    // something to check both with and without that right.
    const bool allowed = ::access("/dev/cpu_dma_latency", W_OK) == 0;
    for (const bool off : {false, true}) {
        SCOPED_TRACE(off ? "PLEXA_NO_LATENCY_HOLD=1" : "default");
        if (off)
            ::setenv("PLEXA_NO_LATENCY_HOLD", "1", 1);
        else
            ::unsetenv("PLEXA_NO_LATENCY_HOLD");
        RecordingSink sink;
        Runner runner(sink, quietTuning());
        // A descriptor left over from the pass before would make the check during the run succeed
        // for the wrong reason.
        ASSERT_FALSE(latencyDeviceOpen());
        ASSERT_TRUE(runtest::start(runner, firstOrderLag(1000, 0.05, 0.0, zelk::Forward), sink));
        std::this_thread::sleep_for(20ms);
        // Sampled while the run goes but compared only after the stop, when the run's statistics
        // are at hand.
        const bool openWhileRunning = latencyDeviceOpen();
        const auto infos = sink.infos();
        const auto started = std::find_if(infos.begin(), infos.end(),
                                          [](const std::string& t) { return t.rfind("Run started: ", 0) == 0; });
        ASSERT_NE(started, infos.end());
        runtest::post(sink, runner.stop());
        const RunStats s = runner.lastRunStats();
        EXPECT_EQ(s.WakeLatencyHeld, allowed && !off);
        EXPECT_EQ(openWhileRunning, s.WakeLatencyHeld);
        EXPECT_FALSE(latencyDeviceOpen()) << "stopping lets go of it";
        // The variable is looked at before the device: with it set, the message must name the
        // variable even on a machine where the device could not be opened anyway. The last text
        // ends where the system's own reason begins.
        const std::string want = s.WakeLatencyHeld ? "; wake-up latency held at 0 us"
                                 : off             ? "; wake-up latency not held (PLEXA_NO_LATENCY_HOLD is set)"
                                                   : "; wake-up latency not held (/dev/cpu_dma_latency: ";
        EXPECT_NE(started->find(want), std::string::npos) << *started;
        EXPECT_GT(s.Steps, 0) << "the run ran either way";
        EXPECT_TRUE(sink.criticals().empty());
    }
    ::unsetenv("PLEXA_NO_LATENCY_HOLD");
}

TEST(Runner, RequestOnlyGivesExactlyOneSnapshotPerRequest)
{
    RecordingSink sink;
    Runner runner(sink, quietTuning());
    RunConfig c = firstOrderLag(1000, 0.05, 0.0, zelk::Bilinear);
    c.IoUpdateMethod = zelk::RequestOnly;
    // A period of 0 is accepted here because the period counts for PushPeriodic only.
    c.IoUpdatePeriodMs = 0;
    ASSERT_TRUE(runtest::start(runner, c, sink));
    std::this_thread::sleep_for(30ms);
    EXPECT_FALSE(runner.hasSnapshot()) << "nothing pushed without a request";
    std::int32_t lastTime = -1;
    for (int request = 0; request < 5; ++request) {
        EXPECT_TRUE(runner.requestIoUpdate());
        // The time limit turns an unanswered request into a failed check instead of an endless
        // wait: the zeroed record then stays empty, and the expected input count of 1 is not met.
        const auto until = std::chrono::steady_clock::now() + 2s;
        while (!runner.hasSnapshot() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(1ms);
        zelk::IoSnapshot s{};
        runner.fetchSnapshot(&s);
        EXPECT_EQ(s.NumIoInputs, 1);
        EXPECT_EQ(s.NumIoOutputs, 1);
        // Two bytes are compared so that the zero after the name counts too. The expected string
        // needs its explicit length, as otherwise it would end at that zero.
        EXPECT_EQ(std::string(s.IoInputNames[0].Bytes, 2), std::string("u\0", 2));
        EXPECT_EQ(s.IoInputValues[0], 1.0f);
        EXPECT_GT(s.TimeMs, lastTime);
        lastTime = s.TimeMs;
        // About 20 more steps pass at 1000 Hz. A request that stayed pending would give a second
        // snapshot in that time.
        std::this_thread::sleep_for(20ms);
        EXPECT_FALSE(runner.hasSnapshot()) << "request " << request << " gave more than one";
    }
    runtest::post(sink, runner.stop());
    zelk::IoSnapshot untouched{};
    // An arbitrary mark: it survives only if a fetch with nothing waiting writes nothing into the
    // record.
    untouched.TimeMs = 77;
    runner.fetchSnapshot(&untouched);
    EXPECT_EQ(untouched.TimeMs, 77) << "no snapshot leaves the record as it was";
}

// The panel fetches one snapshot per 250 ms tick: it must be the newest,
// never one queued behind others.
TEST(Runner, FetchHandsTheNewestPeriodicSnapshot)
{
    RecordingSink sink;
    Runner runner(sink, quietTuning());
    RunConfig c = firstOrderLag(1000, 0.05, 0.0, zelk::Forward);
    c.IoUpdateMethod = zelk::PushPeriodic;
    // With a snapshot each 50 ms and a fetch each 250 ms, about four in five are replaced before
    // anyone takes them. That is why the superseded count must be above 0 at the end, and why no
    // message may call them dropped.
    c.IoUpdatePeriodMs = 50;
    ASSERT_TRUE(runtest::start(runner, c, sink));
    std::int32_t last = -1;
    for (int tick = 0; tick < 6; ++tick) {
        std::this_thread::sleep_for(250ms);
        // Steps 0 .. done-1 are over, so one of the last 50 ms pushed a snapshot.
        const std::int64_t runTimeMs = runner.stepsDone() - 1;
        ASSERT_TRUE(runner.hasSnapshot());
        zelk::IoSnapshot s{};
        runner.fetchSnapshot(&s);
        // At 1000 Hz step k lies at k ms: with 251 steps done the last was at 250 ms, and the
        // snapshot must date from 200 ms or later. The step count is read before the fetch, so
        // steps finished in between can only make the snapshot newer.
        EXPECT_GE(s.TimeMs, runTimeMs - 50) << "tick " << tick << " shows an old snapshot";
        EXPECT_GT(s.TimeMs, last);
        last = s.TimeMs;
    }
    runtest::post(sink, runner.stop());
    EXPECT_GT(runner.lastRunStats().SupersededSnapshots, 0);
    for (const auto& text : sink.infos())
        EXPECT_EQ(text.find("dropped"), std::string::npos) << text;
}

// The second field of statm is the resident size in pages, so it is multiplied by the page size in
// kB: 4 for pages of 4096 bytes. If the file cannot be read the result is 0.
long residentKb()
{
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

TEST(Runner, QueuesStayBoundedWhenNobodyPolls)
{
    RecordingSink sink;
    const std::string path = tempPath("fast.csv");
    Runner runner(sink, quietTuning());
    ASSERT_TRUE(runner.enableIoLog(path));
    // 20000 Hz is the highest frequency that prepare() accepts, so the queues fill as fast as they
    // can. No snapshot is fetched until the run has stopped.
    ASSERT_TRUE(runtest::start(runner, firstOrderLag(20000, 0.05, 0.0, zelk::Bilinear), sink));
    std::this_thread::sleep_for(300ms);
    // The first reading waits 300 ms so that memory taken once at the start does not count as
    // growth. The 1200 ms that follow bring up to 24000 more steps, and a queue that kept them all
    // would show in the second reading.
    const long early = residentKb();
    std::this_thread::sleep_for(1200ms);
    const long late = residentKb();
    runtest::post(sink, runner.stop());
    const RunStats stats = runner.lastRunStats();
    EXPECT_LT(late - early, 2048) << "memory grew by " << (late - early) << " kB";
    EXPECT_GT(stats.Steps, 2000); // well below 30000 under a sanitizer on a busy machine
    EXPECT_GT(stats.SupersededSnapshots, 0);
    EXPECT_EQ(stats.LostLogRows, 0);
    // The newest snapshot outlives the stop, and one fetch takes it away.
    ASSERT_TRUE(runner.hasSnapshot());
    zelk::IoSnapshot s{};
    runner.fetchSnapshot(&s);
    // The time is cut to whole milliseconds: after 30000 steps the last is number 29999, at
    // 1499.95 ms, and the snapshot says 1499.
    EXPECT_EQ(s.TimeMs, static_cast<std::int32_t>((stats.Steps - 1) * 1000 / 20000)) << "not the last step's";
    EXPECT_FALSE(runner.hasSnapshot());
    runner.disableIoLog();
    std::string header;
    EXPECT_EQ(static_cast<std::int64_t>(readCsv(path, header).size()), stats.Steps);
    std::filesystem::remove(path);
}

// Voluntary context switches of this process's thread of that name; -1 when none.
long voluntarySwitches(const std::string& name)
{
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string taskName;
        std::getline(comm, taskName);
        if (taskName != name)
            continue;
        std::ifstream status(task.path() / "status");
        // The line for nonvoluntary switches contains this text as well, so the match below is
        // tied to the start of the line.
        const std::string key = "voluntary_ctxt_switches:";
        for (std::string line; std::getline(status, line);)
            if (line.rfind(key, 0) == 0)
                return std::stol(line.substr(key.size()));
    }
    return -1;
}

// An engine that is loaded but does not run costs neither memory for the
// log's rows nor wake-ups.
TEST(Runner, IdleRunnerHoldsNoRowRingAndItsWriterSleeps)
{
    RecordingSink sink;
    const long before = residentKb();
    std::vector<std::unique_ptr<Runner>> idle;
    for (int i = 0; i < 4; ++i)
        idle.push_back(std::make_unique<Runner>(sink, quietTuning()));
    EXPECT_LT(residentKb() - before, 8 * 1024) << "four idle runners hold " << (residentKb() - before) << " kB";
    // Ends the four runners, so that no thread of theirs can be the one found by name below.
    idle.clear();

    const std::string path = tempPath("idle.csv");
    Runner runner(sink, quietTuning());
    ASSERT_TRUE(runner.enableIoLog(path));
    ASSERT_TRUE(runtest::start(runner, firstOrderLag(1000, 0.05, 0.0, zelk::Forward), sink));
    std::this_thread::sleep_for(50ms);
    runtest::post(sink, runner.stop());
    // Read after the stop, so the writer's work for the run is mostly behind it. The allowance of
    // 2 covers what is left, while a writer that woke every 50 ms would add about ten in the half
    // second.
    const long first = voluntarySwitches("plexa-writer");
    ASSERT_GE(first, 0) << "no writer thread after a run";
    std::this_thread::sleep_for(500ms);
    EXPECT_LE(voluntarySwitches("plexa-writer") - first, 2) << "the idle writer keeps waking";
    runner.disableIoLog();
    std::filesystem::remove(path);
}

// The ring needs both a run under way and the log on. The test brings the two about in either
// order, and then takes away first the run and later the log, looking at the ring after each
// change.
TEST(RunWriter, RowRingLivesOnlyWhileARunGoesWithTheLogOn)
{
    RecordingSink sink;
    RunWriter writer(sink, 1 << 16, 64);
    const std::array<std::string, zelk::MaxInputs> inputs{"u"};
    const std::array<std::string, zelk::MaxOutputs> outputs{"y"};
    const std::string path = tempPath("ring.csv");
    EXPECT_FALSE(writer.rowRingAllocated());
    writer.beginRun(1000, 1, inputs, 1, outputs);
    EXPECT_FALSE(writer.rowRingAllocated()) << "a run without the log";
    ASSERT_TRUE(writer.enable(path));
    EXPECT_TRUE(writer.rowRingAllocated()) << "the log switched on during a run";
    writer.endRun();
    EXPECT_FALSE(writer.rowRingAllocated()) << "the run is over";
    writer.beginRun(1000, 1, inputs, 1, outputs);
    EXPECT_TRUE(writer.rowRingAllocated()) << "a run started with the log on";
    writer.disable();
    EXPECT_FALSE(writer.rowRingAllocated()) << "the log switched off during the run";
    writer.endRun();
    std::filesystem::remove(path);
}

TEST(Runner, LogSwitchedOnMidRunStartsWithItsHeaderAndLosesNoRowTillOff)
{
    RecordingSink sink;
    const std::string path = tempPath("midrun.csv");
    Runner runner(sink, quietTuning());
    ASSERT_TRUE(runtest::start(runner, firstOrderLag(2000, 0.05, 0.0, zelk::Forward), sink));
    std::this_thread::sleep_for(20ms);
    ASSERT_TRUE(runner.enableIoLog(path));
    std::this_thread::sleep_for(60ms);
    // Switched on again on the same file, for less time than the first log
    // filled: it starts afresh, whole.
    ASSERT_TRUE(runner.enableIoLog(path));
    std::this_thread::sleep_for(20ms);
    runner.disableIoLog();
    // Opened as raw bytes because of how a mistake would look: an old log still writing at its
    // former offset into the restarted, shorter file would leave a gap that reads as zero bytes.
    std::ifstream raw(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(raw)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes.find('\0'), std::string::npos) << "the old log wrote into the new one";
    // The search runs from the end, so it finds the last header. Its being at position 0 means
    // that there is no other.
    EXPECT_EQ(bytes.rfind("run,time_ms", std::string::npos), 0u) << "one header, at the top";
    std::string header;
    const auto rows = readCsv(path, header);
    EXPECT_EQ(header, "run,time_ms,u,y");
    ASSERT_GT(rows.size(), 10u);
    EXPECT_EQ(rows[0][0], 1.0) << "the run under way is the log's first";
    // The log begins in the middle of the run, so its first time is not known and only the
    // distance between rows is checked: 0.5 ms at 2000 Hz. A single lost row would make it 1.0.
    for (std::size_t i = 1; i < rows.size(); ++i)
        ASSERT_DOUBLE_EQ(rows[i][1] - rows[i - 1][1], 0.5) << "a row is missing before row " << i;
    // The run is still going while the file is read above, so the rows there were complete once
    // disableIoLog() had returned.
    runtest::post(sink, runner.stop());
    std::filesystem::remove(path);
}

// Reads without any translation, so the text can be searched byte by byte. A file that cannot be
// opened gives an empty string.
std::string fileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Readers of CSV take one header per file: a log that spans runs keeps
// one, numbers the runs, and sends a run with other columns to a new file.
TEST(Runner, IoLogOverSeveralRunsStaysOneTablePerFile)
{
    RecordingSink sink;
    const std::string path = tempPath("runs.csv");
    const std::string next = tempPath("runs-2.csv");
    // A file left under this name by an earlier process with the same id could pass for the one
    // the third run is expected to write.
    std::filesystem::remove(next);
    Runner runner(sink, quietTuning());
    ASSERT_TRUE(runner.enableIoLog(path));
    RunConfig renamed = firstOrderLag(1000, 0.05, 0.0, zelk::Forward);
    renamed.Plant.OutputNames[0] = runtest::plantName("speed,r/s"); // a name's 9 bytes, with a comma
    std::vector<std::size_t> steps;
    // The first two runs have the same columns and share a file; the third differs in its output's
    // name alone, which is enough to send it to the next file.
    for (const RunConfig& config : {firstOrderLag(1000, 0.05, 0.0, zelk::Forward),
                                    firstOrderLag(1000, 0.05, 0.0, zelk::Forward), renamed}) {
        ASSERT_TRUE(runtest::start(runner, config, sink));
        std::this_thread::sleep_for(40ms);
        runtest::post(sink, runner.stop());
        // Taken after each stop, because lastRunStats() tells of the latest run only.
        steps.push_back(static_cast<std::size_t>(runner.lastRunStats().Steps));
    }
    runner.disableIoLog();

    std::string header;
    const auto rows = readCsv(path, header);
    EXPECT_EQ(header, "run,time_ms,u,y");
    // The first header's own "time_ms" starts at position 4, so a search from position 10 passes
    // over it and finds only a second one.
    EXPECT_EQ(fileText(path).find("time_ms", 10), std::string::npos) << "a second header";
    ASSERT_EQ(rows.size(), steps[0] + steps[1]);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const bool first = i < steps[0];
        ASSERT_EQ(rows[i].size(), 4u);
        EXPECT_EQ(rows[i][0], first ? 1.0 : 2.0) << "row " << i;
        // Time starts again at 0 with each run: if the first run made 40 steps, row 40 is run 2 at
        // 0 ms. At 1000 Hz the step's number is its time in milliseconds.
        EXPECT_EQ(rows[i][1], static_cast<double>(first ? i : i - steps[0])) << "row " << i;
    }
    const auto moved = readCsv(next, header);
    EXPECT_EQ(header, "run,time_ms,u,\"speed,r/s\"");
    ASSERT_EQ(moved.size(), steps[2]);
    // The run number goes on counting across files, so the new file opens with run 3.
    EXPECT_EQ(moved.front()[0], 3.0);
    EXPECT_EQ(moved.back()[1], static_cast<double>(steps[2] - 1));
    EXPECT_EQ(sink.countInfo("IO log: run 3 has other columns than " + path + ", so it goes to " + next), 1);
    EXPECT_TRUE(sink.criticals().empty());
    std::filesystem::remove(path);
    std::filesystem::remove(next);
}

// A log that stops reaching its file says so at once, and its stop message
// counts the rows the file lacks: here every row of the run. A file whose
// folder is removed still takes writes on Linux, into a deleted inode, so
// the deletion itself is the failure.
struct BrokenLog {
    const char* Name;
    bool RemoveFolder; // else the log is /dev/full
    // The reason as it stands in the message, either the system's text for the error or the log's
    // own words.
    const char* Why;
};

class IoLogFailure : public ::testing::TestWithParam<BrokenLog> {};

TEST_P(IoLogFailure, IsSaidAtOnceAndTheStopMessageCountsTheLostRows)
{
    RecordingSink sink;
    const std::filesystem::path folder = tempPath(std::string("gone_") + GetParam().Name);
    std::filesystem::create_directories(folder);
    // /dev/full can be opened but fails each write for lack of space, so switching the log on
    // succeeds and the failure comes only when rows are written.
    const std::string path = GetParam().RemoveFolder ? (folder / "io.csv").string() : "/dev/full";
    Runner runner(sink, quietTuning());
    ASSERT_TRUE(runner.enableIoLog(path));
    ASSERT_TRUE(runtest::start(runner, firstOrderLag(1000, 0.05, 0.0, zelk::Forward), sink));
    // Lets rows reach the file before its folder goes. Those rows count as lost as well, since the
    // file that held them is deleted.
    std::this_thread::sleep_for(100ms);
    if (GetParam().RemoveFolder)
        std::filesystem::remove_all(folder);
    const std::string failure =
        "Cannot write the IO log file " + path + ": " + GetParam().Why + "; the log is closed";
    // The failure is told in the course of the run, so the test waits for it, for 5 s at most,
    // instead of looking once.
    const auto until = std::chrono::steady_clock::now() + 5s;
    while (sink.criticals().empty() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(5ms);
    EXPECT_EQ(sink.criticals(), std::vector<std::string>{failure}) << "not said while the run goes";
    // The run goes on for a while with the log closed, and the steps made in this time have to be
    // in the count of lost rows too.
    std::this_thread::sleep_for(50ms);
    runtest::post(sink, runner.stop());
    const std::int64_t steps = runner.lastRunStats().Steps;
    runner.disableIoLog();
    // The whole list is compared: the failure is told once, not again for each later row, and one
    // closing message gives the count.
    EXPECT_EQ(sink.criticals(), (std::vector<std::string>{failure, "IO logging stopped: " + std::to_string(steps) +
                                                                        " rows did not reach " + path}));
    EXPECT_EQ(sink.countInfo("IO logging stopped"), 0) << "reported as complete";
    // The folder was made in the /dev/full case too, where nothing has removed it. If it is
    // already gone, this does nothing.
    std::filesystem::remove_all(folder);
}

INSTANTIATE_TEST_SUITE_P(Files, IoLogFailure,
                         ::testing::Values(BrokenLog{"full_disk", false, "No space left on device"},
                                           BrokenLog{"folder_removed", true,
                                                     "the file was deleted while the log was on"}),
                         [](const auto& row) { return std::string(row.param.Name); });

TEST(Runner, RefusalsSayWhy)
{
    RecordingSink sink;
    Runner runner(sink, quietTuning());
    // A frequency of 0 lies just below the accepted range of 1 to 20000 Hz.
    RunConfig slow = firstOrderLag(0, 0.05, 0.0, zelk::Forward);
    EXPECT_FALSE(runtest::start(runner, slow, sink));
    RunConfig bad = firstOrderLag(100, 0.05, 0.0, 5);
    EXPECT_FALSE(runtest::start(runner, bad, sink));
    RunConfig periodic = firstOrderLag(100, 0.05, 0.0, zelk::Forward);
    periodic.IoUpdateMethod = zelk::PushPeriodic;
    periodic.IoUpdatePeriodMs = 0;
    EXPECT_FALSE(runtest::start(runner, periodic, sink));
    EXPECT_FALSE(runner.running());
    // One message for each of the three refused starts, and none for the runner that never ran.
    EXPECT_EQ(sink.criticals().size(), 3u);
    const Status log = runner.enableIoLog("/nonexistent-folder/x.csv");
    EXPECT_FALSE(log);
    EXPECT_EQ(log.why(), "Cannot open IO log file /nonexistent-folder/x.csv: No such file or directory");

    // The period is looked at only for PushPeriodic, where it must be at least 1; the other two
    // methods accept 0 and even -5. A method number of 3 is refused whatever the period.
    EXPECT_TRUE(Runner::validIoUpdate(zelk::PushAll, 0));
    EXPECT_TRUE(Runner::validIoUpdate(zelk::RequestOnly, -5));
    EXPECT_FALSE(Runner::validIoUpdate(zelk::PushPeriodic, 0));
    EXPECT_TRUE(Runner::validIoUpdate(zelk::PushPeriodic, 1));
    EXPECT_FALSE(Runner::validIoUpdate(3, 10));
    // The upper limit itself is accepted and one more is not. prepare() only checks and builds
    // here, so no run starts.
    EXPECT_TRUE(runner.prepare(firstOrderLag(20000, 0.05, 0.0, zelk::Forward)));
    EXPECT_FALSE(runner.prepare(firstOrderLag(20001, 0.05, 0.0, zelk::Forward)));
    const auto refused = runner.prepare(slow);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.why(), "the plant frequency must lie between 1 and 20000 Hz");
    // The helper's message is the reason from prepare() with "Cannot start: " before it.
    EXPECT_EQ(sink.criticals()[0], "Cannot start: the plant frequency must lie between 1 and 20000 Hz");
}

TEST(Runner, UnmappedSignalsAreNamedAtStart)
{
    RecordingSink sink;
    Runner runner(sink, quietTuning());
    RunConfig c = firstOrderLag(100, 0.05, 0.0, zelk::Forward);
    // Without pseudo ports the run still starts: an input that nothing carries reads 0, and both
    // signals are named in messages, not refused.
    c.PseudoPorts.clear();
    ASSERT_TRUE(runtest::start(runner, c, sink));
    runtest::post(sink, runner.stop());
    const auto infos = sink.infos();
    auto has = [&](const std::string& text) {
        return std::find(infos.begin(), infos.end(), text) != infos.end();
    };
    EXPECT_TRUE(has("Plant input u is carried by no pseudo port: it reads 0"));
    EXPECT_TRUE(has("Plant output y is carried by no pseudo port"));
}

// Each letter is one call: a start, o stop, t terminate, l log on, n log off.
struct Sequence {
    const char* name;
    const char* calls;
    // The calls o and t that found a run to end; the others must say nothing.
    int stopMessages;
};

class CallOrder : public ::testing::TestWithParam<Sequence> {};

TEST_P(CallOrder, AnyOrderOfStartStopAndTerminateIsSafe)
{
    RecordingSink sink;
    const std::string path = tempPath(std::string("order_") + GetParam().name + ".csv");
    {
        Runner runner(sink, quietTuning());
        bool expectRunning = false;
        for (const char* p = GetParam().calls; *p; ++p) {
            switch (*p) {
            case 'a':
                // The result is left aside because a second start in a row is refused. Either way
                // a run is under way afterwards, so the expectation holds for both.
                runtest::start(runner, firstOrderLag(5000, 0.05, 0.0, zelk::Bilinear), sink);
                expectRunning = true;
                break;
            case 'o': runtest::post(sink, runner.stop()); expectRunning = false; break;
            case 't': runtest::post(sink, runner.terminate()); expectRunning = false; break;
            case 'l': EXPECT_TRUE(runner.enableIoLog(path)); break;
            case 'n': runner.disableIoLog(); break;
            }
            // Checked before the pause, so each call must have taken effect by the time it
            // returns.
            EXPECT_EQ(runner.running(), expectRunning) << "after call " << (p - GetParam().calls);
            std::this_thread::sleep_for(3ms);
        }
    } // the destructor ends whatever is left, and reports it to nobody
    EXPECT_EQ(sink.countInfo("Run stopped at t = "), GetParam().stopMessages);
    std::filesystem::remove(path);
}

// In "laonaolt" each of the two starts is ended by an o, and the last t finds nothing running, so
// 2 messages come. In "atao" one run ends by t and one by o, which also makes 2, as terminate()
// reports a stop in the same words.
INSTANTIATE_TEST_SUITE_P(
    Sequences, CallOrder,
    ::testing::Values(Sequence{"stop_before_start", "oota", 0}, Sequence{"start_twice", "aao", 1},
                      Sequence{"terminate_then_start", "atao", 2},
                      Sequence{"log_around_runs", "laonaolt", 2},
                      Sequence{"log_off_while_running", "alnlnt", 1},
                      Sequence{"terminate_twice", "tt", 0},
                      Sequence{"left_running", "la", 0}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(Runner, ASecondStartIsRefusedAndTheStopMessageCounts)
{
    RecordingSink sink;
    Runner runner(sink, quietTuning());
    ASSERT_TRUE(runtest::start(runner, firstOrderLag(1000, 0.05, 0.0, zelk::Forward), sink));
    // Preparing works while another run is going; it is start() that refuses, and the run under
    // way must go on undisturbed.
    auto second = runner.prepare(firstOrderLag(1000, 0.05, 0.0, zelk::Forward));
    ASSERT_TRUE(second);
    const auto refused = runner.start(std::move(*second));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.why(), "a run is already under way");
    std::this_thread::sleep_for(50ms);
    runtest::post(sink, runner.stop());
    const RunStats s = runner.lastRunStats();
    char want[200];
    std::snprintf(want, sizeof want, "Run stopped at t = %.3f s after %lld steps, ", s.TimeReachedSeconds,
                  static_cast<long long>(s.Steps));
    // The stop message has to be the last one. Its numbers vary from run to run, so the expected
    // text is built from the same statistics, for example "Run stopped at t = 0.049 s after 50
    // steps, " and then the text on late steps.
    EXPECT_EQ(sink.infos().back(), want + lateStepsText(s.Overruns, s.Stalls, s.LongestStallMs));
    EXPECT_EQ(sink.countInfo("Run thread: normal scheduling"), 1);
    EXPECT_TRUE(sink.criticals().empty());
}

} // namespace
