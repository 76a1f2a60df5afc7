// The FMU plant kind: co-simulation takes one DoStep of one period per
// step; model exchange is stepped by the run's method (forward: explicit
// Euler, backward: implicit Euler, bilinear: the trapezoidal rule, the
// implicit ones by Newton's method with the Jacobian from directional
// derivatives or central differences). Events are handled at the end of
// the step in which they fall, with the standard's event iteration.
//
// An FMU call that fails, or the FMU's request to stop, posts its message
// and halts the stepper; the run then ends. The FMU's log goes to the run's
// notes during the run.
#pragma once

#include "simengine/fmu/fmu_instance.h"
#include "simengine/run/plant_stepper.h"

#include <vector>

namespace plexa {

namespace fmu {
class FmuPlant;
}

class FmuStepper final : public PlantStepper, private fmu::FmuLog {
public:
    static constexpr int MaxEventIterations = 100;

    Status setup(const PlantModel& plant, int method, const InitialState& initialState) override;
    void step(const InputVector& u, OutputVector& y) noexcept override;
    LinearModel linearisation() const override;
    const StateVector& state() const noexcept override { return m_x; }
    Status start(RunNotes& notes) override;
    Status finish() override;
    std::int64_t failedSteps() const noexcept override { return m_newtonFailures; }
    bool halted() const noexcept override { return m_halted; }

private:
    void fmuMessage(fmu::FmuStatus status, const char* category, const char* text) noexcept override;
    void failed(double time) noexcept;
    void stopAsked(double time) noexcept;
    bool advanceExplicit(double t0, double t1, const InputVector& u) noexcept;
    bool advanceImplicit(double t0, double t1, const InputVector& u) noexcept;
    bool jacobian(StateMatrix& jac) noexcept;
    bool endOfStep(double t1) noexcept;

    fmu::FmuPlant* m_plant = nullptr;
    fmu::FmuInstance* m_fmu = nullptr;
    fmu::FmuLog* m_loadLog = nullptr;
    RunNotes* m_notes = nullptr;
    bool m_modelExchange = false;
    bool m_completedStepNeeded = true;
    bool m_fromInitialConditions = false;
    int m_method = 0;
    int m_n = 0;
    int m_hz = 1;
    double m_period = 0.0;
    std::int64_t m_k = 0;
    bool m_halted = false;
    bool m_nextTimeDefined = false;
    double m_nextTime = 0.0;
    InitialState m_initial{};
    StateVector m_x = StateVector::Zero();
    std::array<double, zelk::MaxInputs> m_u{};
    std::array<double, zelk::MaxOutputs> m_y{};
    std::vector<double> m_indicators, m_indicatorsBefore; // sized at setup
    std::int64_t m_newtonFailures = 0;
    char m_text[fmu::FmuInstance::MessageBytes + 160] = {};
};

} // namespace plexa
