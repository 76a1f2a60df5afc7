// Names in the engine's 9-byte fields and in C strings from the panel. The
// byte rule itself is the boundary's own (abi/fixed_name.h), shared with
// the panel, so both sides cut, pad and terminate a name the same way.
#pragma once

#include "abi/fixed_name.h"
#include "abi/records.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace plexa {

using zelk::NameForm;

// The field's bytes up to the first NUL (or all nine), trailing spaces
// removed: the name as the engine keys, compares and shows it.
std::string nameOf(const zelk::FixedName& field);
std::string_view trimTrailingSpaces(std::string_view text) noexcept;

// Cut at nine, optionally one NUL, then space padded.
inline void writeName(zelk::FixedName& field, std::string_view text, NameForm form = NameForm::Terminated) noexcept
{
    zelk::writeNameBytes(field, text, form);
}

// A C string from the caller, read at most maxBytes far so an unterminated
// buffer cannot make the engine run off its end. Null reads as empty.
std::string boundedString(const char* text, std::size_t maxBytes);

} // namespace plexa
