// One step of the plant, without any clock: the part of the run that the
// benchmarks time and the tests drive step by step.
//
// step(u[k]) first carries the state from step k-1 to step k (using u[k-1]
// and, for the implicit methods, u[k]), then returns y[k]. The first call
// only computes the output of the initial state.
#pragma once

#include "simengine/run/discretize.h"
#include "simengine/run/polynomial.h"
#include "simengine/run/run_config.h"
#include "simengine/run/step_kernel.h"

#include <array>
#include <cstdint>
#include <string>

namespace plexa {

class PlantStepper {
public:
    // Newton's method: at most this many iterations per implicit step.
    static constexpr int MaxNewtonIterations = 30;

    Status setup(const PlantModel& plant, int method, const std::array<double, zelk::MaxStates>& initialState);

    void step(const InputVector& u, OutputVector& y) noexcept;

    const StateVector& state() const noexcept { return m_x; }
    std::int64_t newtonFailures() const noexcept { return m_newtonFailures; }
    // Which build of the linear kernels steps: "AVX-512", "AVX2+FMA" or
    // "SSE2".
    const char* vectorPath() const noexcept { return m_kernels ? m_kernels->Name : "none"; }
    // The builds of the linear kernels this processor runs, the one for any
    // x86-64 first and the one setup picks last; returns their count.
    static int kernelBuilds(const StepKernels* (&builds)[3]) noexcept;
    // Steps with the given build from now on (one of kernelBuilds), so the
    // tests can check every build on one machine.
    void useKernels(const StepKernels& kernels) noexcept;
    void useBaselineKernels() noexcept;

private:
    void advanceNonlinear(const InputVector& u) noexcept;
    void pickKernel() noexcept;

    bool m_nonlinear = false;
    bool m_discrete = false;
    int m_method = 0;
    double m_period = 0.0;
    bool m_first = true;
    // Linear plants: a step is one product of the output's and the state's
    // columns stacked, sized to the plant (step_kernel.h).
    StepPlan m_plan{};
    const StepKernels* m_kernels = nullptr;
    StepKernel m_kernel = nullptr;
    PolynomialSystem m_poly;
    StateVector m_x = StateVector::Zero();
    InputVector m_uPrev = InputVector::Zero();
    std::int64_t m_newtonFailures = 0;
};

} // namespace plexa
