// What the run asks of the system before its thread starts: the process's
// memory locked, so no step waits for a page to come back from swap, and
// the run thread on the CPU the user chose (PLEXA_RUN_CPU). Each is asked
// for, its outcome reported in the start message, and never required.
#pragma once

#include "simengine/result.h"

#include <pthread.h>

#include <optional>
#include <string>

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

} // namespace plexa
