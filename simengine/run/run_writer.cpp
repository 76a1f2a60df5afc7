#include "simengine/run/run_writer.h"

#include "simengine/text_file.h"

#include <pthread.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>

namespace plexa {

namespace {

constexpr std::size_t BufferBytes = 1 << 16;
constexpr auto WriterTick = std::chrono::milliseconds(2);

void cpuRelax() noexcept
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

} // namespace

std::string csvField(const std::string& text)
{
    if (text.find_first_of(",\"\r\n") == std::string::npos)
        return text;
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

RunWriter::RunWriter(MessageSink& sink, std::size_t rowCapacity, std::size_t messageCapacity)
    : m_sink(sink), m_messages(messageCapacity), m_rowCapacity(rowCapacity)
{
    m_buffer.reserve(BufferBytes + 1024);
}

RunWriter::~RunWriter()
{
    shutdown();
}

void RunWriter::post(bool critical, const char* text) noexcept
{
    RunMessage m;
    m.Critical = critical;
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
    c.Header = "time_ms";
    for (int i = 0; i < numInputs; ++i)
        c.Header += "," + csvField(inputs[static_cast<std::size_t>(i)]);
    for (int j = 0; j < numOutputs; ++j)
        c.Header += "," + csvField(outputs[static_cast<std::size_t>(j)]);
    c.Header += '\n';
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
    submit(std::move(c));
    m_enabled = true;
    m_logOn.store(true, std::memory_order_seq_cst);
    m_sink.info("IO logging to " + path);
    return {};
}

void RunWriter::disable()
{
    if (!m_enabled)
        return;
    m_logOn.store(false, std::memory_order_seq_cst);
    while (m_pushing.load(std::memory_order_seq_cst))
        cpuRelax();
    Command c;
    c.Close = true;
    submit(std::move(c));
    m_enabled = false;
    m_sink.info("IO logging stopped");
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
        const std::uint64_t ticket = m_submitted;
        std::vector<Command> commands;
        commands.swap(m_pending);
        const bool quit = m_quit;
        lock.unlock();

        drain();
        for (Command& c : commands) {
            if (c.SetHeader) {
                m_runActive = true;
                m_header = std::move(c.Header);
                m_headerWritten = false;
                m_hz = c.Hz;
                m_numInputs = c.NumInputs;
                m_numOutputs = c.NumOutputs;
            }
            if (c.EndRun)
                m_runActive = false;
            if (c.Close)
                m_logWanted = false;
            if (c.Close && m_file) {
                flushBuffer();
                std::fclose(m_file);
                m_file = nullptr;
            }
            if (c.Open) {
                m_logWanted = true;
                if (m_file) {
                    flushBuffer();
                    std::fclose(m_file);
                }
                m_file = c.Open;
                m_headerWritten = false;
            }
        }
        if (!commands.empty()) {
            flushBuffer();
            lock.lock();
            fitRowRing();
            lock.unlock();
        }

        lock.lock();
        m_done = ticket;
        m_cv.notify_all();
        if (quit) {
            lock.unlock();
            drain();
            if (m_file) {
                flushBuffer();
                std::fclose(m_file);
                m_file = nullptr;
            }
            return;
        }
    }
}

// Under m_mutex, between commands: the run thread pushes no rows now (no
// run, or the log was off until this command is done).
void RunWriter::fitRowRing()
{
    const bool wanted = m_runActive && m_logWanted;
    if (wanted && !m_rows.allocated())
        m_rows.allocate(m_rowCapacity);
    else if (!wanted && m_rows.allocated())
        m_rows.release();
}

void RunWriter::drain()
{
    RunMessage m;
    while (m_messages.pop(m)) {
        if (m.Critical)
            m_sink.critical(m.Text);
        else
            m_sink.info(m.Text);
    }
    LogRow row;
    bool wrote = false;
    while (m_rows.pop(row)) {
        writeRow(row);
        wrote = true;
    }
    if (wrote)
        flushBuffer();
}

void RunWriter::writeRow(const LogRow& row)
{
    if (!m_file)
        return;
    if (!m_headerWritten) {
        m_buffer.insert(m_buffer.end(), m_header.begin(), m_header.end());
        m_headerWritten = true;
    }
    char field[64];
    auto put = [&](double v, bool comma) {
        if (comma)
            m_buffer.push_back(',');
        const auto res = std::to_chars(field, field + sizeof field, static_cast<float>(v));
        m_buffer.insert(m_buffer.end(), field, res.ptr);
    };
    const auto res = std::to_chars(field, field + sizeof field,
                                   static_cast<double>(row.Step) * 1000.0 / m_hz);
    m_buffer.insert(m_buffer.end(), field, res.ptr);
    for (int i = 0; i < m_numInputs; ++i)
        put(row.U[static_cast<std::size_t>(i)], true);
    for (int j = 0; j < m_numOutputs; ++j)
        put(row.Y[static_cast<std::size_t>(j)], true);
    m_buffer.push_back('\n');
    if (m_buffer.size() >= BufferBytes)
        flushBuffer();
}

void RunWriter::flushBuffer()
{
    if (m_file && !m_buffer.empty()) {
        std::fwrite(m_buffer.data(), 1, m_buffer.size(), m_file);
        std::fflush(m_file);
    }
    m_buffer.clear();
}

} // namespace plexa
