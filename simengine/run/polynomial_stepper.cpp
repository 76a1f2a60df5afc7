#include "simengine/run/polynomial_stepper.h"

#include "simengine/run/newton.h"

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
    // The implicit methods solve z = c + h f(z, u) by Newton's method from
    // the forward Euler step: c = x for backward Euler, x + h f(x, u before)
    // for the trapezoidal rule.
    const bool backward = m_method == zelk::Backward;
    const double h = backward ? m_period : m_period / 2;
    const StateVector explicitStep = m_period * f;
    const StateVector c = backward ? m_x : StateVector(m_x + h * f);
    StateVector z = m_x + explicitStep;
    const NewtonEnd end = solveImplicitStep(z, c, h, [&](const StateVector& at, StateVector& fz, StateMatrix& jac) {
        m_poly.stateEquations(at, u, fz);
        m_poly.stateJacobian(at, u, jac);
        return true;
    });
    if (end != NewtonEnd::Converged)
        ++m_newtonFailures;
    if (z.allFinite())
        m_x = z;
    else
        m_x += explicitStep; // keep the run going on the explicit step
}

} // namespace plexa
