#include "simengine/run/io_log_file.h"

#include "simengine/text_file.h"

#include <charconv>
#include <filesystem>

namespace plexa {

namespace {

constexpr std::size_t BufferBytes = 1 << 16;

// name.csv -> name-2.csv; a name without an extension gets the number at its end.
std::string numberedPath(const std::string& path, int n)
{
    const std::filesystem::path p(path);
    std::filesystem::path numbered = p.parent_path() / (p.stem().string() + "-" + std::to_string(n));
    numbered += p.extension();
    return numbered.string();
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

IoLogFile::IoLogFile(MessageSink& sink) : m_sink(sink)
{
    m_buffer.reserve(BufferBytes + 1024);
}

IoLogFile::~IoLogFile()
{
    close();
}

void IoLogFile::open(std::FILE* file, const std::string& path, bool runUnderWay)
{
    close();
    m_open = true;
    m_file = file;
    m_basePath = m_path = path;
    m_nextSuffix = 2;
    m_fileColumns.clear();
    m_headerWritten = false;
    m_run = runUnderWay ? 1 : 0;
}

void IoLogFile::beginRun(const std::string& columns, int hz, int numInputs, int numOutputs)
{
    m_runColumns = columns;
    m_hz = hz;
    m_numInputs = numInputs;
    m_numOutputs = numOutputs;
    if (!m_open)
        return;
    ++m_run;
    if (m_headerWritten && columns != m_fileColumns)
        startNextFile();
}

// Rows under one header must mean the same thing: a run with other columns
// gets a file of its own, and the earlier file stays whole.
void IoLogFile::startNextFile()
{
    closeFile();
    std::error_code ec;
    std::string path = numberedPath(m_basePath, m_nextSuffix);
    while (std::filesystem::exists(path, ec))
        path = numberedPath(m_basePath, ++m_nextSuffix);
    ++m_nextSuffix;
    auto opened = openLogFile(path, false);
    if (!opened) {
        m_sink.critical(opened.refusal()
                            .under("Cannot open IO log file " + path + " for run " + std::to_string(m_run) +
                                   ", whose columns differ from " + m_path + "'s")
                            .Why);
        return;
    }
    m_file = *opened;
    m_sink.info("IO log: run " + std::to_string(m_run) + " has other columns than " + m_path + ", so it goes to " +
                path);
    m_path = path;
    m_headerWritten = false;
}

void IoLogFile::append(const LogRow& row)
{
    if (!m_file)
        return;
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
    put(static_cast<double>(row.Step) * 1000.0 / m_hz);
    for (int i = 0; i < m_numInputs; ++i) {
        m_buffer.push_back(',');
        put(static_cast<float>(row.U[static_cast<std::size_t>(i)]));
    }
    for (int j = 0; j < m_numOutputs; ++j) {
        m_buffer.push_back(',');
        put(static_cast<float>(row.Y[static_cast<std::size_t>(j)]));
    }
    m_buffer.push_back('\n');
    if (m_buffer.size() >= BufferBytes)
        flush();
}

void IoLogFile::flush()
{
    if (m_file && !m_buffer.empty()) {
        std::fwrite(m_buffer.data(), 1, m_buffer.size(), m_file);
        std::fflush(m_file);
    }
    m_buffer.clear();
}

void IoLogFile::closeFile()
{
    flush();
    if (m_file)
        std::fclose(m_file);
    m_file = nullptr;
}

void IoLogFile::close()
{
    if (!m_open)
        return;
    closeFile();
    m_open = false;
}

} // namespace plexa
