/*
 * Asks the system for locked memory, a CPU, real-time scheduling and short wake-up latency, and
 * turns each answer into text for the start messages. beforeThread() takes the two process-wide
 * holds and reads the CPU choice; onThread() applies that choice and the scheduling to the thread;
 * release() gives the holds back. A refusal ends up in the text and does not stop the run. The
 * memory lock is counted across all its holders in the process, while each latency hold has its
 * own open file.
 */
#include "simengine/run/real_time_setup.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <charconv>
#include <cstring>
#include <mutex>
#include <string_view>

namespace plexa {

namespace {

// Guards the count together with the system calls, so one holder cannot unlock while another is
// just locking.
std::mutex lockMutex;
int lockHolders = 0; // under lockMutex

// "0-14" or "0-3, 8-11": the CPUs this process may run on.
std::string cpuList(const cpu_set_t& set)
{
    std::string out;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (!CPU_ISSET(cpu, &set))
            continue;
        int last = cpu;
        while (last + 1 < CPU_SETSIZE && CPU_ISSET(last + 1, &set))
            ++last;
        if (!out.empty())
            out += ", ";
        out += std::to_string(cpu);
        if (last > cpu)
            out += "-" + std::to_string(last);
        // Jumps to the end of the range; the loop's increment then goes past it.
        cpu = last;
    }
    return out;
}

} // namespace

// Repeated calls on one object count once. m_held is read outside the mutex, so a single object
// must not be used from two threads at once.
Status MemoryLock::acquire()
{
    if (m_held)
        return {};
    std::lock_guard lock(lockMutex);
    // Only the first holder makes the system call. If it fails the count stays 0, and the next
    // caller tries again.
    if (lockHolders == 0) {
        // Locked memory counts against RLIMIT_MEMLOCK unless the process is
        // privileged, and with MCL_FUTURE every later allocation of the
        // panel would too: under a finite limit it would start to fail.
        rlimit limit{};
        if (::geteuid() != 0 && ::getrlimit(RLIMIT_MEMLOCK, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
            return because("the memory lock limit is " + std::to_string(limit.rlim_cur / 1024) +
                           " KiB; 'ulimit -l unlimited' lifts it");
        if (::mlockall(MCL_CURRENT | MCL_FUTURE | MCL_ONFAULT) != 0)
            return because(std::strerror(errno));
    }
    ++lockHolders;
    m_held = true;
    return {};
}

// Does nothing without a hold, so an explicit release followed by the destructor lowers the count
// only once.
void MemoryLock::release() noexcept
{
    if (!m_held)
        return;
    m_held = false;
    std::lock_guard lock(lockMutex);
    // munlockall ends every memory lock of the process, so it has to wait for the last holder.
    if (--lockHolders == 0)
        ::munlockall();
}

Status WakeLatencyHold::acquire()
{
    if (m_fd >= 0)
        return {};
    // Close-on-exec matters here: a program started from this process would otherwise inherit the
    // file and keep the request alive after release().
    const int fd = ::open("/dev/cpu_dma_latency", O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return because(std::string("/dev/cpu_dma_latency: ") + std::strerror(errno));
    const std::int32_t zero = 0;
    const ssize_t written = ::write(fd, &zero, sizeof zero);
    if (written != static_cast<ssize_t>(sizeof zero)) {
        // The reason is fetched before close, which may change errno. A short write sets no errno,
        // so it gets its own words.
        const std::string why = written < 0 ? std::strerror(errno) : "short write";
        ::close(fd);
        return because("/dev/cpu_dma_latency: " + why);
    }
    // Stored only after the whole value was written, so an open m_fd means the hold is in force.
    m_fd = fd;
    return {};
}

void WakeLatencyHold::release() noexcept
{
    if (m_fd < 0)
        return;
    // Closing is what ends the hold; there is nothing to flush.
    ::close(m_fd);
    m_fd = -1;
}

// The outer result tells a refusal from an accepted value; the inner optional tells "no CPU
// chosen" from a number.
Result<std::optional<int>> runCpuFromText(const char* text)
{
    const std::string_view value = text ? std::string_view(text) : std::string_view();
    if (value.empty())
        return std::optional<int>{};
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    // The pid 0 asks for the affinity of the calling thread.
    if (::sched_getaffinity(0, sizeof allowed, &allowed) != 0)
        return because(std::string(RunCpuVariable) + " cannot be honoured: " + std::strerror(errno));
    int cpu = -1;
    const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), cpu);
    // from_chars stops at the first character that does not fit, so the whole text must be used
    // up: "3" passes, "3x" and " 3" do not.
    const bool number = ec == std::errc{} && end == value.data() + value.size();
    // The range is tested before CPU_ISSET, which needs a valid index. The message quotes at most
    // 32 characters of the value.
    if (!number || cpu < 0 || cpu >= CPU_SETSIZE || !CPU_ISSET(cpu, &allowed))
        return because(std::string(RunCpuVariable) + " \"" + std::string(value.substr(0, 32)) +
                       "\" names no CPU this process may use (" + cpuList(allowed) + ")");
    return std::optional<int>{cpu};
}

// cpu must lie between 0 and CPU_SETSIZE - 1, as runCpuFromText ensures for the values it accepts.
Status pinThread(pthread_t thread, int cpu)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    // pthread calls return the error number instead of setting errno.
    if (const int error = ::pthread_setaffinity_np(thread, sizeof set, &set); error != 0)
        return because(std::strerror(error));
    return {};
}

