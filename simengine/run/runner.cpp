#include "simengine/run/runner.h"

#include "simengine/device.h"
#include "simengine/limits.h"
#include "simengine/names.h"
#include "simengine/run/io_history.h"
#include "simengine/run/lateness.h"
#include "simengine/run/plant_stepper.h"
#include "simengine/run/port_bank.h"
#include "simengine/run/run_thread_setup.h"
#include "simengine/run/run_writer.h"

#include <pthread.h>
#include <sched.h>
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
#include <cstdlib>
#include <mutex>
#include <semaphore>
#include <thread>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace plexa {

SignalSources deviceSignals() noexcept
{
    return SignalSources{&testSignalVolts, &testSignalBits};
}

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
    return (k / hz) * NsPerSecond + ((k % hz) * NsPerSecond) / hz;
}

std::int32_t timeMs(std::int64_t k, int hz) noexcept
{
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
    std::snprintf(longest, sizeof longest, longestMs >= 10.0 ? "%.0f" : longestMs >= 1.0 ? "%.1f" : "%.2f",
                  longestMs);
    return std::to_string(lateSteps) + (lateSteps == 1 ? " late step in " : " late steps in ") +
           std::to_string(stalls) + (stalls == 1 ? " stall" : " stalls") + ", longest " + longest + " ms";
}

struct Runner::Impl {
    Impl(MessageSink& s, const RunTuning& t, const SignalSources& sig)
        : sink(s), tuning(t), signals(sig), writer(s, LogRowCapacity, MessageCapacity)
    {
    }

    MessageSink& sink;
    RunTuning tuning;
    SignalSources signals;

    // ---- set up by start(), then owned by the run thread until join ----
    PlantStepper stepper;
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
    MemoryLock memoryLock;
    std::binary_semaphore released{0}; // the run thread waits for it: pinned and announced first

    std::thread runThread;
    bool isRunning = false;
    std::atomic<bool> stopRequested{false};
    std::atomic<std::uint64_t> ioUpdate{packIoUpdate(zelk::PushAll, 1)};
    std::atomic<std::uint64_t> requests{0};

    // Live counters, written by the run thread only.
    std::atomic<std::int64_t> steps{0};
    std::atomic<std::int64_t> overruns{0};
    std::atomic<bool> realTime{false};
    RunStats stats;

    RunWriter writer;

    // The newest snapshot not yet fetched: the panel shows the latest
    // values, and every step is in the IO log anyway. The run thread only
    // ever try-locks, so a slow reader costs it a deferred snapshot, never
    // a wait.
    std::mutex snapMutex;
    zelk::IoSnapshot snap{};
    bool snapWaiting = false;
    std::int64_t snapSuperseded = 0;

    // Every step, thinned, for CallFetchIOHistory.
    IoHistory history;
    zelk::IoSnapshot historyRow{};

    // The record of step k: names and counts from the template, then values.
    void fillRow(zelk::IoSnapshot& s, const InputVector& u, const OutputVector& y, std::int64_t k) const noexcept
    {
        s = snapshotTemplate;
        for (int i = 0; i < numInputs; ++i)
            s.IoInputValues[i] = static_cast<float>(u[i]);
        for (int j = 0; j < numOutputs; ++j)
            s.IoOutputValues[j] = static_cast<float>(y[j]);
        s.TimeMs = timeMs(k, hz);
    }

    void post(bool critical, const char* text) noexcept { writer.post(critical, text); }

    bool pushSnapshot(const InputVector& u, const OutputVector& y, std::int64_t k) noexcept
    {
        if (!snapMutex.try_lock())
            return false;
        if (snapWaiting)
            ++snapSuperseded;
        snapWaiting = true;
        fillRow(snap, u, y, k);
        snapMutex.unlock();
        return true;
    }

