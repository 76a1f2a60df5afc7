// The run's writer thread: the only place that touches the IO log file and
// the one that hands the run's messages (the run thread's and the IO log's)
// to the MessageSink, through deliver().
//
// The run thread posts messages and log rows into preallocated rings and
// never waits. Turning the log off first makes sure the run thread pushes
// no more rows of that file (a two-flag handshake that costs the run
// thread two atomic operations a step), then lets the writer drain every
// row already queued before it closes the file: no row is lost.
#pragma once

#include "abi/records.h"
#include "simengine/run/message_sink.h"
#include "simengine/model/result.h"
#include "simengine/run/io_log_file.h"
#include "simengine/run/run_notes.h"
#include "simengine/run/spsc_ring.h"
#include "simengine/run/vectors.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace plexa {

struct RunMessage {
    bool Critical = false;
    char Text[zelk::MsgTextWidth] = {};
};

class RunWriter final : public RunNotes {
public:
    RunWriter(MessageSink& sink, std::size_t rowCapacity, std::size_t messageCapacity);
    ~RunWriter() override;
    RunWriter(const RunWriter&) = delete;
    RunWriter& operator=(const RunWriter&) = delete;

    // ---- run thread: never blocks, allocates nothing ----
    void post(bool critical, const char* text) noexcept override;
    void pushRow(std::int64_t step, const InputVector& u, const OutputVector& y) noexcept;

    // ---- controlling thread ----
    // The names of the run about to start; its rows go under a new header.
    // With the log on, the row ring is allocated before this returns.
    void beginRun(int hz, int numInputs, const std::array<std::string, zelk::MaxInputs>& inputs,
                  int numOutputs, const std::array<std::string, zelk::MaxOutputs>& outputs);
    // After the run thread has ended: everything it posted is in the sink
    // or the file when this returns; the ring is freed and the writer
    // sleeps until the next command.
    void endRun();
    Status enable(const std::string& path);
    void disable();
    bool rowRingAllocated() const noexcept; // for tests
    std::int64_t lostRows() const noexcept { return m_lostRows.load(); }
    std::int64_t lostMessages() const noexcept { return m_lostMessages.load(); }
    void resetCounters() noexcept;
    void shutdown();

private:
    struct Command {
        bool SetHeader = false;
        std::string Columns;
        int Hz = 1;
        int NumInputs = 0;
        int NumOutputs = 0;
        bool Close = false;
        std::FILE* Open = nullptr;
        std::string Path;
        bool EndRun = false;
    };

    void ensureThread();
    void submit(Command command);
    void writerLoop();
    void drain();
    void fitRowRing();
    // The one place the run's messages reach the sink.
    void deliver(bool critical, std::string_view text);
    void deliver(const Report& report);

    MessageSink& m_sink;
    SpscRing<RunMessage> m_messages;
    // Allocated only while a run goes with the log on (the writer thread
    // sizes it between commands, when the run thread pushes no rows).
    SpscRing<LogRow> m_rows;
    std::size_t m_rowCapacity;
    std::atomic<std::int64_t> m_lostRows{0};
    std::atomic<std::int64_t> m_lostMessages{0};
    std::atomic<bool> m_logOn{false};
    std::atomic<bool> m_pushing{false};
    bool m_enabled = false; // controlling thread's view

    std::thread m_thread;
    mutable std::mutex m_mutex;
    std::condition_variable m_cv;
    std::vector<Command> m_pending;
    std::uint64_t m_submitted = 0;
    std::uint64_t m_done = 0;
    bool m_quit = false;

    // ---- writer thread only ----
    bool m_runActive = false; // between beginRun and endRun: poll the rings
    IoLogFile m_log;
};

} // namespace plexa
