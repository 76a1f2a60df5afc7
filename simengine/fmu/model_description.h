// What an FMU's modelDescription.xml says that the engine uses: the
// version, the interfaces offered, the variables, the default experiment
// and the model structure (states, event indicators). Read once at load,
// then only looked at.
#pragma once

#include "simengine/model/result.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plexa::fmu {

enum class FmiVersion { V2, V3 };

enum class Causality { Parameter, CalculatedParameter, StructuralParameter, Input, Output, Local, Independent };
enum class Variability { Constant, Fixed, Tunable, Discrete, Continuous };

// The accessor a value is read and written with. FMI 2.0 has Float64
// (Real), Int32 (Integer and Enumeration), Boolean and String; FMI 3.0 all
// of them, its enumerations through Int64.
enum class ValueType { Float32, Float64, Int8, UInt8, Int16, UInt16, Int32, UInt32, Int64, UInt64, Boolean, String,
                       Binary, Clock };

// Float, integer and boolean values: what the engine carries as numbers.
constexpr bool isNumeric(ValueType t) noexcept
{
    return t != ValueType::String && t != ValueType::Binary && t != ValueType::Clock;
}
constexpr bool isInteger(ValueType t) noexcept
{
    return isNumeric(t) && t != ValueType::Float32 && t != ValueType::Float64;
}

struct Variable {
    std::string Name;
    std::uint32_t ValueReference = 0;
    Causality Cause = Causality::Local;
    Variability Vary = Variability::Continuous;
    ValueType Type = ValueType::Float64;
    std::string TypeName; // the element's name in the file: "Real", "Float64", "Enumeration", ...
    std::optional<std::string> Start; // as written; an array's values separated by spaces
    std::size_t Elements = 1;         // an array's element count, 1 for a scalar
    std::optional<std::size_t> DerivativeOf; // index in Variables of the state this is the derivative of
    int Line = 0;                             // where it is declared
};

struct Interface {
    bool Offered = false;
    std::string ModelIdentifier;
    bool ProvidesDirectionalDerivatives = false;
    bool NeedsCompletedIntegratorStep = true;
    bool CanHandleVariableStepSize = false;
};

struct DefaultExperiment {
    std::optional<double> StartTime;
    std::optional<double> StopTime;
    std::optional<double> Tolerance;
    std::optional<double> StepSize;
};

struct ModelDescription {
    FmiVersion Version = FmiVersion::V2;
    std::string FmiVersionText;
    std::string ModelName;
    std::string Token; // FMI 2.0's guid, FMI 3.0's instantiationToken
    Interface ModelExchange;
    Interface CoSimulation;
    bool ScheduledExecution = false;
    DefaultExperiment Experiment;
    std::vector<Variable> Variables;
    // The continuous states in the order the FMU's state vector holds them
    // (its derivatives' order in the model structure), as indices in
    // Variables, each with its derivative beside it.
    std::vector<std::size_t> States;
    std::vector<std::size_t> Derivatives;
    std::size_t NumStates = 0; // elements: an array state counts as its elements
    std::size_t NumEventIndicators = 0;

    const Variable* find(std::string_view name) const noexcept;
};

// Reads the text of a modelDescription.xml. Refuses XML that is not
// well-formed (with the line), an fmiVersion other than 2.0 or 3.x, a
// variable or a model structure entry the engine cannot make sense of (with
// the line), and FMI 3.0 clocks.
Result<ModelDescription> readModelDescription(std::string_view xml);

const char* fmiVersionName(FmiVersion v) noexcept;

} // namespace plexa::fmu