    void setupScheduling() noexcept
    {
        pthread_setname_np(pthread_self(), "plexa-run");
        prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
        bool granted = false;
        int priority = 0;
        if (tuning.AskRealTime) {
            const int lo = sched_get_priority_min(SCHED_FIFO);
            const int hi = sched_get_priority_max(SCHED_FIFO);
            priority = std::clamp(tuning.RealTimePriority, lo, hi);
            sched_param param{};
            param.sched_priority = priority;
            granted = pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0;
        }
        realTime.store(granted, std::memory_order_relaxed);
        char text[128];
        if (granted)
            std::snprintf(text, sizeof text, "Run thread: real-time scheduling (SCHED_FIFO, priority %d)", priority);
        else
            std::snprintf(text, sizeof text, "Run thread: normal scheduling (%s)",
                          tuning.AskRealTime ? "real-time scheduling not granted" : "real-time not asked for");
        post(false, text);
    }

    enum class Wait { Stopped, Waited, Behind };

    Wait waitUntil(std::int64_t deadline) noexcept
    {
        const std::int64_t spinNs = spin.spinNs();
        for (bool waited = false;; waited = true) {
            const std::int64_t now = monotonicNs();
            if (now >= deadline)
                return waited ? Wait::Waited : Wait::Behind;
            if (stopRequested.load(std::memory_order_relaxed))
                return Wait::Stopped;
            if (deadline - now <= spinNs) {
                cpuRelax();
                continue;
            }
            const std::int64_t wake = deadline - spinNs;
            if (wake - now > MaxSleepSliceNs) {
                sleepUntilNs(now + MaxSleepSliceNs);
                continue;
            }
            sleepUntilNs(wake);
            // How late this sleep ended sizes the spin of the next ones.
            spin.addWake(monotonicNs() - wake);
        }
    }

    void runLoop() noexcept
    {
        released.acquire();
        setupScheduling();
        const std::int64_t f = hz;
        const std::int64_t periodNs = NsPerSecond / f;
        // Never spin a whole period: a real-time thread that never sleeps
        // is throttled by the kernel for tens of milliseconds each second.
        std::int64_t window = periodNs <= tuning.ShortPeriod.count()
                                  ? std::min<std::int64_t>(tuning.SpinWindow.count(), periodNs / 2)
                                  : 0;
        if (tuning.SizeSpin)
            window = std::min(window, static_cast<std::int64_t>(tuning.SpinBudget * static_cast<double>(periodNs)));
        spin.reset(window, tuning.SpinMargin.count(), tuning.SizeSpin);
        std::int64_t t0 = monotonicNs();
        std::int64_t lastReportNs = t0 - NsPerSecond;
        std::int64_t reportedOverruns = 0;
        std::int64_t localOverruns = 0;
        std::uint64_t served = requests.load(std::memory_order_relaxed);
        std::uint64_t lastIoUpdate = ~std::uint64_t{0};
        std::int64_t nextSnapMs = 0;
        bool snapshotPending = false;
        bool reportedNonFinite = false;
        InputVector u = InputVector::Zero();
        OutputVector y = OutputVector::Zero();

        std::int64_t k = 0;
        for (; !stopRequested.load(std::memory_order_relaxed); ++k) {
            const std::int64_t release = t0 + releaseOffsetNs(k, f);
            const Wait wait = waitUntil(release);
            if (wait == Wait::Stopped)
                break;
            const std::int64_t startNs = monotonicNs();
            lateness.add(startNs - release);
            if (startNs - release > periodNs) {
                ++lateByAPeriod;
                // A step still behind from the one before it is the same
                // stall, not another late wake-up.
                if (wait == Wait::Waited)
                    ++wakesLateByAPeriod;
            }

            ports.readInputs(k, hz, u);
            stepper.step(u, y);
            ports.writeOutputs(y);
            ports.publish(k + 1, static_cast<double>(k) / hz);

            if (!reportedNonFinite && !y.allFinite()) {
                reportedNonFinite = true;
                char text[128];
                std::snprintf(text, sizeof text,
                              "Plant outputs are no longer finite at t = %.3f s: the plant diverges",
                              static_cast<double>(k) / hz);
                post(true, text);
            }

            // Snapshots.
            const std::uint64_t io = ioUpdate.load(std::memory_order_relaxed);
            const int method = static_cast<int>(io >> 32);
            const int periodMs = static_cast<int>(io & 0xFFFFFFFFu);
            const std::int64_t nowMs = k * 1000 / hz;
            if (io != lastIoUpdate) {
                lastIoUpdate = io;
                nextSnapMs = nowMs;
            }
            bool want = snapshotPending;
            const std::uint64_t asked = requests.load(std::memory_order_relaxed);
            const bool request = asked != served;
            want = want || request || method == zelk::PushAll;
            if (method == zelk::PushPeriodic && k * 1000 >= nextSnapMs * hz) {
                want = true;
                nextSnapMs += std::max(1, periodMs);
                if (nextSnapMs * hz <= k * 1000)
                    nextSnapMs = nowMs + std::max(1, periodMs);
            }
            if (want) {
                if (pushSnapshot(u, y, k)) {
                    snapshotPending = false;
                    if (request)
                        ++served;
                } else {
                    snapshotPending = true;
                }
            }

            writer.pushRow(k, u, y);
            if (history.due()) {
                fillRow(historyRow, u, y, k);
                history.push(historyRow); // a full ring drops it: a gap in TimeMs
            }

            const std::int64_t endNs = monotonicNs();
            const std::int64_t nextRelease = t0 + releaseOffsetNs(k + 1, f);
            if (endNs <= nextRelease) {
                stalls.onTime();
            } else {
                stalls.late(nextRelease, endNs);
                overruns.store(++localOverruns, std::memory_order_relaxed);
                if (endNs - nextRelease > NsPerSecond) {
                    // Hopelessly behind (suspended, debugger): deadlines start
                    // afresh instead of racing through the missed steps.
                    t0 = endNs - releaseOffsetNs(k + 1, f);
                    char text[128];
                    std::snprintf(text, sizeof text,
                                  "Run fell %.0f ms behind at t = %.3f s; deadlines start again from now",
                                  static_cast<double>(endNs - nextRelease) / 1e6,
                                  static_cast<double>(k) / hz);
                    post(true, text);
                }
            }
            if (localOverruns != reportedOverruns && endNs - lastReportNs >= NsPerSecond) {
                char text[128];
                overrunText(text, sizeof text, static_cast<long long>(localOverruns - reportedOverruns),
                            static_cast<long long>(localOverruns));
                post(true, text);
                reportedOverruns = localOverruns;
                lastReportNs = endNs;
            }
            steps.store(k + 1, std::memory_order_relaxed);
        }
    }
};

