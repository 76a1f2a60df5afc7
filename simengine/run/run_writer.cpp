/*
 * Moves the run's messages and log rows to the sink and the log file on a thread of its own. The
 * run thread copies into fixed rings through post and pushRow, and the writer thread empties them
 * at every tick while a run goes. The controlling thread's beginRun, endRun, enable and disable
 * each queue a Command through submit and block until the writer has carried it out, so m_log and
 * m_runActive stay with the writer alone. Rings are drained before the commands act, which puts
 * rows queued earlier ahead of a close.
 */
#include "simengine/run/run_writer.h"

#include "simengine/model/log_file.h"

#include <pthread.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

namespace plexa {

namespace {

// The pause between polls during a run; at 20 kHz about 40 rows gather in one tick.
constexpr auto WriterTick = std::chrono::milliseconds(2);

void cpuRelax() noexcept
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

} // namespace

RunWriter::RunWriter(MessageSink& sink, std::size_t rowCapacity, std::size_t messageCapacity)
    : m_sink(sink), m_messages(messageCapacity), m_rowCapacity(rowCapacity)
{
}

RunWriter::~RunWriter()
{
    shutdown();
}

void RunWriter::post(bool critical, const char* text) noexcept
{
    RunMessage m;
    m.Critical = critical;
    // Text longer than the message's buffer is cut to fit and still ends in a null.
    std::snprintf(m.Text, sizeof m.Text, "%s", text);
    if (!m_messages.push(m))
        m_lostMessages.fetch_add(1, std::memory_order_relaxed);
}

void RunWriter::pushRow(std::int64_t step, const InputVector& u, const OutputVector& y) noexcept
{
    // Pairs with disable(): either disable sees m_pushing set and waits, or
    // this load already sees the log off.
    m_pushing.store(true, std::memory_order_seq_cst);
    if (m_logOn.load(std::memory_order_seq_cst)) {
        LogRow row;
        row.Step = step;
        for (int i = 0; i < zelk::MaxInputs; ++i)
            row.U[static_cast<std::size_t>(i)] = u[i];
        for (int j = 0; j < zelk::MaxOutputs; ++j)
            row.Y[static_cast<std::size_t>(j)] = y[j];
        if (!m_rows.push(row))
            m_lostRows.fetch_add(1, std::memory_order_relaxed);
    }
    m_pushing.store(false, std::memory_order_release);
}

void RunWriter::ensureThread()
{
    // The first command starts the thread, and so does the first one after shutdown, which is why
    // m_quit is cleared here.
    if (!m_thread.joinable()) {
        m_quit = false;
        m_thread = std::thread([this] { writerLoop(); });
    }
}

void RunWriter::submit(Command command)
{
    ensureThread();
    std::unique_lock lock(m_mutex);
    m_pending.push_back(std::move(command));
    // Each command gets its own number: if four were submitted before, this one is 5 and the wait
    // below ends once m_done reaches 5.
    const std::uint64_t ticket = ++m_submitted;
    m_cv.notify_all();
    m_cv.wait(lock, [&] { return m_done >= ticket; });
}

void RunWriter::beginRun(int hz, int numInputs,
                         const std::array<std::string, zelk::MaxInputs>& inputs, int numOutputs,
                         const std::array<std::string, zelk::MaxOutputs>& outputs)
{
    Command c;
    c.SetHeader = true;
    c.Hz = hz;
    c.NumInputs = numInputs;
    c.NumOutputs = numOutputs;
    for (int i = 0; i < numInputs; ++i)
        c.Columns += (i > 0 ? "," : "") + csvField(inputs[static_cast<std::size_t>(i)]);
    // Counting the inputs too puts a comma before the first output only when an input precedes it:
    // inputs a, b and output y give "a,b,y", no inputs give "y".
    for (int j = 0; j < numOutputs; ++j)
        c.Columns += (numInputs + j > 0 ? "," : "") + csvField(outputs[static_cast<std::size_t>(j)]);
    submit(std::move(c));
}

void RunWriter::endRun()
{
    Command c;
    c.EndRun = true;
    submit(std::move(c));
}

bool RunWriter::rowRingAllocated() const noexcept
{
    std::lock_guard lock(m_mutex);
    return m_rows.allocated();
}

void RunWriter::resetCounters() noexcept
{
    m_lostRows.store(0);
    m_lostMessages.store(0);
}

Status RunWriter::enable(const std::string& path)
{
    // The log in use is completed and closed before the new one is
    // truncated: it may be the same file.
    disable();
    const auto opened = openLogFile(path, false);
    if (!opened)
        return opened.refusal().under("Cannot open IO log file " + path);
    std::FILE* file = *opened;
    Command c;
    c.Open = file;
    c.Path = path;
    // Rows are let in only after this returns, when the writer has the file open and, during a
    // run, has allocated the ring.
    submit(std::move(c));
    m_enabled = true;
    m_logOn.store(true, std::memory_order_seq_cst);
    return {};
}

void RunWriter::disable()
{
    if (!m_enabled)
        return;
    m_logOn.store(false, std::memory_order_seq_cst);
    // Waits out a pushRow that saw the log still on. Any later one sees it off, so the rows now in
    // the ring are the last before the close.
    while (m_pushing.load(std::memory_order_seq_cst))
        cpuRelax();
    Command c;
    c.Close = true;
    submit(std::move(c)); // the writer says how the log ended
    m_enabled = false;
}

void RunWriter::shutdown()
{
    if (!m_thread.joinable())
        return;
    {
        std::lock_guard lock(m_mutex);
        m_quit = true;
        m_cv.notify_all();
    }
    m_thread.join();
}

void RunWriter::writerLoop()
{
    pthread_setname_np(pthread_self(), "plexa-writer");
    std::unique_lock lock(m_mutex);
    for (;;) {
        // The run thread never signals (it never waits nor calls the
        // kernel for us), so the rings are polled while a run goes; idle,
        // the writer sleeps until a command comes.
        const auto work = [&] { return m_quit || m_submitted != m_done; };
        if (m_runActive)
            m_cv.wait_for(lock, WriterTick, work);
        else
            m_cv.wait(lock, work);
        // Number and commands are taken under one lock, so m_done later vouches for exactly these.
        // A command submitted meanwhile keeps m_submitted ahead and the next wait returns at once.
        const std::uint64_t ticket = m_submitted;
        std::vector<Command> commands;
        commands.swap(m_pending);
        const bool quit = m_quit;
        lock.unlock();

        // Must come before the commands: rows of the old file have to be appended before Close or
        // a new header takes effect.
        drain();
        for (Command& c : commands) {
            if (c.SetHeader) {
                m_runActive = true;
                m_log.beginRun(c.Columns, c.Hz, c.NumInputs, c.NumOutputs);
            }
            if (c.EndRun)
                m_runActive = false;
            if (c.Close)
                m_log.close();
            if (c.Open)
                m_log.open(c.Open, c.Path, m_runActive);
        }
        if (!commands.empty()) {
            m_log.flush();
            deliver(m_log.takeReport());
            // The lock is for rowRingAllocated, which reads the ring's state from another thread.
            lock.lock();
            fitRowRing();
            lock.unlock();
        }

        lock.lock();
        m_done = ticket;
        m_cv.notify_all();
        // A last drain picks up what was posted since the one above, then the file is closed
        // before the thread ends.
        if (quit) {
            lock.unlock();
            drain();
            m_log.close();
            deliver(m_log.takeReport());
            return;
        }
    }
}

// Under m_mutex, between commands: the run thread pushes no rows now (no
// run, or the log was off until this command is done).
void RunWriter::fitRowRing()
{
    // A log left on between runs keeps its file open but gives the ring's memory back.
    const bool wanted = m_runActive && m_log.isOpen();
    if (wanted && !m_rows.allocated())
        m_rows.allocate(m_rowCapacity);
    else if (!wanted && m_rows.allocated())
        m_rows.release();
}

void RunWriter::drain()
{
    RunMessage m;
    while (m_messages.pop(m))
        deliver(m.Critical, m.Text);
    LogRow row;
    bool wrote = false;
    while (m_rows.pop(row)) {
        m_log.append(row);
        wrote = true;
    }
    if (wrote)
        m_log.flush();
    deliver(m_log.takeReport());
}

void RunWriter::deliver(bool critical, std::string_view text)
{
    if (critical)
        m_sink.critical(text);
    else
        m_sink.info(text);
}

void RunWriter::deliver(const Report& report)
{
    for (const std::string& note : report.Notes)
        deliver(false, note);
    for (const Refusal& problem : report.Problems)
        deliver(true, problem.Why);
}

} // namespace plexa
