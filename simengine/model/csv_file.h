// The trend's rows as a CSV file, laid out as the IO log's: a header of
// names, then one line a row, the time first. The panel hands the rows
// over; the engine writes the file, as it writes every file.
#pragma once

#include "simengine/model/result.h"

#include <cstdint>
#include <string>
#include <vector>

namespace plexa {

// One CSV field, quoted when it holds a comma, a quote or a line break.
std::string csvField(const std::string& text);

inline constexpr int MaxCsvColumns = 64;
inline constexpr std::int32_t MaxCsvRows = 10'000'000;

// `names` holds the time column's name and then one per value column;
// `values` is rows x columns, row by row. A NaN value is an empty field.
// Numbers are the shortest text that reads back the same (times as
// doubles, values as floats), with a point for the decimal separator.
std::string csvText(const std::vector<std::string>& names, const double* times, const float* values,
                    std::int32_t rows, std::int32_t columns);

} // namespace plexa
