// The real-time run of the simulated engine.
//
// Runner owns the run thread, which steps the plant against absolute
// deadlines, and a writer thread, which alone touches the IO log file and
// forwards the run's own messages to the MessageSink. The run thread talks
// to both only through bounded, preallocated queues, so it never blocks on
// a file or on a lock that a slow caller holds, and allocates nothing per
// step.
//
// The control methods (start, stop, requestIoUpdate, fetchSnapshot, the log
// switches, terminate) are meant for one controlling thread at a time, the
// engine's exports behind their own lock. What they have to say they
// return, as a Status or a Report, for the engine to post.
#pragma once

#include "abi/records.h"
#include "simengine/model/result.h"
#include "simengine/run/message_sink.h"
#include "simengine/run/run_config.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace plexa {

// The run thread's overrun report, written into its own buffer (no allocation).
void overrunText(char* out, std::size_t size, long long fresh, long long total) noexcept;
// The stop message's account of late steps: "52 late steps in 1 stall,
// longest 2.6 ms", or "no late steps".
std::string lateStepsText(long long lateSteps, long long stalls, double longestMs);

// Knobs of the run thread's timing; the defaults suit a desktop.
struct RunTuning {
    // For periods up to ShortPeriod the thread sleeps until a spin before
    // each deadline and spins the rest; longer periods only sleep. The spin
    // is at most SpinWindow (and half a period); with SizeSpin it is the
    // wake-up overshoot measured so far plus SpinMargin (lateness.h), and
    // at most SpinBudget of the period: a machine whose sleeps overshoot by
    // tens of microseconds then wakes as precisely as its own timers allow
    // instead of burning a tenth of a core to beat them.
    std::chrono::nanoseconds ShortPeriod = std::chrono::microseconds(2000);
    std::chrono::nanoseconds SpinWindow = std::chrono::microseconds(80);
    bool SizeSpin = true;
    std::chrono::nanoseconds SpinMargin = std::chrono::microseconds(3);
    double SpinBudget = 0.005; // of the period: 5 us at 1 kHz, 0.25 us at 20 kHz
    // What the run asks of the system (real_time_setup.h).
    bool AskRealTime = true; // SCHED_FIFO when the system grants it
    int RealTimePriority = 80;
    bool LockMemory = true;  // mlockall for the length of the run, when allowed
    bool HoldWakeLatency = true; // CPUs' wake-up latency at 0 us, when allowed
};

// What a run did; kept after the run ends until the next start.
struct RunStats {
    std::int64_t Steps = 0;
    std::int64_t Overruns = 0;        // late steps: ended after the next step's release
    std::int64_t Stalls = 0;          // runs of consecutive late steps
    double LongestStallMs = 0.0;
    std::int64_t SupersededSnapshots = 0; // replaced by a newer one before they were fetched
    std::int64_t LostLogRows = 0;     // only when the log's queue overflowed
    std::int64_t NewtonFailures = 0;  // implicit nonlinear steps that did not converge
    double TimeReachedSeconds = 0.0;  // run time of the last step
    std::int64_t ClampedInputs = 0;   // device link: inputs written out of their port's range
    bool RealTime = false;
    // Wake-up lateness of the steps (start of step minus its release time).
    double LatenessMedianUs = 0.0;
    double LatenessP99Us = 0.0;
    double LatenessMaxUs = 0.0;
    std::int64_t StepsLateByAPeriod = 0;   // steps that started more than a period late
    std::int64_t WakeUpsLateByAPeriod = 0; // of those, the ones woken from a sleep (a step
                                           // still catching up on the one before is not one)
    double SpinUs = 0.0;                   // the spin before each deadline at the end
    bool MemoryLocked = false;
    bool WakeLatencyHeld = false;          // /dev/cpu_dma_latency held at 0 for the run
    int RunCpu = -1;                       // the CPU the run thread was pinned to, or -1
};

// A run's configuration built and checked once (plant discretized, ports
// resolved), so what CallIsReadyForExecution checks is what a start runs.
class PreparedRun {
public:
    PreparedRun();
    ~PreparedRun();
    PreparedRun(PreparedRun&&) noexcept;
    PreparedRun& operator=(PreparedRun&&) noexcept;

    explicit operator bool() const noexcept { return m_state != nullptr; }
    const RunConfig& config() const;

private:
    friend class Runner;
    struct State;
    std::unique_ptr<State> m_state;
};

class Runner {
public:
    // sink hears the run's own messages, from the writer thread.
    explicit Runner(MessageSink& sink, const RunTuning& tuning = RunTuning{});
    ~Runner();
    Runner(const Runner&) = delete;
    Runner& operator=(const Runner&) = delete;

    static bool validDiscretization(int method) noexcept;
    // Push periodic needs a period of at least 1 ms; the other methods
    // ignore the period.
    static bool validIoUpdate(int method, int periodMs) noexcept;
    // A run ready to start, or the reason it cannot run (one sentence,
    // without a prefix: the caller says what was refused). Touches no run
    // in progress.
    Result<PreparedRun> prepare(const RunConfig& config) const;

    // Refused when a run is already going; else what the start says (the
    // start message, the scheduling the run thread got, plant signals no
    // pseudo port carries).
    Result<Report> start(PreparedRun run);
    // Nothing when stopped; otherwise ends the run and completes the IO
    // log; the report holds the stop message with time reached, steps and
    // late steps, and what went wrong during the run.
    Report stop();
    bool running() const noexcept;
    // A run whose thread ended it (a plant that could not go on) and that
    // stop() has not yet joined and reported.
    bool endedOnItsOwn() const noexcept;

    // Takes effect at the next step of a run in progress (and is what the
    // run uses until its configuration's own method replaces it at start).
    Status setIoUpdate(int method, int periodMs);
    // One snapshot at the next step of the run in progress; refused without one.
    Status requestIoUpdate();
    bool hasSnapshot();
    // Fills the record with the newest snapshot not yet fetched (older ones
    // are superseded); unchanged when none waits.
    void fetchSnapshot(zelk::IoSnapshot* snapshot);
    // The steps' rows since the last call, oldest first, at most maxRows, at
    // most IoHistoryMaxRowsPerSecond a second of run time; how many.
    std::int32_t fetchHistory(zelk::IoSnapshot* rows, std::int32_t maxRows);

    // Closes the log in use, then opens (truncates) the CSV file; rows go to
    // it from the next step on, under a header of the current or next run's
    // names.
    Status enableIoLog(const std::string& path);
    // Writes every row logged so far and closes the file. No-op when off.
    void disableIoLog();

    // Stops the run and closes every file; the Runner can start again.
    Report terminate();

    RunStats lastRunStats() const;
    // Steps done so far by the run in progress (or by the last run).
    std::int64_t stepsDone() const noexcept;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace plexa
