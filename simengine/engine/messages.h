// The engine's info and critical messages: two bounded queues that the
// panel drains through CallHas*Msgs / CallFetch*Msg, and the log files
// that record every message while logging is on.
#pragma once

#include "abi/records.h"
#include "simengine/model/limits.h"
#include "simengine/run/message_sink.h"
#include "simengine/model/result.h"

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace plexa {

enum class MessageKind { Info = 0, Critical = 1 };

class Messages final : public MessageSink {
public:
    Messages() = default;
    ~Messages() override;
    Messages(const Messages&) = delete;
    Messages& operator=(const Messages&) = delete;

    void info(std::string_view text) override { post(MessageKind::Info, text); }
    void critical(std::string_view text) override { post(MessageKind::Critical, text); }
    void post(MessageKind kind, std::string_view text);

    bool has(MessageKind kind) const;
    // Fills the record with the oldest message (or an empty text when none
    // waits) and answers whether another one waits after it.
    bool fetch(MessageKind kind, zelk::LogMessage& out);

    // Opens (appending) the log file of this kind; refused, the previous
    // log (if any) staying on, when it cannot be opened. Done, it says how
    // the log it replaces ended: refused when lines did not reach it.
    Result<Status> enableLog(MessageKind kind, const std::string& path);
    // Writes what waits, flushes and closes. Whether a log was on, or
    // refused ("3 lines did not reach <file>") when lines did not reach it.
    Result<bool> disableLog(MessageKind kind);
    // Writes the waiting log lines; called on the panel's thread only, so
    // posting a message from the run thread never touches a file.
    void writePendingLogs();

    // Forgets every message and closes both logs.
    void reset();

private:
    struct Entry {
        std::chrono::system_clock::time_point Time;
        std::string Text;
    };
    struct Channel {
        std::deque<std::string> Queue;
        std::size_t Dropped = 0;
        bool Logging = false;
        std::vector<Entry> Backlog;
        std::size_t BacklogDropped = 0;
        std::FILE* File = nullptr;
        std::string Path;
        // After the first failed write the file is closed; lines posted
        // while the log stays on are counted, not written.
        bool Failed = false;
        std::size_t FileLines = 0; // written into the file since it was opened
        std::size_t Unwritten = 0;
    };

    Channel& channel(MessageKind kind) { return m_channels[static_cast<int>(kind)]; }
    const Channel& channel(MessageKind kind) const { return m_channels[static_cast<int>(kind)]; }
    void writePending(MessageKind kind);
    void fail(MessageKind kind, const std::string& why, std::size_t lost, long long goodBytes);
    Result<bool> closeLog(Channel& ch);

    mutable std::mutex m_queueMutex; // queues and backlogs: short holds from any thread
    std::mutex m_fileMutex;          // the FILE handles
    Channel m_channels[2];
};

// One log line: "YYYY-MM-DD hh:mm:ss.mmm  text" in local time.
std::string logLine(std::chrono::system_clock::time_point time, std::string_view text);

} // namespace plexa
