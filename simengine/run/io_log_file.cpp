/*
 * Turns the run's steps into CSV text in memory and writes it out in blocks of about 64 KB.
 * Beginning a run stores its columns and rate, which later rows are formatted by, so it has to
 * come before that run's first row. A null file with the log still on means writing has failed:
 * rows are then only counted, for the closing message. Messages gather in one report until it is
 * taken.
 */
#include "simengine/run/io_log_file.h"

#include "simengine/model/log_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <utility>

namespace plexa {

namespace {

constexpr std::size_t BufferBytes = 1 << 16;

// name.csv -> name-2.csv; a name without an extension gets the number at its end.
std::string numberedPath(const std::string& path, int n)
{
    // The parent folder is kept and only the last extension is set apart: logs/a.b.csv with 2
    // becomes logs/a.b-2.csv.
    const std::filesystem::path p(path);
    std::filesystem::path numbered = p.parent_path() / (p.stem().string() + "-" + std::to_string(n));
    numbered += p.extension();
    return numbered.string();
}

} // namespace

IoLogFile::IoLogFile()
{
    // The spare 1024 bytes take the row that crosses the flush threshold; a longer row just makes
    // the vector grow.
    m_buffer.reserve(BufferBytes + 1024);
}

IoLogFile::~IoLogFile()
{
    close();
}

void IoLogFile::open(std::FILE* file, const std::string& path, bool runUnderWay)
{
    // A log still on is completed first, and its closing message stays in the report.
    close();
    m_open = true;
    m_file = file;
    m_basePath = m_path = path;
    m_nextSuffix = 2;
    m_fileColumns.clear();
    m_headerWritten = false;
    // A run under way has already passed beginRun, so it is numbered 1 here; otherwise the next
    // beginRun counts up from 0.
    m_run = runUnderWay ? 1 : 0;
    m_bufferRows = m_fileRows = m_unwritten = 0;
    m_goodBytes = 0;
    m_failedPath.clear();
}

void IoLogFile::beginRun(const std::string& columns, int hz, int numInputs, int numOutputs)
{
    // Kept even with no log on, since one opened in mid-run needs them for its header and rows.
    m_runColumns = columns;
    m_hz = hz;
    m_numInputs = numInputs;
    m_numOutputs = numOutputs;
    if (!m_open)
        return;
    ++m_run;
    // Without a header the file is not yet tied to any columns, so it can still take this run's.
    if (m_file && m_headerWritten && columns != m_fileColumns)
        startNextFile();
}

// Rows under one header must mean the same thing: a run with other columns
// gets a file of its own, and the earlier file stays whole.
void IoLogFile::startNextFile()
{
    closeFile();
    std::error_code ec;
    // Numbered from the base path, so the third file is name-3.csv and not name-2-3.csv. Files
    // already on the disk are passed over.
    std::string path = numberedPath(m_basePath, m_nextSuffix);
    while (std::filesystem::exists(path, ec))
        path = numberedPath(m_basePath, ++m_nextSuffix);
    ++m_nextSuffix;
    auto opened = openLogFile(path, false);
    if (!opened) {
        m_report.problem(opened.refusal().under("Cannot open IO log file " + path + " for run " +
                                                std::to_string(m_run) + ", whose columns differ from " + m_path + "'s"));
        return;
    }
    m_file = *opened;
    m_report.note("IO log: run " + std::to_string(m_run) + " has other columns than " + m_path + ", so it goes to " +
                  path);
    m_path = path;
    m_headerWritten = false;
    m_fileRows = 0;
    m_goodBytes = 0;
}

void IoLogFile::append(const LogRow& row)
{
    if (!m_file) {
        m_unwritten += m_open ? 1 : 0;
        return;
    }
    // The header waits for the first row, so a run that logs none leaves the file free for other
    // columns.
    if (!m_headerWritten) {
        const std::string header = "run,time_ms," + m_runColumns + "\n";
        m_buffer.insert(m_buffer.end(), header.begin(), header.end());
        m_fileColumns = m_runColumns;
        m_headerWritten = true;
    }
    char field[64];
    const auto put = [&](auto value) {
        const auto res = std::to_chars(field, field + sizeof field, value);
        m_buffer.insert(m_buffer.end(), field, res.ptr);
    };
    put(m_run);
    m_buffer.push_back(',');
    // Worked out from the step number, so no rounding adds up: step 3 at 400 Hz gives 7.5.
    put(static_cast<double>(row.Step) * 1000.0 / m_hz);
    for (int i = 0; i < m_numInputs; ++i) {
        m_buffer.push_back(',');
        // As a float, 0.1 is written as 0.1; the same float widened to double would need many more
        // digits.
        put(static_cast<float>(row.U[static_cast<std::size_t>(i)]));
    }
    for (int j = 0; j < m_numOutputs; ++j) {
        m_buffer.push_back(',');
        put(static_cast<float>(row.Y[static_cast<std::size_t>(j)]));
    }
    m_buffer.push_back('\n');
    ++m_bufferRows;
    if (m_buffer.size() >= BufferBytes)
        flush();
}

void IoLogFile::flush()
{
    if (!m_file || m_buffer.empty()) {
        m_buffer.clear();
        return;
    }
    // Cleared so that an older error is not reported; EIO stands in when the failed call sets
    // none.
    errno = 0;
    const bool written = std::fwrite(m_buffer.data(), 1, m_buffer.size(), m_file) == m_buffer.size() &&
                         std::fflush(m_file) == 0;
    if (!written) {
        fail(std::strerror(errno != 0 ? errno : EIO), m_bufferRows);
        return;
    }
    // Moved on only after both calls succeed. The buffer ends on a row's end, so this length does
    // too.
    m_goodBytes += static_cast<long long>(m_buffer.size());
    m_fileRows += m_bufferRows;
    m_bufferRows = 0;
    m_buffer.clear();
    // Writes into a deleted file succeed and go nowhere: its rows are lost.
    struct stat st {};
    if (::fstat(::fileno(m_file), &st) == 0 && st.st_nlink == 0)
        fail("the file was deleted while the log was on", m_fileRows);
}

void IoLogFile::fail(const std::string& why, std::int64_t lost)
{
    m_report.problem(because(why + "; the log is closed").under("Cannot write the IO log file " + m_path));
    m_unwritten += lost;
    m_failedPath = m_path;
    // Best effort: the file ends with its last whole row (not for a device).
    if (::ftruncate(::fileno(m_file), static_cast<off_t>(m_goodBytes)) != 0) {
    }
    std::fclose(m_file); // already failed: its result adds nothing
    m_file = nullptr;
    m_buffer.clear();
    m_bufferRows = 0;
}

void IoLogFile::closeFile()
{
    // A failing flush closes the file itself, hence the check for null after it.
    flush();
    if (!m_file)
        return;
    errno = 0;
    const bool closed = std::fclose(m_file) == 0;
    // Saved at once, before later calls can change it.
    const int error = errno;
    m_file = nullptr;
    if (!closed) {
        // The rows may not all be on the disk: none of the file's is sure.
        m_report.problem(because(std::strerror(error != 0 ? error : EIO)).under("Cannot complete the IO log file " + m_path));
        m_unwritten += m_fileRows;
        m_failedPath = m_path;
    }
}

void IoLogFile::close()
{
    if (!m_open)
        return;
    closeFile();
    m_open = false;
    if (m_failedPath.empty())
        m_report.note("IO logging stopped");
    else
        m_report.problem(because(std::to_string(m_unwritten) + (m_unwritten == 1 ? " row" : " rows") +
                                 " did not reach " + m_failedPath)
                             .under("IO logging stopped"));
}

Report IoLogFile::takeReport()
{
    return std::exchange(m_report, Report{});
}

} // namespace plexa