Runner::Runner(MessageSink& sink, const RunTuning& tuning, const SignalSources& signals)
    : m_impl(std::make_unique<Impl>(sink, tuning, signals))
{
}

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
    if (method == zelk::PushPeriodic)
        return periodMs >= MinIoUpdatePeriodMs;
    return method == zelk::PushAll || method == zelk::RequestOnly;
}

struct PreparedRun::State {
    RunConfig Config;
    PlantStepper Stepper;
    PortBank Ports;
};

PreparedRun::PreparedRun() = default;
PreparedRun::~PreparedRun() = default;
PreparedRun::PreparedRun(PreparedRun&&) noexcept = default;
PreparedRun& PreparedRun::operator=(PreparedRun&&) noexcept = default;

const RunConfig& PreparedRun::config() const
{
    return m_state->Config;
}

Result<PreparedRun> Runner::prepare(const RunConfig& config) const
{
    const PlantModel& plant = config.Plant;
    if (auto rate = checkFrequency(plant.Frequency); !rate)
        return rate.refusal();
    if (plant.NumInputs < 0 || plant.NumInputs > zelk::MaxInputs || plant.NumOutputs < 0 ||
        plant.NumOutputs > zelk::MaxOutputs || plant.NumStates < 0 || plant.NumStates > zelk::MaxStates)
        return because("the plant's sizes are out of range");
    if (!validDiscretization(config.DiscretizationMethod))
        return because("unknown discretization method");
    if (!validIoUpdate(config.IoUpdateMethod, config.IoUpdatePeriodMs))
        return because("invalid IO update method or period");
    auto state = std::make_unique<PreparedRun::State>();
    state->Config = config;
    if (auto stepper = state->Stepper.setup(plant, config.DiscretizationMethod, config.InitialState); !stepper)
        return stepper.refusal();
    if (auto ports = state->Ports.setup(config, m_impl->signals); !ports)
        return ports.refusal();
    PreparedRun run;
    run.m_state = std::move(state);
    return run;
}

