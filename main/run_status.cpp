/*
 * Turns the panel's requests and the engine's answers into the status line's texts. Requests and
 * arrivals change the run state, the last snapshot time, the critical count and one file name per
 * log; the text methods only read these, so they can be called in any order and at any time. Logs
 * are independent of the run: starting or stopping it leaves their file names alone.
 */
#include "main/run_status.h"

#include "engine/number_text.h"

#include <QStringList>

namespace zelk {
namespace {

// Same order as the Log enum, whose value also indexes m_logFiles; a new log needs a place in all
// three.
const char* const LogNames[] = {"Info", "Critical", "IO"};

std::size_t index(RunStatus::Log log) { return static_cast<std::size_t>(log); }

} // namespace

void RunStatus::startRequested()
{
    m_run = Run::StartRequested;
    m_started = true;
    m_critical = 0;
}

void RunStatus::stopRequested() { m_run = Run::Stopped; }

void RunStatus::snapshotArrived(std::int32_t timeMs)
{
    // A snapshot the engine still had queued, or one asked for by
    // "Update IO", does not make a stopped run look running.
    if (m_run == Run::Stopped)
        return;
    m_run = Run::Running;
    m_timeMs = timeMs;
}

void RunStatus::criticalMessagesArrived(int count)
{
    if (count > 0)
        m_critical += count;
}

void RunStatus::logAsked(Log log, const QString& fileName) { m_logFiles[index(log)] = fileName; }

void RunStatus::logStopped(Log log) { m_logFiles[index(log)].clear(); }

QString RunStatus::runText() const
{
    switch (m_run) {
    case Run::Stopped:
        return QStringLiteral("Stopped");
    case Run::StartRequested:
        return QStringLiteral("Start requested");
    case Run::Running:
        return QStringLiteral("Running — t = %1 s").arg(secondsText(m_timeMs));
    }
    return QString();
}

QString RunStatus::criticalText() const
{
    return (m_started ? QStringLiteral("Critical messages since start: %1") : QStringLiteral("Critical messages: %1"))
        .arg(intToText(m_critical));
}

QString RunStatus::logsText() const
{
    QStringList asked;
    for (std::size_t i = 0; i < m_logFiles.size(); ++i)
        if (!m_logFiles[i].isEmpty())
            asked << QLatin1String(LogNames[i]);
    return QStringLiteral("Logs asked for: %1")
        .arg(asked.isEmpty() ? QStringLiteral("none") : asked.join(QStringLiteral(", ")));
}

QString RunStatus::logsDetail() const
{
    // Both placeholders are filled in one arg call, so a file name containing %1 is shown as it
    // is.
    QStringList lines;
    for (std::size_t i = 0; i < m_logFiles.size(); ++i)
        if (!m_logFiles[i].isEmpty())
            lines << QStringLiteral("%1: %2").arg(QLatin1String(LogNames[i]), m_logFiles[i]);
    return lines.join(QLatin1Char('\n'));
}

} // namespace zelk
