// Everything a run needs, copied out of the engine's store at
// CallStartExecution, so the run thread never touches the store.
#pragma once

#include "abi/records.h"
#include "simengine/devices/device.h"
#include "simengine/model/physical_port.h"
#include "simengine/model/plant_model.h"

#include <array>
#include <vector>

namespace plexa {

// A pseudo port tied to a plant input or output of the same name.
struct RunPseudoPort {
    zelk::PseudoPortSpec Spec{};
    int PhysicalIndex = -1; // into RunConfig::Ports
    int PlantIndex = -1;    // input index when Spec.IsInput, else output index; -1: carries no plant signal
};

struct RunConfig {
    PlantModel Plant;
    // The device's ports with their schedule at the start, in its order.
    std::vector<PhysicalPort> Ports;
    std::vector<RunPseudoPort> PseudoPorts;
    std::int32_t DiscretizationMethod = zelk::Forward;
    std::int32_t IoUpdateMethod = zelk::PushAll;
    std::int32_t IoUpdatePeriodMs = 1;
    std::array<double, zelk::MaxStates> InitialState{};
    // What the run exchanges with at every step; owned by the engine, it
    // outlives the run. None: inputs read 0, outputs go nowhere.
    Device* Io = nullptr;
};

} // namespace plexa
