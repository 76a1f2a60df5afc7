// What the run asks of the system for its thread, in one place: the
// process's memory locked, so no step waits for a page to come back from
// swap; the run thread on the CPU the user chose (PLEXA_RUN_CPU); and
// real-time scheduling (SCHED_FIFO). Each is asked for, its outcome
// reported at the start, and never required.
#pragma once

#include "simengine/model/result.h"

#include <pthread.h>

#include <optional>
#include <string>
#include <thread>

namespace plexa {

inline constexpr const char* RunCpuVariable = "PLEXA_RUN_CPU";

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
};

// One run's set-up: asked for around the start of the run thread, held
// until release() after it has ended.
class RealTimeSetup {
public:
    // Before the run thread exists, so its stack and everything it touches
    // are locked too; reads PLEXA_RUN_CPU.
    void beforeThread(const RealTimeRequest& request);
    // Once it exists and before its first step: its name, its CPU, its
    // scheduling.
    void onThread(std::thread& thread);
    void release() noexcept;

    // For the start message: "memory locked; run thread on CPU 3".
    std::string outcome() const { return m_memory + "; " + m_placement; }
    // The scheduling the run thread got, as its own info message.
    const std::string& schedulingText() const noexcept { return m_scheduling; }
    bool realTime() const noexcept { return m_realTime; }
    bool memoryLocked() const noexcept { return m_memoryLock.held(); }
    int runCpu() const noexcept { return m_runCpu; }

private:
    RealTimeRequest m_request;
    MemoryLock m_memoryLock;
    Result<std::optional<int>> m_cpu = std::optional<int>{};
    std::string m_memory;
    std::string m_placement;
    std::string m_scheduling;
    bool m_realTime = false;
    int m_runCpu = -1;
};

} // namespace plexa
