/*
 * Turns text into numbered lines of tokens, and saves text so that a failed write does not damage
 * the target. readTextFile() bounds and loads the bytes, splitText() cuts them into lines and
 * drops blanks and comments, and splitLine() breaks each remaining line into tokens. The first
 * failure ends the work without a partial result, and a bad line is reported with its number.
 * Saving is separate: writeTextFile() takes finished content and goes through a temporary file
 * beside the target.
 */
#include "simengine/model/text_file.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plexa {

namespace {

// Gives -1 for anything else, which splitLine() uses to test both digits before it combines them.
int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Splits one line into its tokens.
Status splitLine(std::string_view line, std::vector<std::string>& tokens)
{
    std::size_t i = 0;
    while (i < line.size()) {
        if (line[i] == ' ' || line[i] == '\t') {
            ++i;
            continue;
        }
        std::string token;
        // A quote opens a quoted name only at the start of a token: ab"c stays one plain token
        // with the quote in it.
        if (line[i] != '"') {
            while (i < line.size() && line[i] != ' ' && line[i] != '\t')
                token += line[i++];
            tokens.push_back(std::move(token));
            continue;
        }
        ++i;
        bool closed = false;
        while (i < line.size()) {
            const char c = line[i++];
            if (c == '"') {
                closed = true;
                break;
            }
            if (c != '\\') {
                token += c;
                continue;
            }
            if (i >= line.size())
                return because("a \\ ends the line");
            const char e = line[i++];
            if (e == '"' || e == '\\') {
                token += e;
            } else if (e == 'x' && i + 1 < line.size() && hexDigit(line[i]) >= 0 && hexDigit(line[i + 1]) >= 0) {
                // Both digits must be there: \x41 gives 4 * 16 + 1 = 65, the letter A, while \x4
                // before the closing quote is refused as an unknown escape.
                token += static_cast<char>(hexDigit(line[i]) * 16 + hexDigit(line[i + 1]));
                i += 2;
            } else {
                return because("an unknown escape \\" + std::string(1, e));
            }
        }
        if (!closed)
            return because("a quoted name is not closed");
        if (i < line.size() && line[i] != ' ' && line[i] != '\t')
            return because("text follows a quoted name without a space");
        // Pushed even when empty, so "" gives an empty token, which plain text cannot.
        tokens.push_back(std::move(token));
    }
    return {};
}

} // namespace

namespace {

const char* notRegular(mode_t mode)
{
    if (S_ISDIR(mode))
        return "it is a folder, not a regular file";
    if (S_ISFIFO(mode))
        return "it is a FIFO, not a regular file";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "it is a device, not a regular file";
    if (S_ISSOCK(mode))
        return "it is a socket, not a regular file";
    return "it is not a regular file";
}

} // namespace

Result<TextFile> readTextFile(const std::string& path)
{
    // Opened without blocking and checked before any read: a FIFO with no
    // writer would otherwise hold the caller for good.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return because(std::strerror(errno));
    // From here on failures are collected in error instead of returned, so that they pass through
    // the one close below.
    std::string error;
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        error = std::strerror(errno);
    else if (!S_ISREG(st.st_mode))
        error = notRegular(st.st_mode);
    else if (st.st_size > static_cast<off_t>(MaxTextFileBytes))
        error = "the file is larger than " + std::to_string(MaxTextFileBytes) + " bytes";
    std::string content;
    char buffer[8192];
    while (error.empty()) {
        // The limit is tested again while reading, because the file can grow after fstat(). A read
        // interrupted by a signal is simply repeated.
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            error = std::string("the file could not be read: ") + std::strerror(errno);
        else if (got == 0)
            break;
        else if (content.append(buffer, static_cast<std::size_t>(got)).size() > MaxTextFileBytes)
            error = "the file is larger than " + std::to_string(MaxTextFileBytes) + " bytes";
    }
    ::close(fd); // read only: nothing of ours is lost whatever close says
    if (!error.empty())
        return because(std::move(error));
    return splitText(content);
}

Result<TextFile> splitText(std::string_view content)
{
    const auto atLine = [](int number, std::string why) {
        return because(std::move(why)).under("line " + std::to_string(number));
    };
    // The engine writes a newline after every line, so a file without one
    // at its end was cut short (a cut number still reads as a number).
    if (!content.empty() && content.back() != '\n')
        return atLine(static_cast<int>(std::count(content.begin(), content.end(), '\n')) + 1,
                      "the file ends inside this line and may be incomplete; a hand-written file needs a newline "
                      "after its last line");
    TextFile file;
    int number = 0;
    std::size_t at = 0;
    while (at < content.size()) {
        const std::size_t end = std::min(content.find('\n', at), content.size());
        std::string_view line = content.substr(at, end - at);
        at = end + 1;
        // Counted before blanks and comments are skipped, so the number matches the one an editor
        // shows.
        ++number;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.find('\0') != std::string_view::npos)
            return atLine(number, "the line holds a NUL byte");
        const auto first = line.find_first_not_of(" \t");
        if (first == std::string_view::npos || line[first] == '#')
            continue;
        TextLine parsed;
        parsed.Number = number;
        if (auto split = splitLine(line, parsed.Tokens); !split)
            return atLine(number, split.why());
        file.Lines.push_back(std::move(parsed));
    }
    return file;
}

Status writeTextFile(const std::string& path, const std::string& content)
{
    if (path.empty())
        return because("no file name given");
    const std::string side = path + ".part";
    std::FILE* out = std::fopen(side.c_str(), "wb");
    if (out == nullptr)
        return because(std::strerror(errno));
    // Cleared so that a stale value is not reported; if the failure sets none, EIO stands in
    // below.
    errno = 0;
    // fflush() belongs to the test because fwrite() may only have filled the buffer, and a full
    // disk can show up when it is emptied.
    const bool written = std::fwrite(content.data(), 1, content.size(), out) == content.size() &&
                         std::fflush(out) == 0;
    // Saved before fclose(), which may overwrite errno; a failing close supplies its own code only
    // if the write had succeeded.
    int error = errno;
    const bool closed = std::fclose(out) == 0;
    if (written && !closed)
        error = errno;
    if (!written || !closed) {
        std::remove(side.c_str());
        return because(std::string("the file could not be written: ") + std::strerror(error != 0 ? error : EIO));
    }
    std::error_code ec;
    std::filesystem::rename(side, path, ec);
    if (ec) {
        std::remove(side.c_str());
        return because(ec.message());
    }
    return {};
}

int LineCursor::lastNumber() const noexcept
{
    if (m_at == 0)
        return m_lines.empty() ? 0 : m_lines.front().Number;
    return m_lines[m_at - 1].Number;
}

} // namespace plexa
