#include "simengine/run/plant_stepper.h"

#include <Eigen/LU>

#include <algorithm>
#include <cmath>

namespace plexa {

namespace {

// out = M v as a sum of scaled columns: whole packets down each column,
// where Eigen's small fixed-size product walks the rows with strided loads.
template <int Rows, int Cols>
void columnProduct(const Eigen::Matrix<double, Rows, Cols>& m, const Eigen::Matrix<double, Cols, 1>& v,
                   Eigen::Matrix<double, Rows, 1>& out) noexcept
{
    out = m.col(0) * v[0];
    for (int j = 1; j < Cols; ++j)
        out += m.col(j) * v[j];
}

} // namespace

bool PlantStepper::setup(const RunPlant& plant, int method,
                         const std::array<double, zelk::MaxStates>& initialState,
                         std::string* why)
{
    if (method < zelk::Forward || method > zelk::Bilinear) {
        if (why)
            *why = "Unknown discretization method";
        return false;
    }
    if (plant.Frequency < 1 || plant.Frequency > 20000) {
        if (why)
            *why = "Plant frequency must lie between 1 and 20000 Hz";
        return false;
    }
    m_nonlinear = plant.IsNonlinear;
    m_discrete = plant.IsDiscrete;
    m_method = method;
    m_period = 1.0 / plant.Frequency;
    m_first = true;
    m_newtonFailures = 0;
    m_uPrev.setZero();
    m_x.setZero();
    const int n = std::clamp(plant.NumStates, 0, zelk::MaxStates);
    for (int i = 0; i < n; ++i)
        m_x[i] = initialState[static_cast<std::size_t>(i)];
    if (!m_x.allFinite()) {
        if (why)
            *why = "Initial conditions are not finite";
        return false;
    }
    if (m_nonlinear)
        return m_poly.compile(plant, why);
    if (!discretizeLinear(plant, method, m_linear, why))
        return false;
    const bool noB0 = m_linear.B0.isZero(0.0);
    const bool noB1 = m_linear.B1.isZero(0.0);
    m_mix = noB1                              ? InputMix::Previous
            : noB0                            ? InputMix::Current
            : m_linear.B0 == m_linear.B1      ? InputMix::Sum
                                              : InputMix::Both;
    m_update << m_linear.Ad, (m_mix == InputMix::Previous ? m_linear.B0 : m_linear.B1);
    m_extraB0 = m_mix == InputMix::Both ? m_linear.B0 : InputMatrix::Zero();
    m_output << m_linear.C, m_linear.D;
    m_xu.setZero();
    return true;
}

void PlantStepper::step(const InputVector& u, OutputVector& y) noexcept
{
    if (!m_nonlinear) {
        constexpr int n = zelk::MaxStates, m = zelk::MaxInputs;
        if (!m_first) {
            // m_xu still holds [x[k-1]; u[k-1]].
            switch (m_mix) {
            case InputMix::Previous: break;
            case InputMix::Current: m_xu.tail<m>() = u; break;
            case InputMix::Sum: m_xu.tail<m>() += u; break;
            case InputMix::Both: m_xu.tail<m>() = u; break;
            }
            columnProduct(m_update, m_xu, m_x);
            if (m_mix == InputMix::Both)
                m_x.noalias() += m_extraB0 * m_uPrev;
        }
        m_first = false;
        m_xu.head<n>() = m_x;
        m_xu.tail<m>() = u;
        columnProduct(m_output, m_xu, y);
        m_uPrev = u;
        return;
    }
    if (!m_first)
        advanceNonlinear(u);
    m_first = false;
    m_poly.outputEquations(m_x, u, y);
    m_uPrev = u;
}

void PlantStepper::advanceNonlinear(const InputVector& u) noexcept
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
