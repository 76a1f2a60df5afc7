#include "simengine/run/polynomial_stepper.h"


#include <Eigen/LU>

#include <string>

namespace plexa {

Status PolynomialStepper::setup(const PlantModel& plant, int method, const InitialState& initialState)
{
    if (auto start = startingState(plant, method, initialState, m_x); !start)
        return start;
    m_discrete = plant.IsDiscrete;
    m_method = method;
    m_period = 1.0 / plant.Frequency;
    m_first = true;
    m_newtonFailures = 0;
    m_uPrev.setZero();
    m_linear = plant;
    return m_poly.compile(plant);
}

void PolynomialStepper::step(const InputVector& u, OutputVector& y) noexcept
{
    if (!m_first)
        advance(u);
    m_first = false;
    m_poly.outputEquations(m_x, u, y);
    m_uPrev = u;
}

Status PolynomialStepper::finish()
{
    if (m_newtonFailures > 0)
        return because(std::to_string(m_newtonFailures) + " implicit steps did not converge in Newton's method");
    return {};
}

void PolynomialStepper::advance(const InputVector& u) noexcept
{
    StateVector f;
    if (m_discrete) {
        m_poly.stateEquations(m_x, m_uPrev, f);
        m_x = f;
        return;
    }
    m_poly.stateEquations(m_x, m_uPrev, f);
    if (m_method == zelk::Forward) {
        m_x += m_period * f;
        return;
    }
    // Solve z = x + h f(z, u) + c by Newton's method, starting from the
    // forward Euler step.
    const double h = m_method == zelk::Backward ? m_period : m_period / 2;
    const StateVector explicitStep = m_period * f;
    const StateVector c = m_method == zelk::Backward ? StateVector::Zero() : StateVector(h * f);
    StateVector z = m_x + explicitStep;
    StateMatrix jac;
    StateVector g;
    bool converged = false;
    for (int it = 0; it < MaxNewtonIterations; ++it) {
        m_poly.stateEquations(z, u, f);
        g = z - m_x - h * f - c;
        m_poly.stateJacobian(z, u, jac);
        const StateMatrix j = StateMatrix::Identity() - h * jac;
        const StateVector dz = j.partialPivLu().solve(g);
        if (!dz.allFinite())
            break;
        z -= dz;
        if (dz.lpNorm<Eigen::Infinity>() <= 1e-12 * (1.0 + z.lpNorm<Eigen::Infinity>())) {
            converged = true;
            break;
        }
    }
    if (!converged)
        ++m_newtonFailures;
    if (z.allFinite())
        m_x = z;
    else
        m_x += explicitStep; // keep the run going on the explicit step
}

} // namespace plexa
