// An FMU as the engine's plant: the loaded FMU with the settings it was
// loaded with, the variables it carries to the plant's inputs and outputs
// (by the names the panel shows), its linearisation at the start point, and
// what to say about it once loaded. The store owns it; the plant model the
// store and the run copy points to it.
//
// Its instance is used by one thread at a time: the engine's at load and
// around a run, the run thread during the run.
#pragma once

#include "simengine/fmu/loaded_fmu.h"
#include "simengine/model/fmu_plant_file.h"
#include "simengine/model/plant_model.h"
#include "simengine/model/result.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace plexa::fmu {

class FmuPlant {
public:
    // Continuous states model exchange can step: the records' own limit.
    static constexpr int MaxModelExchangeStates = zelk::MaxStates;
    static constexpr int DefaultFrequencyHz = 1000;

    // Loads the FMU the settings name, sets their parameters, initialises it
    // once to linearise it and leaves it ready for a run. log receives the
    // FMU's messages from now on, until the engine hands another.
    static Result<std::unique_ptr<FmuPlant>> load(const FmuPlantSettings& settings, FmuLog* log);

    // Counts, names, frequency, linearisation; Fmu points to this.
    const PlantModel& model() const noexcept { return m_model; }
    const FmuPlantSettings& settings() const noexcept { return m_settings; }
    // What the engine says after the load (info messages).
    const std::vector<std::string>& notes() const noexcept { return m_notes; }
    // For each setting of settings().Parameters: whether its value is a text.
    std::vector<bool> textParameters() const;

    const ModelDescription& description() const noexcept { return m_fmu->description(); }
    FmuInstance& instance() noexcept { return m_fmu->instance(); }
    bool modelExchange() const noexcept { return m_fmu->kind() == FmuInterface::ModelExchange; }
    ValueBinding& inputs() noexcept { return m_inputs; }
    ValueBinding& outputs() noexcept { return m_outputs; }
    int numStates() const noexcept { return m_numStates; }
    std::size_t numEventIndicators() const noexcept { return description().NumEventIndicators; }
    // Scalar float states and derivatives, for directional derivatives;
    // empty where the FMU gives none or a state is not one.
    const std::vector<std::uint32_t>& stateReferences() const noexcept { return m_stateRefs; }
    const std::vector<std::uint32_t>& derivativeReferences() const noexcept { return m_derivativeRefs; }
    bool directionalStates() const noexcept { return !m_stateRefs.empty(); }

    // Ready for a run from the start: reset unless just instantiated, the
    // parameters set, initialised; model exchange through its first event
    // iteration into continuous time. The update says when the next time
    // event falls and whether the FMU asks to stop already.
    Result<EventUpdate> initialise();
    // After a run: the FMU's terminate.
    Status terminate();

private:
    FmuPlant() = default;
    Status chooseVariables();
    Status applyParameters();
    Status linearise();

    FmuPlantSettings m_settings;
    std::unique_ptr<LoadedFmu> m_fmu;
    PlantModel m_model;
    std::vector<std::string> m_notes;
    std::vector<Channel> m_inputChannels, m_outputChannels;
    std::vector<bool> m_inputWhole; // integer or boolean: perturbed by 1, not a fraction
    std::vector<double> m_inputStart;
    ValueBinding m_inputs, m_outputs;
    int m_numStates = 0;
    std::vector<std::uint32_t> m_stateRefs, m_derivativeRefs;
    bool m_fresh = true;
};

// Names cut to the panel's 9 characters, each unique: where cuts collide,
// each gets a short numbered one ("temperatu" twice: "tempera~1",
// "tempera~2").
std::vector<std::string> shownNames(const std::vector<std::string>& names);

} // namespace plexa::fmu
