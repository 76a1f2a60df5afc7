/*
 * Queues messages per kind for a caller to fetch and, while a log is enabled, copies them to that
 * kind's file. post only touches memory: it fills the queue and a backlog, and writePendingLogs
 * later moves the backlog to disk. m_queueMutex guards queues, backlogs, counts and the Logging
 * flag, m_fileMutex the files and paths. Where both are held, m_fileMutex is taken first; the
 * reverse order could deadlock.
 */
#include "simengine/messages.h"

#include "simengine/text_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>

namespace plexa {

namespace {

std::string printable(std::string_view text)
{
    std::string out(text);
    // A line break inside a message becomes a space, so one message stays one log line. The cast
    // keeps bytes from 0x80 up, as in UTF-8, from comparing as negative where char is signed.
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            c = ' ';
    return out;
}

const char* kindWord(MessageKind kind)
{
    return kind == MessageKind::Info ? "info" : "critical";
}

} // namespace

std::string logLine(std::chrono::system_clock::time_point time, std::string_view text)
{
    using namespace std::chrono;
    const std::time_t seconds = system_clock::to_time_t(time);
    const auto millis = duration_cast<milliseconds>(time.time_since_epoch()).count() % 1000;
    std::tm local{};
    localtime_r(&seconds, &local);
    char stamp[40];
    const std::size_t n = std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
    std::string line(stamp, n);
    char ms[8];
    // A time before the epoch leaves a negative remainder; adding 1000 turns -250 into .750.
    std::snprintf(ms, sizeof ms, ".%03d  ", static_cast<int>(millis < 0 ? millis + 1000 : millis));
    line += ms;
    line += text;
    return line;
}

Messages::~Messages()
{
    disableLog(MessageKind::Info);
    disableLog(MessageKind::Critical);
}

void Messages::post(MessageKind kind, std::string_view text)
{
    std::string clean = printable(text);
    // Stamped here, so the log shows when the message was posted, not when it was written.
    const auto now = std::chrono::system_clock::now();
    std::lock_guard lock(m_queueMutex);
    Channel& ch = channel(kind);
    if (ch.Logging) {
        // A full backlog loses its oldest entry, and the count becomes a note in the log.
        if (ch.Backlog.size() >= LogBacklogLimit) {
            ch.Backlog.erase(ch.Backlog.begin());
            ++ch.BacklogDropped;
        }
        ch.Backlog.push_back({now, clean});
    }
    ch.Queue.push_back(std::move(clean));
    if (ch.Queue.size() > MessageQueueLimit) {
        ch.Queue.pop_front();
        ++ch.Dropped;
    }
}

bool Messages::has(MessageKind kind) const
{
    std::lock_guard lock(m_queueMutex);
    const Channel& ch = channel(kind);
    // Pending drops count as a message, since fetch reports them first.
    return ch.Dropped > 0 || !ch.Queue.empty();
}

bool Messages::fetch(MessageKind kind, zelk::LogMessage& out)
{
    std::string text;
    bool more = false;
    {
        std::lock_guard lock(m_queueMutex);
        Channel& ch = channel(kind);
        if (ch.Dropped > 0) {
            // Said once, where the gap is: before the oldest message kept.
            text = std::to_string(ch.Dropped) + " older " + kindWord(kind) +
                   " messages were dropped (the queue keeps the newest " +
                   std::to_string(MessageQueueLimit) + ")";
            ch.Dropped = 0;
        } else if (!ch.Queue.empty()) {
            text = std::move(ch.Queue.front());
            ch.Queue.pop_front();
        }
        // False means nothing is left after this one; out may still hold a message.
        more = !ch.Queue.empty();
    }
    out = zelk::LogMessage{};
    // The cut leaves the zeroed record's last byte as terminator.
    const std::size_t n = std::min<std::size_t>(text.size(), zelk::MsgTextWidth - 1);
    std::memcpy(out.MsgText, text.data(), n);
    return more;
}

Status Messages::enableLog(MessageKind kind, const std::string& path)
{
    // Opened before anything changes, so a refusal leaves the current log running.
    const auto opened = openLogFile(path, true);
    if (!opened)
        return opened.refusal();
    std::FILE* file = *opened;
    // Lines already waiting belong to the old file.
    writePendingLogs();
    std::lock_guard fileLock(m_fileMutex);
    Channel& ch = channel(kind);
    if (ch.File != nullptr)
        std::fclose(ch.File);
    ch.File = file;
    ch.Path = path;
    std::lock_guard lock(m_queueMutex);
    ch.Logging = true;
    return {};
}

bool Messages::disableLog(MessageKind kind)
{
    writePendingLogs();
    std::lock_guard fileLock(m_fileMutex);
    Channel& ch = channel(kind);
    {
        // Emptied together with the flag, so a later log starts without old entries.
        std::lock_guard lock(m_queueMutex);
        ch.Logging = false;
        ch.Backlog.clear();
        ch.BacklogDropped = 0;
    }
    if (ch.File == nullptr)
        return false;
    std::fflush(ch.File);
    std::fclose(ch.File);
    ch.File = nullptr;
    ch.Path.clear();
    return true;
}

void Messages::writePendingLogs()
{
    std::lock_guard fileLock(m_fileMutex);
    writePending(m_channels[0]);
    writePending(m_channels[1]);
}

void Messages::writePending(Channel& ch)
{
    std::vector<Entry> lines;
    std::size_t dropped = 0;
    {
        std::lock_guard lock(m_queueMutex);
        // Swapping empties the backlog at once, so post need not wait for the disk writes below.
        lines.swap(ch.Backlog);
        dropped = ch.BacklogDropped;
        ch.BacklogDropped = 0;
    }
    if (ch.File == nullptr || (lines.empty() && dropped == 0))
        return;
    if (dropped > 0) {
        const std::string note = logLine(std::chrono::system_clock::now(),
                                         std::to_string(dropped) + " messages were not logged (backlog full)");
        std::fprintf(ch.File, "%s\n", note.c_str());
    }
    for (const auto& entry : lines) {
        const std::string line = logLine(entry.Time, entry.Text);
        std::fprintf(ch.File, "%s\n", line.c_str());
    }
    std::fflush(ch.File);
}

void Messages::reset()
{
    // disableLog takes both mutexes itself, so it must run before the lock below.
    disableLog(MessageKind::Info);
    disableLog(MessageKind::Critical);
    std::lock_guard lock(m_queueMutex);
    for (auto& ch : m_channels) {
        ch.Queue.clear();
        ch.Dropped = 0;
    }
}

} // namespace plexa
