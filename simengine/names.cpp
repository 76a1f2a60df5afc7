/*
 * Converts between fixed nine-byte name fields and ordinary strings. Reading stops at the first
 * NUL or the field's end and then trims, so a padded and a terminated field give the same name.
 */
#include "simengine/names.h"

#include <algorithm>
#include <cstring>

namespace plexa {

std::string_view trimTrailingSpaces(std::string_view text) noexcept
{
    const auto end = text.find_last_not_of(' ');
    return end == std::string_view::npos ? std::string_view{} : text.substr(0, end + 1);
}

std::string nameOf(const zelk::FixedName& field)
{
    const auto* bytes = field.Bytes;
    const auto* nul = std::find(bytes, bytes + zelk::NameWidth, '\0');
    return std::string(trimTrailingSpaces(std::string_view(bytes, static_cast<std::size_t>(nul - bytes))));
}

void writeName(zelk::FixedName& field, std::string_view text, NameEnd end) noexcept
{
    // Padding goes in first, so text must not be a view of this same field. A terminated "Pump"
    // becomes four letters, a NUL and four spaces; nine letters leave no room for the NUL.
    std::memset(field.Bytes, ' ', zelk::NameWidth);
    const std::size_t n = std::min<std::size_t>(text.size(), zelk::NameWidth);
    std::memcpy(field.Bytes, text.data(), n);
    if (end == NameEnd::Terminated && n < zelk::NameWidth)
        field.Bytes[n] = '\0';
}

std::string boundedString(const char* text, std::size_t maxBytes)
{
    if (text == nullptr)
        return {};
    return std::string(text, strnlen(text, maxBytes));
}

} // namespace plexa
