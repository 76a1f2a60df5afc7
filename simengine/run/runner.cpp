/*
 * Runs the plant in real time on a dedicated thread and gives the controlling thread the means to
 * start, watch and stop it. prepare checks a configuration and builds what the run needs; start
 * moves that into Impl, launches the thread and opens its gate; stop joins it and gathers the
 * statistics. Each step waits for its release time, reads inputs, steps the plant, writes outputs,
 * then hands the values to the snapshot, the log and the history. While the thread runs, the two
 * sides share only atomics, the snapshot under its mutex, and the writer's and history's own
 * exchanges.
 */
#include "simengine/run/runner.h"

#include "simengine/model/limits.h"
#include "simengine/model/names.h"
#include "simengine/run/discretize.h"
#include "simengine/run/io_history.h"
#include "simengine/run/lateness.h"
#include "simengine/run/plant_stepper.h"
#include "simengine/run/port_bank.h"
#include "simengine/run/real_time_setup.h"
#include "simengine/run/run_writer.h"

#include <sys/prctl.h>
#include <time.h>

#include <algorithm>
#include <cerrno>
#include <array>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <semaphore>
#include <thread>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace plexa {

namespace {

constexpr std::int64_t NsPerSecond = 1'000'000'000;
constexpr std::size_t MessageCapacity = 64;
constexpr std::size_t LogRowCapacity = 1 << 16; // over 3 s of rows at 20 kHz
constexpr std::int64_t MaxSleepSliceNs = 20'000'000; // how soon a sleeping run sees stop

std::int64_t monotonicNs() noexcept
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * NsPerSecond + ts.tv_nsec;
}

void sleepUntilNs(std::int64_t t) noexcept
{
    timespec ts{};
    ts.tv_sec = static_cast<time_t>(t / NsPerSecond);
    ts.tv_nsec = static_cast<long>(t % NsPerSecond);
    // The wake time is absolute, on the same clock as monotonicNs, so repeating the call after a
    // signal does not lengthen the sleep. The error comes back as the return value, not in errno.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
    }
}

void cpuRelax() noexcept
{
#if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
#endif
}

// Release time of step k after the start, without overflow for any run
// length and without drift: time comes from the step count.
std::int64_t releaseOffsetNs(std::int64_t k, std::int64_t hz) noexcept
{
    // Whole seconds are split off so that only a remainder below hz is multiplied by a billion.
    // For k = 5 at 3 Hz: one second plus 2 * 1000000000 / 3, which is 1666666666 ns.
    return (k / hz) * NsPerSecond + ((k % hz) * NsPerSecond) / hz;
}

std::int32_t timeMs(std::int64_t k, int hz) noexcept
{
    // Computed in 64 bits, then held at the 32-bit maximum, which is reached after about 24.8
    // days; the time stops there instead of turning negative.
    const std::int64_t ms = k * 1000 / hz;
    return static_cast<std::int32_t>(std::min<std::int64_t>(ms, INT32_MAX));
}

const char* ioUpdateName(int method) noexcept
{
    switch (method) {
    case zelk::PushAll: return "push all";
    case zelk::PushPeriodic: return "push periodic";
    case zelk::RequestOnly: return "request only";
    default: return "unknown";
    }
}

std::uint64_t packIoUpdate(int method, int periodMs) noexcept
{
    // Method in the upper half, period in the lower, so the run thread gets a matching pair from a
    // single atomic load and never a new method with an old period.
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(method)) << 32) |
           static_cast<std::uint32_t>(periodMs);
}

} // namespace

void overrunText(char* out, std::size_t size, long long fresh, long long total) noexcept
{
    std::snprintf(out, size, "%lld %s (%lld in all)", fresh,
                  fresh == 1 ? "step overran its deadline" : "steps overran their deadline", total);
}

