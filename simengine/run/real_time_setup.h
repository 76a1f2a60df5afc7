// What the run asks of the system for its thread, in one place: the
// process's memory locked, so no step waits for a page to come back from
// swap; the run thread on the CPU the user chose (PLEXA_RUN_CPU);
// real-time scheduling (SCHED_FIFO); and the CPUs' wake-up latency held at
// 0 us, so no wake-up waits for a CPU to leave a deep idle state. Each is
// asked for, its outcome reported at the start, and never required.
#pragma once

#include "simengine/model/result.h"

#include <pthread.h>

#include <optional>
#include <string>
#include <thread>

namespace plexa {

inline constexpr const char* RunCpuVariable = "PLEXA_RUN_CPU";
// Set to anything but empty: the run leaves the wake-up latency alone.
inline constexpr const char* NoLatencyHoldVariable = "PLEXA_NO_LATENCY_HOLD";

// Locks the process's memory for as long as any run holds a lock; several
// runners in one process share it. Pages are locked as they are touched
// (MCL_ONFAULT), so locking does not fault in every reserved mapping.
class MemoryLock {
public:
    MemoryLock() = default;
    ~MemoryLock() { release(); }
    MemoryLock(const MemoryLock&) = delete;
    MemoryLock& operator=(const MemoryLock&) = delete;

    // Refused when the system does not allow it; the reason says why.
    Status acquire();
    void release() noexcept;
    bool held() const noexcept { return m_held; }

private:
    bool m_held = false;
};

// Holds every CPU's wake-up latency at 0 us while it is open: a 32-bit 0
// written to /dev/cpu_dma_latency counts for as long as the file stays
// open (the kernel takes the lowest of all open requests), so the CPUs
// poll instead of entering idle states that are slow to leave.
class WakeLatencyHold {
public:
    WakeLatencyHold() = default;
    ~WakeLatencyHold() { release(); }
    WakeLatencyHold(const WakeLatencyHold&) = delete;
    WakeLatencyHold& operator=(const WakeLatencyHold&) = delete;

    // Refused when the system does not allow it; the reason says why.
    Status acquire();
    void release() noexcept;
    bool held() const noexcept { return m_fd >= 0; }

private:
    int m_fd = -1;
};

// The CPU a value of PLEXA_RUN_CPU names: none for an unset or empty
// value, refused for anything but a CPU this process may run on.
Result<std::optional<int>> runCpuFromText(const char* text);

// Pins a thread to one CPU.
Status pinThread(pthread_t thread, int cpu);

// What a run asks for; the defaults suit a desktop.
struct RealTimeRequest {
    bool AskRealTime = true; // SCHED_FIFO when the system grants it
    int RealTimePriority = 80;
    bool LockMemory = true;  // mlockall for the length of the run, when allowed
    bool HoldWakeLatency = true; // unless PLEXA_NO_LATENCY_HOLD is set
};

// One run's set-up: asked for around the start of the run thread, held
// until release() after it has ended.
class RealTimeSetup {
public:
    // Before the run thread exists, so its stack and everything it touches
    // are locked too; reads PLEXA_RUN_CPU and PLEXA_NO_LATENCY_HOLD.
    void beforeThread(const RealTimeRequest& request);
    // Once it exists and before its first step: its name, its CPU, its
    // scheduling.
    void onThread(std::thread& thread);
    void release() noexcept;

    // For the start message: "memory locked; run thread on CPU 3; wake-up
    // latency held at 0 us".
    std::string outcome() const { return m_memory + "; " + m_placement + "; " + m_latency; }
    // The scheduling the run thread got, as its own info message.
    const std::string& schedulingText() const noexcept { return m_scheduling; }
    bool realTime() const noexcept { return m_realTime; }
    bool memoryLocked() const noexcept { return m_memoryLock.held(); }
    bool wakeLatencyHeld() const noexcept { return m_latencyHold.held(); }
    int runCpu() const noexcept { return m_runCpu; }

private:
    RealTimeRequest m_request;
    MemoryLock m_memoryLock;
    WakeLatencyHold m_latencyHold;
    Result<std::optional<int>> m_cpu = std::optional<int>{};
    std::string m_memory;
    std::string m_latency;
    std::string m_placement;
    std::string m_scheduling;
    bool m_realTime = false;
    int m_runCpu = -1;
};

} // namespace plexa
