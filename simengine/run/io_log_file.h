// The IO log file, kept as one CSV table. Used by the writer thread only.
//
// One header, `run,time_ms,<inputs>,<outputs>`, then one row per step. The
// run column numbers the runs since the log was switched on (1, 2, ...),
// so the rows of two runs stay apart while time starts at 0 in each. A run
// whose columns differ from the file's goes on in a new file beside it
// (name-2.csv, name-3.csv, ...), said in an info message.
//
// Every write, flush and close is checked, and a file deleted while open
// (its folder removed) counts as a failure too: on the first one a problem
// names the file and the reason and the file is closed, cut back to its
// last whole row. Rows from then on are counted, and the log's stop note
// says how many rows did not reach the file. What the file has to say
// waits in its report until the writer takes it.
#pragma once

#include "abi/records.h"
#include "simengine/model/csv_file.h"
#include "simengine/model/result.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace plexa {

// One step as the run thread hands it over.
struct LogRow {
    std::int64_t Step = 0;
    std::array<double, zelk::MaxInputs> U{};
    std::array<double, zelk::MaxOutputs> Y{};
};


class IoLogFile {
public:
    IoLogFile();
    ~IoLogFile();
    IoLogFile(const IoLogFile&) = delete;
    IoLogFile& operator=(const IoLogFile&) = delete;

    // Takes over a file opened and truncated for the log. With a run under
    // way, that run is the log's run 1.
    void open(std::FILE* file, const std::string& path, bool runUnderWay);
    bool isOpen() const noexcept { return m_open; }

    // The run about to start: its columns after time_ms, as CSV fields.
    void beginRun(const std::string& columns, int hz, int numInputs, int numOutputs);
    void append(const LogRow& row);
    void flush();
    // Completes and closes the file and says so: a note when every row
    // reached it, else a problem with the count. Nothing when no log is open.
    void close();
    // What the file said since the last call.
    Report takeReport();

private:
    void startNextFile();
    void closeFile();
    // The first failure of the file in use; lost counts the rows it takes.
    void fail(const std::string& why, std::int64_t lost);

    Report m_report;
    bool m_open = false;
    std::FILE* m_file = nullptr;
    std::string m_basePath; // as switched on
    std::string m_path;     // the file in use
    int m_nextSuffix = 2;
    std::string m_fileColumns; // the header's columns, once written
    bool m_headerWritten = false;
    std::string m_runColumns;
    int m_run = 0;
    int m_hz = 1;
    int m_numInputs = 0;
    int m_numOutputs = 0;
    std::vector<char> m_buffer;
    std::int64_t m_bufferRows = 0;
    std::int64_t m_fileRows = 0;  // flushed into the file in use
    long long m_goodBytes = 0;    // the file's length up to its last whole row
    std::int64_t m_unwritten = 0; // rows of this log that reached no file
    std::string m_failedPath;     // the file that failed, if one did
};

} // namespace plexa