std::string lateStepsText(long long lateSteps, long long stalls, double longestMs)
{
    if (lateSteps <= 0)
        return "no late steps";
    char longest[32];
    // Fewer decimals as the value grows: 0.034 prints as 0.03, 3.46 as 3.5 and 12.3 as 12.
    std::snprintf(longest, sizeof longest, longestMs >= 10.0 ? "%.0f" : longestMs >= 1.0 ? "%.1f" : "%.2f",
                  longestMs);
    return std::to_string(lateSteps) + (lateSteps == 1 ? " late step in " : " late steps in ") +
           std::to_string(stalls) + (stalls == 1 ? " stall" : " stalls") + ", longest " + longest + " ms";
}

struct Runner::Impl {
    Impl(MessageSink& s, const RunTuning& t) : tuning(t), writer(s, LogRowCapacity, MessageCapacity) {}

    RunTuning tuning;

    // ---- set up by start(), then owned by the run thread until join ----
    std::unique_ptr<PlantStepper> stepper;
    PortBank ports;
    int hz = 1;
    int numInputs = 0;
    int numOutputs = 0;
    zelk::IoSnapshot snapshotTemplate{};
    LatenessHistogram lateness;
    StallCounter stalls;
    SpinSizer spin;
    std::int64_t lateByAPeriod = 0;     // steps that started more than a period late
    std::int64_t wakesLateByAPeriod = 0; // of those, the ones that had slept: a stall's first
    RealTimeSetup realTime;
    std::binary_semaphore released{0}; // the run thread waits for it: placed and announced first

    std::thread runThread;
    // Belongs to the controlling thread. It stays true after the run thread has left its loop on
    // its own, until stop() has joined the thread.
    bool isRunning = false;
    std::atomic<bool> stopRequested{false};
    // The run thread left its loop on its own (a plant that cannot go on);
    // stop() still joins it and reports.
    std::atomic<bool> ended{false};
    std::atomic<std::uint64_t> ioUpdate{packIoUpdate(zelk::PushAll, 1)};
    // Counts requests upwards; the run thread compares it with its own count of those served and
    // never writes it.
    std::atomic<std::uint64_t> requests{0};

    // Live counters, written by the run thread only.
    std::atomic<std::int64_t> steps{0};
    std::atomic<std::int64_t> overruns{0};
    // Filled in two parts: start() records how the thread was placed, collectStats() adds the rest
    // after the join. During a run only the first part holds values.
    RunStats stats;

    RunWriter writer;

    // The newest snapshot not yet fetched: the panel shows the latest
    // values, and every step is in the IO log anyway. The run thread only
    // ever try-locks, so a slow reader costs it a deferred snapshot, never
    // a wait.
    std::mutex snapMutex;
    zelk::IoSnapshot snap{};
    bool snapWaiting = false;
    // Snapshots overwritten by a newer one before they were fetched.
    std::int64_t snapSuperseded = 0;

    // Every step, thinned, for CallFetchIOHistory.
    IoHistory history;
    zelk::IoSnapshot historyRow{};

    // ---- the run thread's own, for one run ----
    struct Loop {
        std::int64_t periodNs = 0;
        // The time of step 0 on the monotonic clock. Every release is derived from it, so moving
        // it shifts all later deadlines together.
        std::int64_t t0 = 0;
        std::int64_t lastReportNs = 0;
        std::int64_t reportedOverruns = 0;
        std::int64_t localOverruns = 0;
        std::uint64_t served = 0;
        // All bits set, which no valid method and period pack to, so the first step always takes
        // the setting as new.
        std::uint64_t lastIoUpdate = ~std::uint64_t{0};
        std::int64_t nextSnapMs = 0;
        // A snapshot was due but the reader held the lock; the next step tries again with its own
        // values.
        bool snapshotPending = false;
        bool reportedNonFinite = false;
    };

    // The record of step k: names and counts from the template, then values.
    void fillRow(zelk::IoSnapshot& s, const InputVector& u, const OutputVector& y, std::int64_t k) const noexcept
    {
        // Copying the whole template leaves nothing of the earlier record behind in entries beyond
        // the plant's inputs and outputs.
        s = snapshotTemplate;
        for (int i = 0; i < numInputs; ++i)
            s.IoInputValues[i] = static_cast<float>(u[i]);
        for (int j = 0; j < numOutputs; ++j)
            s.IoOutputValues[j] = static_cast<float>(y[j]);
        s.TimeMs = timeMs(k, hz);
    }

