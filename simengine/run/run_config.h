// Everything a run needs, copied out of the engine's store at
// CallStartExecution, so the run thread never touches the store.
#pragma once

#include "abi/records.h"
#include "simengine/run/run_io.h"

#include <Eigen/Core>

#include <array>
#include <string>
#include <vector>

namespace plexa {

// One polynomial term: Coefficient * prod(x_j ^ Powers[j]) * prod(u_k : Inputs[k]).
struct PolyTerm {
    double Coefficient = 0.0;
    std::array<double, zelk::MaxStates> Powers{};
    std::array<bool, zelk::MaxInputs> Inputs{};
};

struct PolyEquations {
    std::array<std::vector<PolyTerm>, zelk::MaxStates> State;   // dx_e (or x_e[k+1])
    std::array<std::vector<PolyTerm>, zelk::MaxOutputs> Output; // y_e
    std::array<double, zelk::MaxStates> EqValues{};
};

struct RunPlant {
    int NumStates = 0;  // 0 is a pure gain
    int NumInputs = 0;
    int NumOutputs = 0;
    std::array<std::string, zelk::MaxInputs> InputNames;   // as shown on screen, trailing spaces trimmed
    std::array<std::string, zelk::MaxOutputs> OutputNames;
    bool IsDiscrete = false;
    int Frequency = 0; // Hz
    bool IsNonlinear = false;
    // Linear plants (for nonlinear ones: the linearisation, unused by the run).
    Eigen::Matrix<double, zelk::MaxStates, zelk::MaxStates> A = Eigen::Matrix<double, zelk::MaxStates, zelk::MaxStates>::Zero();
    Eigen::Matrix<double, zelk::MaxStates, zelk::MaxInputs> B = Eigen::Matrix<double, zelk::MaxStates, zelk::MaxInputs>::Zero();
    Eigen::Matrix<double, zelk::MaxOutputs, zelk::MaxStates> C = Eigen::Matrix<double, zelk::MaxOutputs, zelk::MaxStates>::Zero();
    Eigen::Matrix<double, zelk::MaxOutputs, zelk::MaxInputs> D = Eigen::Matrix<double, zelk::MaxOutputs, zelk::MaxInputs>::Zero();
    PolyEquations Poly; // used when IsNonlinear
};

// A physical port of the simulated device as the run sees it.
struct RunPhysicalPort {
    std::string Name;       // trimmed
    bool IsAnalog = true;
    std::int32_t Direction = zelk::Input;
    int WidthBits = 0;      // digital
    double MinVoltage = -10.0, MaxVoltage = 10.0; // analog
    int UpdatePeriodMs = 10;
    int SignalIndex = -1;   // SIMDAQ inputs: the built-in test signal (device.h); with a RunIo: its channel
};

// A pseudo port tied to a plant input or output of the same name.
struct RunPseudoPort {
    zelk::PseudoPortSpec Spec{};
    int PhysicalIndex = -1; // into RunConfig::Ports
    int PlantIndex = -1;    // input index when Spec.IsInput, else output index; -1: carries no plant signal
};

struct RunConfig {
    RunPlant Plant;
    std::vector<RunPhysicalPort> Ports;
    std::vector<RunPseudoPort> PseudoPorts;
    std::int32_t DiscretizationMethod = zelk::Forward;
    std::int32_t IoUpdateMethod = zelk::PushAll;
    std::int32_t IoUpdatePeriodMs = 1;
    std::array<double, zelk::MaxStates> InitialState{};
    // A device outside the run (the Modbus device), or none: the ports then
    // read the run's SignalSources. Owned by the engine; outlives the run.
    RunIo* Io = nullptr;
};

} // namespace plexa
