/*
 * Builds the whole CSV text in memory: csvText passes the names through csvField for the header,
 * then appends each row's time and values through appendNumber.
 */
#include "simengine/model/csv_file.h"

#include <charconv>
#include <cmath>

namespace plexa {

namespace {

template <typename T>
void appendNumber(std::string& out, T value)
{
    // The comma is already written by then, so returning early leaves an empty field and later
    // columns stay in place.
    if (std::isnan(value))
        return;
    char text[64];
    // T picks the precision: 0.1f gives 0.1, where the same value widened to double would give
    // 0.10000000149011612. The locale plays no part.
    const auto result = std::to_chars(text, text + sizeof text, value);
    out.append(text, result.ptr);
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

std::string csvText(const std::vector<std::string>& names, const double* times, const float* values,
                    std::int32_t rows, std::int32_t columns)
{
    std::string out;
    out.reserve(std::size_t(rows) * std::size_t(columns + 1) * 10 + 64);
    for (std::size_t k = 0; k < names.size(); ++k) {
        if (k > 0)
            out += ',';
        out += csvField(names[k]);
    }
    out += '\n';
    for (std::int32_t r = 0; r < rows; ++r) {
        appendNumber(out, times[r]);
        for (std::int32_t c = 0; c < columns; ++c) {
            out += ',';
            appendNumber(out, values[std::size_t(r) * std::size_t(columns) + std::size_t(c)]);
        }
        out += '\n';
    }
    return out;
}

} // namespace plexa
