// Plant files: the stored plant as text a person can read and edit.
//
//   PLEXA-PLANT 1
//   kind linear                 (or nonlinear)
//   size <states> <inputs> <outputs>
//   discrete <0|1>
//   frequency <Hz>
//   input <k> "<name>"          one line per input, k = 0, 1, ...
//   output <k> "<name>"         one line per output
// linear:     A <n numbers> (n lines), B <m numbers> (n lines),
//             C <n numbers> (p lines), D <m numbers> (p lines)
// nonlinear:  eq <n Eq Values>
//             state <e> terms <count>, then that many
//             term <coefficient> powers <n numbers> inputs <m flags 0|1>
//             and the same for output <e> ...
// Blank lines and lines starting with # are ignored.
#pragma once

#include "simengine/model/conversions.h"
#include "simengine/model/text_file.h"

#include <string>

namespace plexa {

inline constexpr const char* PlantFileHeader = "PLEXA-PLANT";
inline constexpr int PlantFileVersion = 1;

std::string plantFileText(const PlantModel& plant);
// Checks every line and then the plant itself as its setter would; a
// refusal names the line ("line 7: ...") when a line is at fault.
Result<PlantModel> parsePlantFile(const TextFile& file);

} // namespace plexa
