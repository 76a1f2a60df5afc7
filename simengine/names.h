// Names in the engine's 9-byte fields and in C strings from the panel,
// read and written without Qt.
#pragma once

#include "abi/records.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace plexa {

enum class NameEnd { Bare, Terminated };

// The field's bytes up to the first NUL (or all nine), trailing spaces
// removed: the name as the engine keys and compares it.
std::string nameOf(const zelk::FixedName& field);
std::string_view trimTrailingSpaces(std::string_view text) noexcept;

// Cut at nine, optionally one NUL, then space padded.
void writeName(zelk::FixedName& field, std::string_view text, NameEnd end) noexcept;

// A C string from the caller, read at most maxBytes far so an unterminated
// buffer cannot make the engine run off its end. Null reads as empty.
std::string boundedString(const char* text, std::size_t maxBytes);

inline constexpr std::size_t MaxFileNameBytes = 4096;
inline constexpr std::size_t MaxPortNameBytes = 256;

} // namespace plexa