    // The run thread's one way to say something: into the writer's ring.
    void post(bool critical, const char* text) noexcept { writer.post(critical, text); }

    bool pushSnapshot(const InputVector& u, const OutputVector& y, std::int64_t k) noexcept
    {
        // On false nothing has been written or counted, and the caller has to try again at a later
        // step.
        if (!snapMutex.try_lock())
            return false;
        if (snapWaiting)
            ++snapSuperseded;
        snapWaiting = true;
        fillRow(snap, u, y, k);
        snapMutex.unlock();
        return true;
    }

    enum class Wait { Stopped, Waited, Behind };

    // Sleeps, then spins, until the deadline (or a stop).
    Wait waitForRelease(std::int64_t deadline) noexcept
    {
        // Read once, so a wake-up measured below changes the spin from the next call on, not
        // during this one.
        const std::int64_t spinNs = spin.spinNs();
        for (bool waited = false;; waited = true) {
            const std::int64_t now = monotonicNs();
            // Tested before the stop flag. Behind means the deadline had already passed on the
            // first look, so this call neither slept nor spun.
            if (now >= deadline)
                return waited ? Wait::Waited : Wait::Behind;
            if (stopRequested.load(std::memory_order_relaxed))
                return Wait::Stopped;
            if (deadline - now <= spinNs) {
                cpuRelax();
                continue;
            }
            const std::int64_t wake = deadline - spinNs;
            // Long waits are cut up so the stop flag is looked at in between. With 50 ms to go and
            // a 20 us spin, it sleeps 20 ms twice, then just under 10 ms up to the wake time, then
            // spins. Only that last sleep is measured, as the others do not aim at the wake time.
            if (wake - now > MaxSleepSliceNs) {
                sleepUntilNs(now + MaxSleepSliceNs);
                continue;
            }
            sleepUntilNs(wake);
            // How late this sleep ended sizes the spin of the next ones.
            spin.addWake(monotonicNs() - wake);
        }
    }

    Loop beginLoop() noexcept
    {
        Loop loop;
        loop.periodNs = NsPerSecond / hz;
        // Never spin a whole period: a real-time thread that never sleeps
        // is throttled by the kernel for tens of milliseconds each second.
        std::int64_t window = loop.periodNs <= tuning.ShortPeriod.count()
                                  ? std::min<std::int64_t>(tuning.SpinWindow.count(), loop.periodNs / 2)
                                  : 0;
        // The budget is a share of the period: 0.1 of a 50000 ns period would limit the spin to
        // 5000 ns. It can only lower the window, never widen it.
        if (tuning.SizeSpin)
            window = std::min(window,
                              static_cast<std::int64_t>(tuning.SpinBudget * static_cast<double>(loop.periodNs)));
        spin.reset(window, tuning.SpinMargin.count(), tuning.SizeSpin);
        loop.t0 = monotonicNs();
        // Dated one second back so the first late step can be reported straight away.
        loop.lastReportNs = loop.t0 - NsPerSecond;
        loop.served = requests.load(std::memory_order_relaxed);
        return loop;
    }

    // How late step k started after its release.
    void countWakeUp(const Loop& loop, std::int64_t release, Wait wait) noexcept
    {
        // Taken afresh, since the wait returns some time after its own last look at the clock.
        const std::int64_t startNs = monotonicNs();
        lateness.add(startNs - release);
        if (startNs - release > loop.periodNs) {
            ++lateByAPeriod;
            // A step still behind from the one before it is the same
            // stall, not another late wake-up.
            if (wait == Wait::Waited)
                ++wakesLateByAPeriod;
        }
    }

    void stepPlant(Loop& loop, std::int64_t k, const InputVector& u, OutputVector& y) noexcept
    {
        stepper->step(u, y);
        // The flag limits this to one message per run, because a diverged plant would otherwise
        // post at every step. The run itself goes on unless the stepper halts.
        if (!loop.reportedNonFinite && !y.allFinite()) {
            loop.reportedNonFinite = true;
            char text[128];
            std::snprintf(text, sizeof text, "Plant outputs are no longer finite at t = %.3f s: the plant diverges",
                          static_cast<double>(k) / hz);
            post(true, text);
        }
    }