bool Runner::start(const RunConfig& config)
{
    Result<PreparedRun> run = prepare(config);
    if (!run) {
        m_impl->sink.critical(run.refusal().under("Cannot start").Why);
        return false;
    }
    return start(std::move(*run));
}

bool Runner::start(PreparedRun run)
{
    Impl& d = *m_impl;
    if (d.isRunning) {
        d.sink.info("Already running");
        return false;
    }
    const RunConfig& config = run.config();
    d.stepper = std::move(run.m_state->Stepper);
    d.ports = std::move(run.m_state->Ports);
    const PlantModel& plant = config.Plant;
    d.hz = plant.Frequency;
    d.numInputs = plant.NumInputs;
    d.numOutputs = plant.NumOutputs;
    d.snapshotTemplate = zelk::IoSnapshot{};
    d.snapshotTemplate.NumIoInputs = plant.NumInputs;
    d.snapshotTemplate.NumIoOutputs = plant.NumOutputs;
    // The plant's names are already in the snapshot's form.
    std::array<std::string, zelk::MaxInputs> inputNames;
    std::array<std::string, zelk::MaxOutputs> outputNames;
    for (int i = 0; i < plant.NumInputs; ++i) {
        d.snapshotTemplate.IoInputNames[i] = plant.InputNames[static_cast<std::size_t>(i)];
        inputNames[static_cast<std::size_t>(i)] = nameOf(plant.InputNames[static_cast<std::size_t>(i)]);
    }
    for (int j = 0; j < plant.NumOutputs; ++j) {
        d.snapshotTemplate.IoOutputNames[j] = plant.OutputNames[static_cast<std::size_t>(j)];
        outputNames[static_cast<std::size_t>(j)] = nameOf(plant.OutputNames[static_cast<std::size_t>(j)]);
    }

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
            d.sink.info("Plant input " + inputNames[static_cast<std::size_t>(i)] +
                        " is carried by no pseudo port: it reads 0");
    for (int j = 0; j < plant.NumOutputs; ++j)
        if (!outputCarried[static_cast<std::size_t>(j)])
            d.sink.info("Plant output " + outputNames[static_cast<std::size_t>(j)] +
                        " is carried by no pseudo port");

    {
        std::lock_guard lock(d.snapMutex);
        d.snapWaiting = false;
        d.snapSuperseded = 0;
    }
    d.ioUpdate.store(packIoUpdate(config.IoUpdateMethod, config.IoUpdatePeriodMs));
    d.requests.store(0);
    d.steps.store(0);
    d.overruns.store(0);
    d.writer.resetCounters();
    d.lateness.clear();
    d.stalls.clear();
    d.lateByAPeriod = 0;
    d.wakesLateByAPeriod = 0;
    d.stats = RunStats{};
    d.stopRequested.store(false);

    d.writer.beginRun(plant.Frequency, plant.NumInputs, inputNames, plant.NumOutputs, outputNames);

    // Memory is locked before the run thread exists, so its stack and
    // everything it touches stay in memory; the thread waits at its gate
    // until it is pinned and the start is announced.
    std::string memory = "memory not locked (not asked for)";
    if (d.tuning.LockMemory) {
        const Status locked = d.memoryLock.acquire();
        memory = locked ? "memory locked" : "memory not locked (" + locked.why() + ")";
    }
    const auto cpu = runCpuFromText(std::getenv(RunCpuVariable));

    d.history.beginRun(plant.Frequency);
    d.ports.beginRun();
    d.isRunning = true;
    d.runThread = std::thread([&d] { d.runLoop(); });

    std::string placement = "run thread on any CPU";
    d.stats.RunCpu = -1;
    if (!cpu) {
        placement += " (" + cpu.why() + ")";
    } else if (*cpu) {
        if (const Status pinned = pinThread(d.runThread.native_handle(), **cpu); pinned) {
            placement = "run thread on CPU " + std::to_string(**cpu);
            d.stats.RunCpu = **cpu;
        } else {
            placement += " (pinning it to CPU " + std::to_string(**cpu) + " failed: " + pinned.why() + ")";
        }
    }
    d.stats.MemoryLocked = d.memoryLock.held();
    char text[160];
    std::snprintf(text, sizeof text, "Run started: %d Hz, %s, %s%s", plant.Frequency,
                  plant.IsDiscrete ? "discrete plant" : discretizationName(config.DiscretizationMethod),
                  plant.IsNonlinear ? "nonlinear, " : "", ioUpdateName(config.IoUpdateMethod));
    d.sink.info(std::string(text) + "; " + memory + "; " + placement);
    d.released.release();
    return true;
}

