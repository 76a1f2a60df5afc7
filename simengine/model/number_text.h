// Numbers and names as the engine's files write and read them: the "C"
// locale, the shortest text that reads back exactly.
#pragma once

#include "simengine/model/result.h"

#include <string>
#include <string_view>

namespace plexa {

// Shortest text that reads back to the same float (or int), "C" locale.
std::string numberText(float value);
std::string numberText(int value);
// A name in double quotes; ", \ and control bytes escaped as \" \\ \xHH.
std::string quoted(std::string_view text);

// A whole token as a finite float or an int (a leading + allowed); refused
// for anything else.
Result<float> parseFloat(std::string_view token);
Result<int> parseInt(std::string_view token);

} // namespace plexa