    // The step to the panel (a snapshot when one is due), the IO log and
    // the history.
    void handOut(Loop& loop, std::int64_t k, const InputVector& u, const OutputVector& y) noexcept
    {
        const std::uint64_t io = ioUpdate.load(std::memory_order_relaxed);
        const int method = static_cast<int>(io >> 32);
        const int periodMs = static_cast<int>(io & 0xFFFFFFFFu);
        const std::int64_t nowMs = k * 1000 / hz;
        if (io != loop.lastIoUpdate) {
            // A changed setting makes a periodic snapshot due at this very step instead of after
            // what was left of the old period.
            loop.lastIoUpdate = io;
            loop.nextSnapMs = nowMs;
        }
        bool want = loop.snapshotPending;
        const std::uint64_t asked = requests.load(std::memory_order_relaxed);
        const bool request = asked != loop.served;
        want = want || request || method == zelk::PushAll;
        // Compared as k * 1000 against ms * hz, so a step that falls between whole milliseconds is
        // not judged by its rounded time.
        if (method == zelk::PushPeriodic && k * 1000 >= loop.nextSnapMs * hz) {
            want = true;
            loop.nextSnapMs += std::max(1, periodMs);
            // Happens when the period is shorter than a step. At 100 Hz with 3 ms, step 1 is at 10
            // ms and the due time only moves from 3 to 6, so it is set to 13. Each step then gives
            // one snapshot and no backlog builds up.
            if (loop.nextSnapMs * hz <= k * 1000)
                loop.nextSnapMs = nowMs + std::max(1, periodMs);
        }
        if (want) {
            if (pushSnapshot(u, y, k)) {
                loop.snapshotPending = false;
                // One request is ticked off per snapshot, so three requests made at once are
                // answered by three steps in a row. A failed push leaves the request open.
                if (request)
                    ++loop.served;
            } else {
                loop.snapshotPending = true;
            }
        }

        // Done at every step whatever the update method; the method governs the snapshots only.
        writer.pushRow(k, u, y);
        if (history.due()) {
            fillRow(historyRow, u, y, k);
            history.push(historyRow); // a full ring drops it: a gap in TimeMs
        }
    }

    // Whether step k ended after the next release; late steps reported at
    // most once a second.
    void countLateness(Loop& loop, std::int64_t k) noexcept
    {
        const std::int64_t f = hz;
        const std::int64_t endNs = monotonicNs();
        // A step's deadline is the release of the step after it. At 1000 Hz step 0 has to end
        // within 1 ms of t0.
        const std::int64_t nextRelease = loop.t0 + releaseOffsetNs(k + 1, f);
        if (endNs <= nextRelease) {
            stalls.onTime();
        } else {
            stalls.late(nextRelease, endNs);
            // The loop's own counter is the one that counts; the atomic is a copy for other
            // threads to read.
            overruns.store(++loop.localOverruns, std::memory_order_relaxed);
            if (endNs - nextRelease > NsPerSecond) {
                // Hopelessly behind (suspended, debugger): deadlines start
                // afresh instead of racing through the missed steps.
                loop.t0 = endNs - releaseOffsetNs(k + 1, f);
                char text[128];
                std::snprintf(text, sizeof text, "Run fell %.0f ms behind at t = %.3f s; deadlines start again from now",
                              static_cast<double>(endNs - nextRelease) / 1e6, static_cast<double>(k) / hz);
                post(true, text);
            }
        }
        // Late steps in between are gathered into one message: 3 reported before and 10 now reads
        // as 7 steps, 10 in all. Those still unreported when the run ends appear in the total that
        // stop() gives.
        if (loop.localOverruns != loop.reportedOverruns && endNs - loop.lastReportNs >= NsPerSecond) {
            char text[128];
            overrunText(text, sizeof text, static_cast<long long>(loop.localOverruns - loop.reportedOverruns),
                        static_cast<long long>(loop.localOverruns));
            post(true, text);
            loop.reportedOverruns = loop.localOverruns;
            loop.lastReportNs = endNs;
        }
    }

