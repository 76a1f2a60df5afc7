// The engine's one form of a plant: what the store holds, what files and
// CallGetPlant are made from and what a run copies and steps. Fixed sizes,
// no heap, so a copy for the run is one plain copy.
#pragma once

#include "abi/records.h"

#include <Eigen/Core>

#include <array>

namespace plexa {

namespace fmu {
class FmuPlant;
}

// One polynomial term: Coefficient * prod(x_j ^ Powers[j]) * prod(u_k : Inputs[k]).
struct PlantTerm {
    double Coefficient = 0.0;
    std::array<double, zelk::MaxStates> Powers{};
    std::array<bool, zelk::MaxInputs> Inputs{};
};

struct PlantEquation {
    int Count = 0; // terms in use; more than MaxTerms is refused by the run
    std::array<PlantTerm, zelk::MaxTerms> Terms{};
};

// The state-space part, also what each conversion step realises.
struct LinearModel {
    int NumStates = 0; // 0 is a pure gain
    int NumInputs = 0;
    int NumOutputs = 0;
    // Zero past the counts.
    Eigen::Matrix<double, zelk::MaxStates, zelk::MaxStates> A = decltype(A)::Zero();
    Eigen::Matrix<double, zelk::MaxStates, zelk::MaxInputs> B = decltype(B)::Zero();
    Eigen::Matrix<double, zelk::MaxOutputs, zelk::MaxStates> C = decltype(C)::Zero();
    Eigen::Matrix<double, zelk::MaxOutputs, zelk::MaxInputs> D = decltype(D)::Zero();
};

// In the store every matrix value is a float's (the records carry floats);
// a nonlinear plant's matrices are its linearisation at the Eq Values, which
// the run does not use.
struct PlantModel : LinearModel {
    bool IsDiscrete = false;
    int Frequency = 0; // Hz
    // Terminated and space padded, blank past the counts.
    std::array<zelk::FixedName, zelk::MaxInputs> InputNames{};
    std::array<zelk::FixedName, zelk::MaxOutputs> OutputNames{};
    bool IsNonlinear = false;
    std::array<PlantEquation, zelk::MaxStates> State{};  // dx_e (or x_e[k+1])
    std::array<PlantEquation, zelk::MaxOutputs> Output{}; // y_e
    std::array<double, zelk::MaxStates> EqValues{};
    // An FMU plant: the FMU the store holds, which the run steps (not owned).
    fmu::FmuPlant* Fmu = nullptr;
    // Whether the run starts the FMU's continuous states from the initial
    // conditions (set after the load) rather than its own start values.
    bool FmuStartsFromInitialConditions = false;
};

// What steps a plant (run/plant_stepper.h): its matrices, its equations or its FMU.
enum class PlantKind { Linear, Polynomial, Fmu };

inline PlantKind kindOf(const PlantModel& plant) noexcept
{
    if (plant.Fmu)
        return PlantKind::Fmu;
    return plant.IsNonlinear ? PlantKind::Polynomial : PlantKind::Linear;
}

} // namespace plexa
