// Everything a run needs, copied out of the engine's store at
// CallStartExecution, so the run thread never touches the store.
#pragma once

#include "abi/records.h"
#include "simengine/plant.h"
#include "simengine/run/run_io.h"

#include <array>
#include <string>
#include <vector>

namespace plexa {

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
    PlantModel Plant;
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