    void runLoop() noexcept
    {
        released.acquire();
        prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL); // the sleeps end when asked, not up to 50 us later
        Loop loop = beginLoop();
        InputVector u = InputVector::Zero();
        OutputVector y = OutputVector::Zero();
        for (std::int64_t k = 0; !stopRequested.load(std::memory_order_relaxed); ++k) {
            // Worked out anew from k and t0 at each step, so the lateness of one step is not
            // carried into later deadlines.
            const std::int64_t release = loop.t0 + releaseOffsetNs(k, hz);
            const Wait wait = waitForRelease(release);
            if (wait == Wait::Stopped)
                break;
            countWakeUp(loop, release, wait);
            ports.readInputs(k, hz, u);
            stepPlant(loop, k, u, y);
            // The halted step is left out: its outputs are not written, logged or counted. The
            // thread only raises the flag, as it cannot join itself.
            if (stepper->halted()) {
                ended.store(true);
                break;
            }
            ports.writeOutputs(y);
            // The count includes this step while the time is the step's own: after the first step
            // they are 1 and 0 s.
            ports.publish(k + 1, static_cast<double>(k) / hz);
            handOut(loop, k, u, y);
            countLateness(loop, k);
            // Stored last, so a step counts only once its outputs and records have been handed on.
            steps.store(k + 1, std::memory_order_relaxed);
        }
    }

    // The snapshot's names and counts, and a note for each plant signal no
    // pseudo port carries.
    void takeNames(const RunConfig& config, std::array<std::string, zelk::MaxInputs>& inputNames,
                   std::array<std::string, zelk::MaxOutputs>& outputNames, Report& report)
    {
        const PlantModel& plant = config.Plant;
        snapshotTemplate = zelk::IoSnapshot{};
        snapshotTemplate.NumIoInputs = plant.NumInputs;
        snapshotTemplate.NumIoOutputs = plant.NumOutputs;
        // The plant's names are already in the snapshot's form.
        for (int i = 0; i < plant.NumInputs; ++i) {
            snapshotTemplate.IoInputNames[i] = plant.InputNames[static_cast<std::size_t>(i)];
            inputNames[static_cast<std::size_t>(i)] = nameOf(plant.InputNames[static_cast<std::size_t>(i)]);
        }
        for (int j = 0; j < plant.NumOutputs; ++j) {
            snapshotTemplate.IoOutputNames[j] = plant.OutputNames[static_cast<std::size_t>(j)];
            outputNames[static_cast<std::size_t>(j)] = nameOf(plant.OutputNames[static_cast<std::size_t>(j)]);
        }
        // Marks which plant signals have a pseudo port, so that those left unmarked can be named
        // to the user.
        std::array<bool, zelk::MaxInputs> inputCarried{};
        std::array<bool, zelk::MaxOutputs> outputCarried{};
        for (const RunPseudoPort& p : config.PseudoPorts) {
            if (p.PlantIndex < 0)
                continue;
            if (p.Spec.IsInput)
                inputCarried[static_cast<std::size_t>(p.PlantIndex)] = true;
            else
                outputCarried[static_cast<std::size_t>(p.PlantIndex)] = true;
        }
        for (int i = 0; i < plant.NumInputs; ++i)
            if (!inputCarried[static_cast<std::size_t>(i)])
                report.note("Plant input " + inputNames[static_cast<std::size_t>(i)] +
                            " is carried by no pseudo port: it reads 0");
        for (int j = 0; j < plant.NumOutputs; ++j)
            if (!outputCarried[static_cast<std::size_t>(j)])
                report.note("Plant output " + outputNames[static_cast<std::size_t>(j)] +
                            " is carried by no pseudo port");
    }

    // Must run while no run thread exists: the histogram and the plain counters have no protection
    // of their own.
    void resetCounters(const RunConfig& config)
    {
        {
            std::lock_guard lock(snapMutex);
            // A snapshot of the previous run that nobody fetched is dropped here and cannot be
            // taken for one of the new run.
            snapWaiting = false;
            snapSuperseded = 0;
        }
        ioUpdate.store(packIoUpdate(config.IoUpdateMethod, config.IoUpdatePeriodMs));
        requests.store(0);
        steps.store(0);
        overruns.store(0);
        writer.resetCounters();
        lateness.clear();
        stalls.clear();
        lateByAPeriod = 0;
        wakesLateByAPeriod = 0;
        stats = RunStats{};
        stopRequested.store(false);
        ended.store(false);
    }

    void collectStats()
    {
        // Called after the join, which makes the run thread's plain fields readable here. The
        // fields are set one by one so that what start() stored is kept.
        RunStats& s = stats;
        s.Steps = steps.load();
        s.Overruns = overruns.load();
        s.Stalls = stalls.stalls();
        s.LongestStallMs = static_cast<double>(stalls.longestNs()) / 1e6;
        s.StepsLateByAPeriod = lateByAPeriod;
        s.WakeUpsLateByAPeriod = wakesLateByAPeriod;
        s.SpinUs = static_cast<double>(spin.spinNs()) / 1e3;
        // Step k belongs to time k / hz, so the last of 1000 steps at 1000 Hz is at 0.999 s. With
        // no steps done the time is 0.
        s.TimeReachedSeconds = s.Steps > 0 ? static_cast<double>(s.Steps - 1) / hz : 0.0;
        s.NewtonFailures = stepper->failedSteps();
        s.LostLogRows = writer.lostRows();
        {
            std::lock_guard lock(snapMutex);
            s.SupersededSnapshots = snapSuperseded;
        }
        s.LatenessMedianUs = lateness.quantileUs(0.5);
        s.LatenessP99Us = lateness.quantileUs(0.99);
        s.LatenessMaxUs = lateness.maxUs();
        const auto clamped = ports.device() ? ports.device()->clampedInputs() : std::nullopt;
        s.ClampedInputs = clamped.value_or(0);
    }
};