void Runner::stop()
{
    Impl& d = *m_impl;
    if (!d.isRunning)
        return;
    d.stopRequested.store(true);
    d.runThread.join();
    d.isRunning = false;
    d.memoryLock.release();
    d.writer.endRun(); // the run's messages and rows, before the stop message

    RunStats& s = d.stats;
    s.Steps = d.steps.load();
    s.Overruns = d.overruns.load();
    s.Stalls = d.stalls.stalls();
    s.LongestStallMs = static_cast<double>(d.stalls.longestNs()) / 1e6;
    s.StepsLateByAPeriod = d.lateByAPeriod;
    s.WakeUpsLateByAPeriod = d.wakesLateByAPeriod;
    s.SpinUs = static_cast<double>(d.spin.spinNs()) / 1e3;
    s.TimeReachedSeconds = s.Steps > 0 ? static_cast<double>(s.Steps - 1) / d.hz : 0.0;
    s.NewtonFailures = d.stepper.newtonFailures();
    s.LostLogRows = d.writer.lostRows();
    s.RealTime = d.realTime.load();
    {
        std::lock_guard lock(d.snapMutex);
        s.SupersededSnapshots = d.snapSuperseded;
    }
    s.LatenessMedianUs = d.lateness.quantileUs(0.5);
    s.LatenessP99Us = d.lateness.quantileUs(0.99);
    s.LatenessMaxUs = d.lateness.maxUs();
    s.ClampedInputs = d.ports.io() ? d.ports.io()->clampedInputs() : 0;

    char text[zelk::MsgTextWidth];
    std::snprintf(text, sizeof text, "Run stopped at t = %.3f s after %lld steps, ", s.TimeReachedSeconds,
                  static_cast<long long>(s.Steps));
    std::string stopped = text + lateStepsText(s.Overruns, s.Stalls, s.LongestStallMs);
    if (d.ports.io())
        stopped += ", " + std::to_string(s.ClampedInputs) + " written inputs clamped";
    d.sink.info(stopped);
    if (s.LostLogRows > 0)
        d.sink.critical("IO log lost " + std::to_string(s.LostLogRows) +
                        " rows: the disk did not keep up");
    if (s.NewtonFailures > 0)
        d.sink.critical(std::to_string(s.NewtonFailures) +
                        " implicit steps did not converge in Newton's method");
    if (const auto lost = d.writer.lostMessages(); lost > 0)
        d.sink.critical(std::to_string(lost) + " run messages were lost");
}

bool Runner::running() const noexcept
{
    return m_impl->isRunning;
}

bool Runner::setIoUpdate(int method, int periodMs)
{
    if (!validIoUpdate(method, periodMs))
        return false;
    m_impl->ioUpdate.store(packIoUpdate(method, periodMs));
    return true;
}

void Runner::requestIoUpdate()
{
    Impl& d = *m_impl;
    if (!d.isRunning) {
        d.sink.info("No run in progress: IO update request ignored");
        return;
    }
    d.requests.fetch_add(1);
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
    if (!d.snapWaiting)
        return;
    *snapshot = d.snap;
    d.snapWaiting = false;
}

Status Runner::enableIoLog(const std::string& path)
{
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

void Runner::terminate()
{
    stop();
    m_impl->history.release();
    m_impl->writer.disable();
    m_impl->writer.shutdown();
}

RunStats Runner::lastRunStats() const
{
    return m_impl->stats;
}

std::int64_t Runner::stepsDone() const noexcept
{
    return m_impl->steps.load(std::memory_order_relaxed);
}

} // namespace plexa
