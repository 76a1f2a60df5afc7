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
    // Which build of the linear kernels steps: "AVX2+FMA" or "SSE2".
    const char* vectorPath() const noexcept { return m_kernels ? m_kernels->Name : "none"; }
    // Steps with the kernels for any x86-64 from now on, so the tests can
    // check them on a machine that would pick the others.
    void useBaselineKernels() noexcept;

private:
    void advanceNonlinear(const InputVector& u) noexcept;
    void pickKernel() noexcept;

    bool m_nonlinear = false;
    bool m_discrete = false;
    int m_method = 0;
    double m_period = 0.0;
    bool m_first = true;
    // Linear plants: every method's B0 u[k-1] + B1 u[k] reduces to one
    // input matrix times u[k-1], u[k] or their sum (bilinear has B0 = B1),
    // so a step is two products sized to the plant (step_kernel.h).
    StepPlan m_plan{};
    const StepKernels* m_kernels = nullptr;
    StepKernel m_kernel = nullptr;
    PolynomialSystem m_poly;
    StateVector m_x = StateVector::Zero();
    InputVector m_uPrev = InputVector::Zero();
    std::int64_t m_newtonFailures = 0;
};

} // namespace plexa