Runner::Runner(MessageSink& sink, const RunTuning& tuning) : m_impl(std::make_unique<Impl>(sink, tuning)) {}

Runner::~Runner()
{
    terminate();
}

bool Runner::validDiscretization(int method) noexcept
{
    return knownDiscretization(method);
}

bool Runner::validIoUpdate(int method, int periodMs) noexcept
{
    // The period matters for periodic pushes alone; with the other methods any value is accepted
    // and ignored.
    if (method == zelk::PushPeriodic)
        return periodMs >= MinIoUpdatePeriodMs;
    return method == zelk::PushAll || method == zelk::RequestOnly;
}

struct PreparedRun::State {
    RunConfig Config;
    std::unique_ptr<PlantStepper> Stepper;
    PortBank Ports;
};

// Defined here, after State, because the pointer to it can only be destroyed where the type is
// complete.
PreparedRun::PreparedRun() = default;
PreparedRun::~PreparedRun() = default;
PreparedRun::PreparedRun(PreparedRun&&) noexcept = default;
PreparedRun& PreparedRun::operator=(PreparedRun&&) noexcept = default;

const RunConfig& PreparedRun::config() const
{
    return m_state->Config;
}

// Builds everything in a separate State and leaves the Runner untouched, so a refusal here does
// not disturb a run that is under way.
Result<PreparedRun> Runner::prepare(const RunConfig& config) const
{
    const PlantModel& plant = config.Plant;
    if (auto rate = checkFrequency(plant.Frequency); !rate)
        return rate.refusal();
    // These counts later bound the loops over the fixed name and value arrays, so nothing outside
    // the limits may get past this point.
    if (plant.NumInputs < 0 || plant.NumInputs > zelk::MaxInputs || plant.NumOutputs < 0 ||
        plant.NumOutputs > zelk::MaxOutputs || plant.NumStates < 0 || plant.NumStates > zelk::MaxStates)
        return because("the plant's sizes are out of range");
    if (!validDiscretization(config.DiscretizationMethod))
        return because("unknown discretization method");
    if (!validIoUpdate(config.IoUpdateMethod, config.IoUpdatePeriodMs))
        return because("invalid IO update method or period");
    auto state = std::make_unique<PreparedRun::State>();
    state->Config = config;
    auto stepper = makePlantStepper(plant, config.DiscretizationMethod, config.InitialState);
    if (!stepper)
        return stepper.refusal();
    state->Stepper = std::move(*stepper);
    if (auto ports = state->Ports.setup(config); !ports)
        return ports.refusal();
    PreparedRun run;
    run.m_state = std::move(state);
    return run;
}

