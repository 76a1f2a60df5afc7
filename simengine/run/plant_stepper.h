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

#include <array>
#include <cstdint>
#include <string>

namespace plexa {

class PlantStepper {
public:
    // Newton's method: at most this many iterations per implicit step.
    static constexpr int MaxNewtonIterations = 30;

    bool setup(const RunPlant& plant, int method,
               const std::array<double, zelk::MaxStates>& initialState,
               std::string* why = nullptr);

    void step(const InputVector& u, OutputVector& y) noexcept;

    const StateVector& state() const noexcept { return m_x; }
    std::int64_t newtonFailures() const noexcept { return m_newtonFailures; }
    const DiscreteLinearPlant& linear() const noexcept { return m_linear; }

private:
    void advanceNonlinear(const InputVector& u) noexcept;

    bool m_nonlinear = false;
    bool m_discrete = false;
    int m_method = 0;
    double m_period = 0.0;
    bool m_first = true;
    DiscreteLinearPlant m_linear;
    // Every method's B0 u[k-1] + B1 u[k] reduces to one input matrix times
    // u[k-1], u[k] or their sum (bilinear has B0 = B1), so a linear step is
    // two 12 x 16 products: x[k] = [Ad Bmix] [x; mix(u)], y[k] = [C D] [x; u].
    enum class InputMix { Previous, Current, Sum, Both };
    InputMix m_mix = InputMix::Previous;
    Eigen::Matrix<double, zelk::MaxStates, zelk::MaxStates + zelk::MaxInputs> m_update;
    InputMatrix m_extraB0; // InputMix::Both only: B0, while m_update holds B1
    Eigen::Matrix<double, zelk::MaxOutputs, zelk::MaxStates + zelk::MaxInputs> m_output;
    Eigen::Matrix<double, zelk::MaxStates + zelk::MaxInputs, 1> m_xu;
    PolynomialSystem m_poly;
    StateVector m_x = StateVector::Zero();
    InputVector m_uPrev = InputVector::Zero();
    std::int64_t m_newtonFailures = 0;
};

} // namespace plexa
