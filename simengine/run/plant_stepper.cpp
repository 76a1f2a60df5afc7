#include "simengine/run/plant_stepper.h"

#include <Eigen/LU>

#include <algorithm>
#include <cmath>
#include <limits>

namespace plexa {

namespace {

const StepKernels& bestKernels() noexcept
{
    static const StepKernels& best = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma")
                                         ? avx2_kernels::table()
                                         : baseline_kernels::table();
    return best;
}

// Matrix entries below the normal range would make every step slow for a
// contribution far below any other rounding.
double flushed(double v) noexcept
{
    return std::abs(v) < std::numeric_limits<double>::min() ? 0.0 : v;
}

template <class Block>
void putColumns(double (*panel)[StepProduct::Rows], const Block& block, int rows, int columns) noexcept
{
    for (int j = 0; j < columns; ++j)
        for (int i = 0; i < rows; ++i)
            panel[j][i] = flushed(block(i, j));
}

// The product's columns from the blocks that multiply x[k-1], u[k] and
// u[k-1]; a block of zeros is left out, and equal input blocks become one
// that multiplies u[k-1] + u[k].
template <class S, class I, class P>
void putProduct(StepProduct& out, int rows, int states, int inputs, const S& state, const I& input,
                const P& previous)
{
    putColumns(out.State, state, rows, states);
    out.StateColumns = states;
    if (input == previous && !input.isZero(0.0)) {
        putColumns(out.Previous, previous, rows, inputs);
        out.InputColumns = 0;
        out.PreviousColumns = inputs;
        out.PreviousPlusInput = 1;
        return;
    }
    putColumns(out.Input, input, rows, inputs);
    putColumns(out.Previous, previous, rows, inputs);
    out.InputColumns = input.isZero(0.0) ? 0 : inputs;
    out.PreviousColumns = previous.isZero(0.0) ? 0 : inputs;
    out.PreviousPlusInput = 0;
}

} // namespace

Status PlantStepper::setup(const PlantModel& plant, int method,
                           const std::array<double, zelk::MaxStates>& initialState)
{
    if (auto steppable = checkStepping(method, plant.Frequency); !steppable)
        return steppable;
    m_kernels = &bestKernels();
    m_kernel = nullptr;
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
    if (!m_x.allFinite())
        return because("Initial conditions are not finite");
    if (m_nonlinear)
        return m_poly.compile(plant);
    DiscreteLinearPlant d;
    if (auto discrete = discretizeLinear(plant, method, d); !discrete)
        return discrete;
    const int m = std::clamp(plant.NumInputs, 0, zelk::MaxInputs);
    const int p = std::clamp(plant.NumOutputs, 0, zelk::MaxOutputs);
    m_plan = StepPlan{};
    m_plan.States = n;
    m_plan.Outputs = p;
    putProduct(m_plan.Update, n, n, m, d.Ad, d.B1, d.B0);
    putProduct(m_plan.Output, p, n, m, OutputMatrix(d.C * d.Ad), FeedMatrix(d.C * d.B1 + d.D), FeedMatrix(d.C * d.B0));
    putProduct(m_plan.First, p, n, m, d.C, d.D, FeedMatrix::Zero());
    pickKernel();
    return {};
}

void PlantStepper::pickKernel() noexcept
{
    const auto blocks = [](int count) { return std::max(1, (count + 3) / 4) - 1; };
    m_kernel = m_kernels->Step[blocks(m_plan.States)][blocks(m_plan.Outputs)];
}

void PlantStepper::useBaselineKernels() noexcept
{
    m_kernels = &baseline_kernels::table();
    if (m_kernel)
        pickKernel();
}

void PlantStepper::step(const InputVector& u, OutputVector& y) noexcept
{
    if (!m_nonlinear) {
        m_kernel(m_plan, m_x.data(), m_uPrev.data(), u.data(), y.data(), !m_first);
        m_first = false;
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
