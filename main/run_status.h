// What the status line says of the run: what the panel asked of the engine
// and what it saw come back, nothing more. The engine reports no run state,
// so "Running" means snapshots arrive after a start was asked for; a start
// the engine refused stays "Start requested", and its critical messages,
// counted here, say why.
#pragma once

#include <QString>

#include <array>
#include <cstdint>

namespace zelk {

class RunStatus {
public:
    enum class Log { Info, Critical, Io };

    void startRequested();
    void stopRequested();
    void snapshotArrived(std::int32_t timeMs);
    void criticalMessagesArrived(int count);
    void logAsked(Log log, const QString& fileName);
    void logStopped(Log log);

    // "Stopped", "Start requested", "Running — t = 12.35 s".
    QString runText() const;
    // Counted since the last start, or since the panel opened before any.
    QString criticalText() const;
    // "Logs asked for: Info, IO", or "... none".
    QString logsText() const;
    // The file named for each log asked for, a line each.
    QString logsDetail() const;

private:
    enum class Run { Stopped, StartRequested, Running };
    Run m_run = Run::Stopped;
    std::int32_t m_timeMs = 0;
    bool m_started = false;
    std::int64_t m_critical = 0;
    std::array<QString, 3> m_logFiles; // empty while not asked for
};

} // namespace zelk
