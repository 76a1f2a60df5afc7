// The 9-byte name fields of the records, as bytes: the one rule for writing
// and reading them, free of Qt so both sides of the boundary can share it.
#pragma once

#include "abi/records.h"

#include <cstddef>
#include <cstring>
#include <string_view>

namespace zelk {

enum class NameForm { Bare, Terminated };

// Cut at nine bytes, then space padded. Terminated puts one NUL after the
// name before the padding, so a name of nine or more bytes has no NUL
// either way.
inline void writeNameBytes(FixedName& field, std::string_view bytes, NameForm form) noexcept
{
    std::memset(field.Bytes, ' ', NameWidth);
    const std::size_t length = bytes.size() < std::size_t(NameWidth) ? bytes.size() : std::size_t(NameWidth);
    if (length > 0)
        std::memcpy(field.Bytes, bytes.data(), length);
    if (form == NameForm::Terminated && length < std::size_t(NameWidth))
        field.Bytes[length] = '\0';
}

// How many bytes of a fixed-width text field are its text: those up to the
// first NUL, or all of them.
inline std::size_t fieldTextLength(const char* bytes, std::size_t width) noexcept
{
    const void* nul = std::memchr(bytes, '\0', width);
    return nul ? std::size_t(static_cast<const char*>(nul) - bytes) : width;
}

} // namespace zelk
