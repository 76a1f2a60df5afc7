/*
 * Takes messages from the threads that post them, holds the newest of each kind for fetching, and
 * copies them to a log file while that kind's log is on. Posting only fills memory under the queue
 * lock; a later call to writePendingLogs swaps the backlog out and does the disk work under the
 * file lock. Where both locks are needed the file lock is taken first, and keeping that order is
 * what prevents a deadlock. A failed write closes the file and posts a critical message, while the
 * count of lost lines waits for closeLog to report it.
 */
#include "simengine/engine/messages.h"

#include "simengine/model/log_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>

namespace plexa {

namespace {

// Turns control characters, line breaks included, into spaces, so a message stays on one line of
// the log. The cast matters where char is signed: bytes from 0x80 up would otherwise be negative
// and be blanked, ruining UTF-8 text.
std::string printable(std::string_view text)
{
    std::string out(text);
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
    std::snprintf(ms, sizeof ms, ".%03d  ", static_cast<int>(millis < 0 ? millis + 1000 : millis));
    line += ms;
    line += text;
    return line;
}

Messages::~Messages()
{
    static_cast<void>(disableLog(MessageKind::Info)); // how they ended goes nowhere now
    static_cast<void>(disableLog(MessageKind::Critical));
}

void Messages::post(MessageKind kind, std::string_view text)
{
    std::string clean = printable(text);
    const auto now = std::chrono::system_clock::now();
    std::lock_guard lock(m_queueMutex);
    Channel& ch = channel(kind);
    if (ch.Logging) {
        // The backlog and the queue overflow separately, so a message can be lost to the log and
        // still be fetched, or the reverse.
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
    // Drops count as a waiting message because fetch delivers the notice about them as one.
    return ch.Dropped > 0 || !ch.Queue.empty();
}

bool Messages::fetch(MessageKind kind, zelk::LogMessage& out)
{
    std::string text;
    bool more = false;
    {
        std::lock_guard lock(m_queueMutex);
        Channel& ch = channel(kind);
        // The notice takes the place of a message and pops nothing. After 3 drops the first fetch
        // returns the notice, and the next one the oldest message kept.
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
        more = !ch.Queue.empty();
    }
    out = zelk::LogMessage{};
    // Longer text is cut, leaving the last byte of the cleared record as the terminator.
    const std::size_t n = std::min<std::size_t>(text.size(), zelk::MsgTextWidth - 1);
    std::memcpy(out.MsgText, text.data(), n);
    return more;
}

Result<Status> Messages::enableLog(MessageKind kind, const std::string& path)
{
    const auto opened = openLogFile(path, true);
    if (!opened)
        return opened.refusal();
    std::FILE* file = *opened;
    // Lines posted so far belong to the log being replaced, so they are written before its file is
    // closed. The call locks m_fileMutex itself and must come before the lock below.
    writePendingLogs();
    std::lock_guard fileLock(m_fileMutex);
    Channel& ch = channel(kind);
    const Result<bool> previous = closeLog(ch);
    ch.File = file;
    ch.Path = path;
    std::lock_guard lock(m_queueMutex);
    ch.Logging = true;
    return previous ? Status{} : Status{previous.refusal()};
}

Result<bool> Messages::disableLog(MessageKind kind)
{
    writePendingLogs();
    std::lock_guard fileLock(m_fileMutex);
    Channel& ch = channel(kind);
    {
        std::lock_guard lock(m_queueMutex);
        ch.Logging = false;
        ch.Backlog.clear();
        ch.BacklogDropped = 0;
    }
    return closeLog(ch);
}

// Under m_fileMutex.
Result<bool> Messages::closeLog(Channel& ch)
{
    // A log that failed has no file any more but still counts as on until it is closed here.
    const bool wasOn = ch.File != nullptr || ch.Failed;
    const std::string path = ch.Path;
    if (ch.File != nullptr) {
        errno = 0;
        const bool flushed = std::fflush(ch.File) == 0;
        const bool closed = std::fclose(ch.File) == 0;
        if (!flushed || !closed) {
            // Whether the lines are on the disk is not known: none is sure.
            ch.Failed = true;
            ch.Unwritten += ch.FileLines;
        }
    }
    const bool failed = ch.Failed;
    const std::size_t unwritten = ch.Unwritten;
    ch.File = nullptr;
    ch.Path.clear();
    ch.Failed = false;
    ch.FileLines = 0;
    ch.Unwritten = 0;
    if (failed)
        return because(std::to_string(unwritten) + (unwritten == 1 ? " line" : " lines") + " did not reach " + path);
    return wasOn;
}

void Messages::writePendingLogs()
{
    std::lock_guard fileLock(m_fileMutex);
    // Info goes first: if its file fails, the critical message posted about it can still be
    // written by the next call.
    writePending(MessageKind::Info);
    writePending(MessageKind::Critical);
}

void Messages::writePending(MessageKind kind)
{
    Channel& ch = channel(kind);
    std::vector<Entry> lines;
    std::size_t dropped = 0;
    {
        std::lock_guard lock(m_queueMutex);
        // Swapping keeps the lock short, so posting threads never wait for the disk.
        lines.swap(ch.Backlog);
        dropped = ch.BacklogDropped;
        ch.BacklogDropped = 0;
    }
    // The notice about dropped messages is a line too: 5 entries and some drops make 6.
    const std::size_t count = lines.size() + (dropped > 0 ? 1 : 0);
    if (count == 0)
        return;
    if (ch.File == nullptr) {
        ch.Unwritten += ch.Failed ? count : 0;
        return;
    }
    std::string text;
    if (dropped > 0)
        text += logLine(std::chrono::system_clock::now(),
                        std::to_string(dropped) + " messages were not logged (backlog full)") + "\n";
    for (const auto& entry : lines)
        text += logLine(entry.Time, entry.Text) + "\n";
    const int fd = ::fileno(ch.File);
    // Remembers where the whole lines end. If the file holds 1000 bytes and the write breaks off,
    // fail cuts it back to 1000; a pipe gives -1, which skips the cut.
    const long long before = ::lseek(fd, 0, SEEK_END); // appending: the lines go at the end
    errno = 0;
    // Flushing at once makes a full disk show here, while the number of lines at stake is known.
    const bool written = std::fwrite(text.data(), 1, text.size(), ch.File) == text.size() && std::fflush(ch.File) == 0;
    if (!written) {
        fail(kind, std::strerror(errno != 0 ? errno : EIO), count, before);
        return;
    }
    ch.FileLines += count;
    // Writes into a deleted file succeed and go nowhere.
    struct stat st {};
    // With no name left for the file, every line since it was opened is lost, not just this batch.
    if (::fstat(fd, &st) == 0 && st.st_nlink == 0)
        fail(kind, "the file was deleted while the log was on", ch.FileLines, -1);
}

// Under m_fileMutex: one critical message, and the file is closed, cut
// back to its last whole line where it can be.
void Messages::fail(MessageKind kind, const std::string& why, std::size_t lost, long long goodBytes)
{
    Channel& ch = channel(kind);
    if (goodBytes >= 0 && ::ftruncate(::fileno(ch.File), static_cast<off_t>(goodBytes)) != 0) {
        // a device or a pipe: nothing to cut
    }
    std::fclose(ch.File); // already failed: its result adds nothing
    ch.File = nullptr;
    ch.Failed = true;
    ch.Unwritten += lost;
    // post locks m_queueMutex, so the caller must not hold it. Logging stays on, which lets later
    // lines be counted as unwritten.
    post(MessageKind::Critical,
         std::string("Cannot write the ") + kindWord(kind) + " log file " + ch.Path + ": " + why + "; the log is closed");
}

void Messages::reset()
{
    static_cast<void>(disableLog(MessageKind::Info)); // how they ended goes nowhere now
    static_cast<void>(disableLog(MessageKind::Critical));
    // The queues are emptied last, since closing the logs can itself post a critical message.
    std::lock_guard lock(m_queueMutex);
    for (auto& ch : m_channels) {
        ch.Queue.clear();
        ch.Dropped = 0;
    }
}

} // namespace plexa
