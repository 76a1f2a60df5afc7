/*
 * Copies names out of fixed fields and C strings, reading no further than a given length.
 */
#include "simengine/model/names.h"

#include <cstring>

namespace plexa {

std::string_view trimTrailingSpaces(std::string_view text) noexcept
{
    const auto end = text.find_last_not_of(' ');
    // Text that is empty or all spaces has no last non-space character and gives an empty view.
    return end == std::string_view::npos ? std::string_view{} : text.substr(0, end + 1);
}

std::string nameOf(const zelk::FixedName& field)
{
    const std::size_t length = zelk::fieldTextLength(field.Bytes, zelk::NameWidth);
    return std::string(trimTrailingSpaces(std::string_view(field.Bytes, length)));
}

std::string boundedString(const char* text, std::size_t maxBytes)
{
    if (text == nullptr)
        return {};
    return std::string(text, strnlen(text, maxBytes));
}

} // namespace plexa