void RealTimeSetup::beforeThread(const RealTimeRequest& request)
{
    m_request = request;
    m_memory = "memory not locked (not asked for)";
    if (request.LockMemory) {
        const Status locked = m_memoryLock.acquire();
        m_memory = locked ? "memory locked" : "memory not locked (" + locked.why() + ")";
    }
    // A refusal is kept in m_cpu and reported by onThread(), which then leaves the thread
    // unpinned.
    m_cpu = runCpuFromText(std::getenv(RunCpuVariable));
    const char* noHold = std::getenv(NoLatencyHoldVariable);
    if (!request.HoldWakeLatency) {
        // Both reasons not to hold are tested before acquire(), so the device file is not even
        // opened then. Any non-empty value of the variable counts, "0" included.
        m_latency = "wake-up latency not held (not asked for)";
    } else if (noHold && *noHold) {
        m_latency = std::string("wake-up latency not held (") + NoLatencyHoldVariable + " is set)";
    } else if (const Status held = m_latencyHold.acquire(); held) {
        m_latency = "wake-up latency held at 0 us";
    } else {
        m_latency = "wake-up latency not held (" + held.why() + ")";
    }
}

void RealTimeSetup::onThread(std::thread& thread)
{
    const pthread_t handle = thread.native_handle();
    // Linux allows 15 characters for a thread name and refuses longer ones.
    pthread_setname_np(handle, "plexa-run");

    m_placement = "run thread on any CPU";
    m_runCpu = -1;
    // Three cases: a refused value adds its reason to the text, an unset one leaves the text as it
    // is, and a number is pinned.
    if (!m_cpu) {
        m_placement += " (" + m_cpu.why() + ")";
    } else if (*m_cpu) {
        const int cpu = **m_cpu;
        if (const Status pinned = pinThread(handle, cpu); pinned) {
            m_placement = "run thread on CPU " + std::to_string(cpu);
            m_runCpu = cpu;
        } else {
            m_placement += " (pinning it to CPU " + std::to_string(cpu) + " failed: " + pinned.why() + ")";
        }
    }

    m_realTime = false;
    int priority = 0;
    if (m_request.AskRealTime) {
        const int lo = sched_get_priority_min(SCHED_FIFO);
        const int hi = sched_get_priority_max(SCHED_FIFO);
        // Kept in the range the system allows for SCHED_FIFO, which on Linux is 1 to 99: 80 stays,
        // 120 becomes 99.
        priority = std::clamp(m_request.RealTimePriority, lo, hi);
        sched_param param{};
        param.sched_priority = priority;
        // When this is refused, the thread keeps the scheduling it already had.
        m_realTime = pthread_setschedparam(handle, SCHED_FIFO, &param) == 0;
    }
    char text[128];
    if (m_realTime)
        std::snprintf(text, sizeof text, "Run thread: real-time scheduling (SCHED_FIFO, priority %d)", priority);
    else
        std::snprintf(text, sizeof text, "Run thread: normal scheduling (%s)",
                      m_request.AskRealTime ? "real-time scheduling not granted" : "real-time not asked for");
    m_scheduling = text;
}

// Both holds ignore a release they do not need, so this can be called twice or after a refused
// request.
void RealTimeSetup::release() noexcept
{
    m_latencyHold.release();
    m_memoryLock.release();
}

} // namespace plexa