Result<Report> Runner::start(PreparedRun run)
{
    Impl& d = *m_impl;
    // A run that ended on its own is tidied up first, its stop reported.
    Report ended;
    if (d.isRunning && d.ended.load())
        ended = stop();
    if (d.isRunning)
        return because("a run is already under way");
    if (!run)
        return because("the run was not prepared");
    const RunConfig& config = run.config();
    // Started while still owned by the prepared run: on a refusal the Runner keeps its earlier
    // stepper and ports.
    if (auto started = run.m_state->Stepper->start(d.writer); !started)
        return started.refusal();
    // Only the stepper and the ports are moved out. config still refers to the State held by run,
    // which lives until this function returns.
    d.stepper = std::move(run.m_state->Stepper);
    d.ports = std::move(run.m_state->Ports);
    const PlantModel& plant = config.Plant;
    d.hz = plant.Frequency;
    d.numInputs = plant.NumInputs;
    d.numOutputs = plant.NumOutputs;
    Report report = std::move(ended);
    std::array<std::string, zelk::MaxInputs> inputNames;
    std::array<std::string, zelk::MaxOutputs> outputNames;
    d.takeNames(config, inputNames, outputNames, report);
    // Comes before the thread exists and before the placement results are stored, since it clears
    // the whole of stats.
    d.resetCounters(config);
    // Returns once the writer has set the header and sized the row ring, so the first step can
    // already push its row.
    d.writer.beginRun(plant.Frequency, plant.NumInputs, inputNames, plant.NumOutputs, outputNames);

    RealTimeRequest request;
    request.AskRealTime = d.tuning.AskRealTime;
    request.RealTimePriority = d.tuning.RealTimePriority;
    request.LockMemory = d.tuning.LockMemory;
    request.HoldWakeLatency = d.tuning.HoldWakeLatency;
    d.realTime.beforeThread(request);
    d.history.beginRun(plant.Frequency);
    d.ports.beginRun();
    d.isRunning = true;
    // The thread waits at its gate until it is placed and the start is announced.
    d.runThread = std::thread([&d] { d.runLoop(); });
    // The placement needs the thread's handle, so it can only follow the launch; the closed gate
    // keeps step 0 from running under the old scheduling.
    d.realTime.onThread(d.runThread);
    d.stats.RunCpu = d.realTime.runCpu();
    d.stats.MemoryLocked = d.realTime.memoryLocked();
    d.stats.WakeLatencyHeld = d.realTime.wakeLatencyHeld();
    d.stats.RealTime = d.realTime.realTime();

    char text[160];
    std::snprintf(text, sizeof text, "Run started: %d Hz, %s, %s%s", plant.Frequency,
                  plant.IsDiscrete ? "discrete plant" : discretizationName(config.DiscretizationMethod),
                  plant.IsNonlinear ? "nonlinear, " : "", ioUpdateName(config.IoUpdateMethod));
    // The outcome is joined on as a string, so the fixed buffer's size does not cut it.
    report.note(std::string(text) + "; " + d.realTime.outcome());
    report.note(d.realTime.schedulingText());
    // Opens the gate. What was set up above is visible to the run thread through this release and
    // its acquire.
    d.released.release();
    return report;
}

