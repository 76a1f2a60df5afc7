// The plain-text files of the engine (plants, port maps): read as lines of
// space-separated tokens (quoted names unquoted), written whole or not at all.
#pragma once

#include "simengine/model/limits.h"
#include "simengine/model/result.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace plexa {

// One meaningful line of a file: its 1-based number and its tokens
// (quoted tokens unquoted). Blank lines and lines starting with # are left out.
struct TextLine {
    int Number = 0;
    std::vector<std::string> Tokens;
};

struct TextFile {
    std::vector<TextLine> Lines;
};

// A refusal of a line names it: "line 7: a quoted name is not closed".
Result<TextFile> readTextFile(const std::string& path);
Result<TextFile> splitText(std::string_view content);
// Written whole to a side file first, then renamed over the target, so a
// failed save leaves an earlier file as it was.
Status writeTextFile(const std::string& path, const std::string& content);

// Steps through the lines of a file, for the loaders.
class LineCursor {
public:
    explicit LineCursor(const std::vector<TextLine>& lines) : m_lines(lines) {}
    bool atEnd() const noexcept { return m_at >= m_lines.size(); }
    const TextLine* next() noexcept { return atEnd() ? nullptr : &m_lines[m_at++]; }
    // The line a message should name: the one just read, or the end.
    int lastNumber() const noexcept;

private:
    const std::vector<TextLine>& m_lines;
    std::size_t m_at = 0;
};

} // namespace plexa
