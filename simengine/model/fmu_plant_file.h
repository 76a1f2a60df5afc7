// A plant file of kind fmu: which FMU to load and how, rather than the
// plant itself.
//
//   PLEXA-PLANT 1
//   kind fmu
//   fmu "<path>"                     absolute, or relative to the file's folder
//   interface co-simulation          or model-exchange; optional
//   frequency <Hz>                   optional
//   parameter "<name>" <value>       any number of them
//
// A value is a number, true or false, or a quoted text for a string
// parameter. Whether a name is a parameter and the value reads as its type
// is decided when the FMU is loaded, naming the line.
#pragma once

#include "simengine/model/result.h"
#include "simengine/model/text_file.h"

#include <optional>
#include <string>
#include <vector>

namespace plexa {

enum class FmuInterfaceChoice { CoSimulation, ModelExchange };

struct FmuParameterSetting {
    std::string Name;
    std::string Value;
    int Line = 0; // 0 where no file gave it
};

struct FmuPlantSettings {
    std::string File; // absolute
    std::optional<FmuInterfaceChoice> Interface;
    std::optional<int> Frequency;
    std::vector<FmuParameterSetting> Parameters;
};

// Whether the file's kind line says fmu (then parseFmuPlantFile reads it).
bool isFmuPlantFile(const TextFile& file);
// folder: the plant file's own folder, for a relative FMU path.
Result<FmuPlantSettings> parseFmuPlantFile(const TextFile& file, const std::string& folder);
// quoteValue: which parameters are texts, written in quotes.
std::string fmuPlantFileText(const FmuPlantSettings& settings, const std::vector<bool>& quoteValue);

} // namespace plexa
