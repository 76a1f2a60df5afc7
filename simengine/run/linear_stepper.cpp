#include "simengine/run/linear_stepper.h"

#include "simengine/run/discretize.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace plexa {

namespace {

// The builds this processor runs, the widest last.
struct Builds {
    const StepKernels* List[3];
    int Count;
};

const Builds& runnableBuilds() noexcept
{
    static const Builds builds = [] {
        __builtin_cpu_init(); // in case this runs before the constructors
        Builds b{{&baseline_kernels::table()}, 1};
        if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma"))
            b.List[b.Count++] = &avx2_kernels::table();
        if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl"))
            b.List[b.Count++] = &avx512_kernels::table();
        return b;
    }();
    return builds;
}

// Matrix entries below the normal range would make every step slow for a
// contribution far below any other rounding.
double flushed(double v) noexcept
{
    return std::abs(v) < std::numeric_limits<double>::min() ? 0.0 : v;
}

// Blocks of 4 rows for a count, at least one: a kernel's size.
int blocksOf(int count) noexcept
{
    return std::max(1, (count + 3) / 4);
}

// Puts the block's first rows and columns into the panel's columns from
// `slot`, rows from `row`; false when the block is all zeros.
template <class Block>
bool putBlock(StepPanel& panel, int slot, int row, const Block& block, int rows, int columns) noexcept
{
    if (block.isZero(0.0))
        return false;
    for (int j = 0; j < columns; ++j)
        for (int i = 0; i < rows; ++i)
            panel.Column[slot + j][row + i] = flushed(block(i, j));
    return true;
}

// The panel from the blocks that make y (rows from 0) and x (rows from
// updateRow) out of x[k-1], the previous inputs and u[k].
template <class YS, class YP, class YI, class XS, class XP, class XI>
void putPanel(StepPanel& panel, int updateRow, int n, int m, int p, const YS& yState, const YP& yPrevious,
              const YI& yInput, const XS& xState, const XP& xPrevious, const XI& xInput)
{
    putBlock(panel, 0, 0, yState, p, n);
    putBlock(panel, 0, updateRow, xState, n, n);
    const bool yTakesPrevious = putBlock(panel, StepPanel::PreviousSlot, 0, yPrevious, p, m);
    const bool xTakesPrevious = putBlock(panel, StepPanel::PreviousSlot, updateRow, xPrevious, n, m);
    const bool yTakesInput = putBlock(panel, StepPanel::InputSlot, 0, yInput, p, m);
    const bool xTakesInput = putBlock(panel, StepPanel::InputSlot, updateRow, xInput, n, m);
    panel.TakesPrevious = yTakesPrevious || xTakesPrevious ? 1 : 0;
    panel.TakesInput = yTakesInput || xTakesInput ? 1 : 0;
    panel.InputReachesState = xTakesInput ? 1 : 0;
}

} // namespace

Status LinearStepper::setup(const PlantModel& plant, int method, const InitialState& initialState)
{
    const Builds& builds = runnableBuilds();
    m_kernels = builds.List[builds.Count - 1];
    m_kernel = nullptr;
    m_first = true;
    m_uPrev.setZero();
    if (auto start = startingState(plant, method, initialState, m_x); !start)
        return start;
    m_linear = plant;
    const int n = std::clamp(plant.NumStates, 0, zelk::MaxStates);
    DiscreteLinearPlant d;
    if (auto discrete = discretizeLinear(plant, method, d); !discrete)
        return discrete;
    const int m = std::clamp(plant.NumInputs, 0, zelk::MaxInputs);
    const int p = std::clamp(plant.NumOutputs, 0, zelk::MaxOutputs);
    m_plan = StepPlan{};
    m_plan.UpdateRow = 4 * blocksOf(p);
    m_plan.States = n;
    m_plan.Outputs = p;
    m_plan.Inputs = m;
    // Equal input blocks become one that multiplies u[k-1] + u[k].
    const bool sum = d.B0 == d.B1 && !d.B0.isZero(0.0);
    m_plan.PreviousPlusInput = sum ? 1 : 0;
    for (int k = 0; k < m; ++k) {
        m_plan.InputMask[k] = -1;
        m_plan.SumMask[k] = sum ? -1 : 0;
    }
    const OutputMatrix cAd = d.C * d.Ad;
    const FeedMatrix cB0 = d.C * d.B0;
    const int row = m_plan.UpdateRow;
    if (sum)
        putPanel(m_plan.Next, row, n, m, p, cAd, cB0, d.D, d.Ad, d.B0, InputMatrix::Zero());
    else
        putPanel(m_plan.Next, row, n, m, p, cAd, cB0, FeedMatrix(d.C * d.B1 + d.D), d.Ad, d.B0, d.B1);
    putPanel(m_plan.First, row, n, m, p, d.C, FeedMatrix::Zero(), d.D, StateMatrix::Zero(), InputMatrix::Zero(),
             InputMatrix::Zero());
    pickKernel();
    return {};
}

void LinearStepper::pickKernel() noexcept
{
    m_kernel = m_kernels->Step[blocksOf(m_plan.States) - 1][blocksOf(m_plan.Outputs) - 1];
}

int LinearStepper::kernelBuilds(const StepKernels* (&builds)[3]) noexcept
{
    const Builds& b = runnableBuilds();
    for (int i = 0; i < b.Count; ++i)
        builds[i] = b.List[i];
    return b.Count;
}

void LinearStepper::useKernels(const StepKernels& kernels) noexcept
{
    m_kernels = &kernels;
    if (m_kernel)
        pickKernel();
}

void LinearStepper::useBaselineKernels() noexcept
{
    useKernels(baseline_kernels::table());
}

void LinearStepper::step(const InputVector& u, OutputVector& y) noexcept
{
    m_kernel(m_plan, m_x.data(), m_uPrev.data(), u.data(), y.data(), !m_first);
    m_first = false;
}

} // namespace plexa
