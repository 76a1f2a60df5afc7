// A linear plant, stepped by kernels sized to it (step_kernel.h).
#pragma once

#include "simengine/run/plant_stepper.h"
#include "simengine/run/step_kernel.h"

namespace plexa {

class LinearStepper final : public PlantStepper {
public:
    Status setup(const PlantModel& plant, int method, const InitialState& initialState) override;
    void step(const InputVector& u, OutputVector& y) noexcept override;
    LinearModel linearisation() const override { return m_linear; }
    const StateVector& state() const noexcept override { return m_x; }

    // Which build of the kernels steps: "AVX-512", "AVX2+FMA" or "SSE2".
    const char* vectorPath() const noexcept { return m_kernels ? m_kernels->Name : "none"; }
    // The builds of the kernels this processor runs, the one for any x86-64
    // first and the one setup picks last; returns their count.
    static int kernelBuilds(const StepKernels* (&builds)[3]) noexcept;
    // Steps with the given build from now on (one of kernelBuilds), so the
    // tests can check every build on one machine.
    void useKernels(const StepKernels& kernels) noexcept;
    void useBaselineKernels() noexcept;

private:
    void pickKernel() noexcept;

    bool m_first = true;
    // A step is one product of the output's and the state's columns
    // stacked, sized to the plant (step_kernel.h).
    StepPlan m_plan{};
    const StepKernels* m_kernels = nullptr;
    StepKernel m_kernel = nullptr;
    StateVector m_x = StateVector::Zero();
    InputVector m_uPrev = InputVector::Zero();
    LinearModel m_linear;
};

} // namespace plexa
