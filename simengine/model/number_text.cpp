/*
 * Writes floats with to_chars and parses with from_chars, which ignore the locale, so a decimal
 * comma setting cannot change a file. A parser must consume its whole token; anything left over
 * refuses it.
 */
#include "simengine/model/number_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace plexa {

std::string numberText(float value)
{
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

std::string numberText(int value)
{
    return std::to_string(value);
}

std::string quoted(std::string_view text)
{
    std::string out = "\"";
    for (const char c : text) {
        // A plain char may be signed, so 0xE9 could compare as negative; as an unsigned byte it is
        // written as \xE9.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20 || byte >= 0x7f) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", byte);
            out += hex;
        } else {
            out += c;
        }
    }
    out += '"';
    return out;
}

Result<float> parseFloat(std::string_view token)
{
    // from_chars does not accept a leading plus, so it is dropped first.
    if (!token.empty() && token.front() == '+')
        token.remove_prefix(1);
    float value = 0.0f;
    const auto result = std::from_chars(token.data(), token.data() + token.size(), value);
    // "1.5x" stops before the x and "inf" parses but is not finite, so both are refused.
    if (result.ec != std::errc{} || result.ptr != token.data() + token.size() || !std::isfinite(value))
        return because("\"" + std::string(token) + "\" is not a finite number");
    return value;
}

Result<int> parseInt(std::string_view token)
{
    if (!token.empty() && token.front() == '+')
        token.remove_prefix(1);
    int value = 0;
    const auto result = std::from_chars(token.data(), token.data() + token.size(), value);
    if (result.ec != std::errc{} || result.ptr != token.data() + token.size())
        return because("\"" + std::string(token) + "\" is not a whole number");
    return value;
}

} // namespace plexa