Report Runner::stop()
{
    Impl& d = *m_impl;
    Report report;
    if (!d.isRunning)
        return report;
    // Seen at the latest when the current sleep slice ends, after which the join returns. A run
    // that ended on its own has already left its loop and is joined just the same.
    d.stopRequested.store(true);
    d.runThread.join();
    d.isRunning = false;
    d.realTime.release();
    d.writer.endRun(); // the run's messages and rows reach the sink first
    const Status finished = d.stepper->finish();
    // Has to follow both the join and endRun: the writer's count of lost rows is final only then.
    d.collectStats();

    const RunStats& s = d.stats;
    char text[zelk::MsgTextWidth];
    std::snprintf(text, sizeof text, "Run stopped at t = %.3f s after %lld steps, ", s.TimeReachedSeconds,
                  static_cast<long long>(s.Steps));
    std::string stopped = text + lateStepsText(s.Overruns, s.Stalls, s.LongestStallMs);
    // Without a device, or with one that gives no count, the text leaves clamping out instead of
    // reporting 0.
    if (const auto clamped = d.ports.device() ? d.ports.device()->clampedInputs() : std::nullopt)
        stopped += ", " + std::to_string(*clamped) + " written inputs clamped";
    report.note(stopped);
    if (s.LostLogRows > 0)
        report.problem(because("IO log lost " + std::to_string(s.LostLogRows) + " rows: the disk did not keep up"));
    if (!finished)
        report.problem(finished.refusal());
    if (const auto lost = d.writer.lostMessages(); lost > 0)
        report.problem(because(std::to_string(lost) + " run messages were lost"));
    return report;
}

bool Runner::running() const noexcept
{
    return m_impl->isRunning && !m_impl->ended.load();
}

bool Runner::endedOnItsOwn() const noexcept
{
    return m_impl->isRunning && m_impl->ended.load();
}

Status Runner::setIoUpdate(int method, int periodMs)
{
    if (!validIoUpdate(method, periodMs))
        return because("invalid IO update method or period");
    // Taken up by the run thread at its next step. A later start() replaces it with the setting in
    // its own configuration.
    m_impl->ioUpdate.store(packIoUpdate(method, periodMs));
    return {};
}

Status Runner::requestIoUpdate()
{
    Impl& d = *m_impl;
    if (!d.isRunning)
        return because("no run is under way");
    // Adds to the count rather than setting a flag, so requests made before the next step are not
    // merged into one.
    d.requests.fetch_add(1);
    return {};
}

bool Runner::hasSnapshot()
{
    std::lock_guard lock(m_impl->snapMutex);
    return m_impl->snapWaiting;
}

void Runner::fetchSnapshot(zelk::IoSnapshot* snapshot)
{
    if (!snapshot)
        return;
    Impl& d = *m_impl;
    std::lock_guard lock(d.snapMutex);
    // With nothing new the caller's record is left as it was, so hasSnapshot has to be asked to
    // tell the two cases apart.
    if (!d.snapWaiting)
        return;
    *snapshot = d.snap;
    d.snapWaiting = false;
}

Status Runner::enableIoLog(const std::string& path)
{
    // May be called during a run: the writer opens the file between its commands, and rows start
    // with a step after that.
    return m_impl->writer.enable(path);
}

void Runner::disableIoLog()
{
    m_impl->writer.disable();
}

std::int32_t Runner::fetchHistory(zelk::IoSnapshot* rows, std::int32_t maxRows)
{
    if (!rows || maxRows <= 0)
        return 0;
    return m_impl->history.fetch(rows, maxRows);
}

Report Runner::terminate()
{
    // The run has to end before the history is released and the writer shut down, because its
    // thread uses both until the join.
    Report report = stop();
    m_impl->history.release();
    m_impl->writer.disable();
    m_impl->writer.shutdown();
    return report;
}

RunStats Runner::lastRunStats() const
{
    // The full figures are there once stop() has returned, and stay until the next start().
    return m_impl->stats;
}

std::int64_t Runner::stepsDone() const noexcept
{
    // Can be read during a run; the value may trail the run thread by a step.
    return m_impl->steps.load(std::memory_order_relaxed);
}

} // namespace plexa
