// The run's pure parts: discretization against hand-worked matrices,
// polynomial stepping against its linear twin, ports' limits and holds.
#include "simengine/run/discretize.h"
#include "simengine/run/linear_stepper.h"
#include "simengine/run/polynomial_stepper.h"
#include "simengine/run/polynomial.h"
#include "simengine/run/port_bank.h"
#include "tests/simengine/run_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <tuple>

namespace {

using namespace plexa;

// x'' + 3x' + 2x = u as states (x, x'), sampled at 10 Hz (T = 0.1).
PlantModel secondOrder()
{
    // This gives A = [0 1; -2 -3], B = [0; 1] and C = [1 0]. Entries not set here are relied on to
    // be zero, D among them, so the output is x alone.
    PlantModel p;
    p.NumStates = 2;
    p.NumInputs = 1;
    p.NumOutputs = 1;
    p.Frequency = 10;
    p.A(0, 1) = 1.0;
    p.A(1, 0) = -2.0;
    p.A(1, 1) = -3.0;
    p.B(1, 0) = 1.0;
    p.C(0, 0) = 1.0;
    return p;
}

// The matrices of x[k] = ad x[k-1] + b0 u[k-1] + b1 u[k]. Forward uses only the previous input,
// backward only the present one, and bilinear half of each, which is why the zero columns differ
// between the rows below.
struct HandWorked {
    const char* name;
    int method;
    double ad[2][2];
    double b0[2];
    double b1[2];
};

// Backward: (I - AT)^-1 = [1.3 0.1; -0.2 1] / 1.32.
// Bilinear: (I - AT/2)^-1 = [1.15 0.05; -0.1 1] / 1.155, times (I + AT/2).
const HandWorked handWorked[] = {
    {"forward", zelk::Forward, {{1.0, 0.1}, {-0.2, 0.7}}, {0.0, 0.1}, {0.0, 0.0}},
    {"backward", zelk::Backward,
     {{1.3 / 1.32, 0.1 / 1.32}, {-0.2 / 1.32, 1.0 / 1.32}},
     {0.0, 0.0},
     {0.01 / 1.32, 0.1 / 1.32}},
    {"bilinear", zelk::Bilinear,
     {{1.145 / 1.155, 0.1 / 1.155}, {-0.2 / 1.155, 0.845 / 1.155}},
     {0.0025 / 1.155, 0.05 / 1.155},
     {0.0025 / 1.155, 0.05 / 1.155}},
};

class HandWorkedDiscretization : public ::testing::TestWithParam<HandWorked> {};

TEST_P(HandWorkedDiscretization, MatchesTheHandWorkedMatrices)
{
    // As a worked entry, the bilinear ad[0][0] has I + AT/2 = [1 0.05; -0.1 0.85], so it is (1.15
    // * 1 + 0.05 * -0.1) / 1.155 = 1.145 / 1.155.
    const HandWorked& want = GetParam();
    DiscreteLinearPlant d;
    ASSERT_TRUE(discretizeLinear(secondOrder(), want.method, d));
    for (int r = 0; r < 2; ++r) {
        for (int c = 0; c < 2; ++c)
            EXPECT_NEAR(d.Ad(r, c), want.ad[r][c], 1e-12) << r << "," << c;
        EXPECT_NEAR(d.B0(r, 0), want.b0[r], 1e-12) << r;
        EXPECT_NEAR(d.B1(r, 0), want.b1[r], 1e-12) << r;
    }
    EXPECT_EQ(d.C(0, 0), 1.0);
    // Nothing leaks outside the plant's blocks.
    EXPECT_EQ(d.B0.block(2, 0, 10, 4).cwiseAbs().sum() + d.B1.block(2, 0, 10, 4).cwiseAbs().sum(), 0.0);
    // C has 12 rows whatever the plant's size; with one output, rows 1 to 11 must stay zero.
    EXPECT_EQ(d.C.block(1, 0, 11, 12).cwiseAbs().sum(), 0.0);
}

INSTANTIATE_TEST_SUITE_P(Methods, HandWorkedDiscretization, ::testing::ValuesIn(handWorked),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(Discretization, DiscretePlantRunsAsItIsAndBadInputsAreRefused)
{
    PlantModel p = secondOrder();
    p.IsDiscrete = true;
    DiscreteLinearPlant d;
    ASSERT_TRUE(discretizeLinear(p, zelk::Bilinear, d));
    // A discrete plant's A and B are taken over unchanged whatever the method. B goes to B0 and B1
    // stays zero, so an input acts on the state one step later.
    EXPECT_EQ(d.Ad(1, 1), -3.0);
    EXPECT_EQ(d.B0(1, 0), 1.0);
    EXPECT_EQ(d.B1.cwiseAbs().sum(), 0.0);

    // 3 and -1 lie just outside the values of the three methods.
    EXPECT_EQ(discretizeLinear(secondOrder(), 3, d).why(), "unknown discretization method");
    EXPECT_FALSE(discretizeLinear(secondOrder(), -1, d));
    PlantModel slow = secondOrder();
    // 0 and 20001 are the nearest frequencies outside the accepted range, so a limit that moves by
    // one is noticed.
    slow.Frequency = 0;
    EXPECT_EQ(discretizeLinear(slow, zelk::Forward, d).why(), "the plant frequency must lie between 1 and 20000 Hz");
    slow.Frequency = 20001;
    EXPECT_FALSE(discretizeLinear(slow, zelk::Forward, d));

    // x' = 10 x at 10 Hz: I - A T = 0, backward Euler has no solution.
    PlantModel singular;
    singular.NumStates = 1;
    singular.Frequency = 10;
    singular.A(0, 0) = 10.0;
    const Status backward = discretizeLinear(singular, zelk::Backward, d);
    EXPECT_FALSE(backward);
    // Only the one word is looked for, which leaves the rest of the message free to change.
    EXPECT_NE(backward.why().find("singular"), std::string::npos);
}

// The same second-order plant written as polynomial equations.
PlantModel secondOrderPolynomial()
{
    PlantModel p = secondOrder();
    p.IsNonlinear = true;
    // A term is its coefficient times each state raised to its power, times each input whose flag
    // is set. Inputs are flags and not powers, so an input enters a term once or not at all. An
    // equation is the number of terms followed by the terms.
    PlantTerm x1;
    x1.Coefficient = 1.0;
    x1.Powers[1] = 1.0;
    p.State[0] = {1, {x1}};
    PlantTerm m2x0;
    m2x0.Coefficient = -2.0;
    m2x0.Powers[0] = 1.0;
    PlantTerm m3x1;
    m3x1.Coefficient = -3.0;
    m3x1.Powers[1] = 1.0;
    PlantTerm u;
    u.Coefficient = 1.0;
    u.Inputs[0] = true;
    p.State[1] = {3, {m2x0, m3x1, u}};
    PlantTerm y;
    y.Coefficient = 1.0;
    y.Powers[0] = 1.0;
    p.Output[0] = {1, {y}};
    return p;
}

class PolynomialTwin : public ::testing::TestWithParam<int> {};

TEST_P(PolynomialTwin, StepsLikeTheLinearPlant)
{
    // Both steppers start from the same state and get the same inputs, so any difference comes
    // from how they step.
    const std::array<double, zelk::MaxStates> x0{0.5, -0.25};
    LinearStepper linear;
    PolynomialStepper poly;
    ASSERT_TRUE(linear.setup(secondOrder(), GetParam(), x0));
    ASSERT_TRUE(poly.setup(secondOrderPolynomial(), GetParam(), x0));
    OutputVector yl, yp;
    for (int k = 0; k < 50; ++k) {
        InputVector u = InputVector::Zero();
        // An input that changes at every step tells the present input from the previous one; a
        // constant input would hide a mix-up of the two.
        u[0] = std::sin(0.3 * k);
        linear.step(u, yl);
        poly.step(u, yp);
        // The tolerance is wider than for the matrices above because the polynomial stepper solves
        // the implicit methods by iteration, and the differences carry over from step to step.
        ASSERT_NEAR(yl[0], yp[0], 1e-10) << "step " << k;
        // The first call does not advance the state: it gives C x0, here 0.5. The state moves from
        // the second call on, when there is a previous input.
        if (k == 0) {
            EXPECT_EQ(yl[0], 0.5) << "the first step shows the initial state";
        }
    }
    // An iteration that did not converge could still land within the tolerance, so failures are
    // checked separately.
    EXPECT_EQ(poly.newtonFailures(), 0);
}

INSTANTIATE_TEST_SUITE_P(Methods, PolynomialTwin,
                         ::testing::Values(zelk::Forward, zelk::Backward, zelk::Bilinear));

// The run steps whatever kind the factory made; each kind reports the
// plant's linearisation and refuses what it cannot step the same way.
TEST(PlantSteppers, TheFactoryPicksTheKindAndItsChecks)
{
    const std::array<double, zelk::MaxStates> x0{0.5, -0.25};
    PlantModel poly = secondOrderPolynomial();
    poly.A(0, 1) = 7.0; // the store's linearisation, which the run does not step
    // The second plant has A(0, 1) = 7 while its terms say 1. linearisation() must give back the
    // stored matrix, and not one worked out from the terms.
    for (const PlantModel& plant : {secondOrder(), poly}) {
        auto stepper = makePlantStepper(plant, zelk::Bilinear, x0);
        ASSERT_TRUE(stepper) << stepper.why();
        const bool linear = dynamic_cast<LinearStepper*>(stepper->get()) != nullptr;
        const bool polynomial = dynamic_cast<PolynomialStepper*>(stepper->get()) != nullptr;
        EXPECT_EQ(linear, !plant.IsNonlinear);
        EXPECT_EQ(polynomial, plant.IsNonlinear);
        EXPECT_EQ((*stepper)->linearisation().A, plant.A);
        EXPECT_EQ((*stepper)->state()[1], -0.25);

        // 7 is no method. Both kinds must refuse it with the same words, so the linear plant's
        // message serves as the reference.
        const auto badMethod = makePlantStepper(plant, 7, x0);
        ASSERT_FALSE(badMethod);
        EXPECT_EQ(badMethod.why(), makePlantStepper(secondOrder(), 7, x0).why());
        std::array<double, zelk::MaxStates> notFinite = x0;
        // A single NaN among the starting states is enough for a refusal, before any step is
        // taken.
        notFinite[1] = std::nan("");
        const auto badStart = makePlantStepper(plant, zelk::Bilinear, notFinite);
        ASSERT_FALSE(badStart);
        EXPECT_EQ(badStart.why(), "Initial conditions are not finite");
    }
}

// A full 12-state, 4-input, 12-output plant with feed-through, stepped by
// the stepper and by the recurrence written out from the discrete matrices.
class FullSizeStep : public ::testing::TestWithParam<int> {};

TEST_P(FullSizeStep, FollowsTheDiscreteRecurrence)
{
    PlantModel p;
    p.NumStates = zelk::MaxStates;
    p.NumInputs = zelk::MaxInputs;
    p.NumOutputs = zelk::MaxOutputs;
    p.Frequency = 200;
    // A negative parameter marks the discrete plant; the others are discretization methods.
    p.IsDiscrete = GetParam() < 0;
    for (int r = 0; r < zelk::MaxStates; ++r) {
        for (int c = 0; c < zelk::MaxStates; ++c) {
            p.A(r, c) = 0.05 * std::sin(r + 3.0 * c);
            p.C(r, c) = std::cos(2.0 * r + c);
        }
        // The diagonal keeps the states from growing over the 40 steps. The other entries of a row
        // add up to at most 0.55, so a continuous plant's eigenvalues stay near -4. A discrete
        // plant needs magnitudes below 1, hence 0.5.
        p.A(r, r) += p.IsDiscrete ? 0.5 : -4.0;
        for (int c = 0; c < zelk::MaxInputs; ++c) {
            p.B(r, c) = std::sin(r * 0.7 + c);
            p.D(r, c) = 0.1 * (r - c);
        }
    }
    // A discrete plant is not discretized, so any known method will do here.
    const int method = p.IsDiscrete ? zelk::Bilinear : GetParam();
    std::array<double, zelk::MaxStates> x0{};
    for (int i = 0; i < zelk::MaxStates; ++i)
        x0[static_cast<std::size_t>(i)] = 0.1 * i - 0.4;
    LinearStepper stepper;
    ASSERT_TRUE(stepper.setup(p, method, x0));
    DiscreteLinearPlant d;
    ASSERT_TRUE(discretizeLinear(p, method, d));

    // The map reads all 12 entries, which fits because x0 always has room for MaxStates.
    StateVector x = Eigen::Map<const StateVector>(x0.data());
    InputVector uPrev = InputVector::Zero();
    OutputVector y;
    for (int k = 0; k < 40; ++k) {
        InputVector u;
        for (int i = 0; i < zelk::MaxInputs; ++i)
            u[i] = std::sin(0.2 * k + i);
        // As in the stepper, the first step shows the starting state and does not advance it. The
        // explicit StateVector forms the new state in full before x, which is also on the right
        // side, is overwritten.
        if (k > 0)
            x = StateVector(d.Ad * x + d.B0 * uPrev + d.B1 * u);
        // The feed-through uses this step's input, so u reaches y without delay, while B0 uses the
        // one before.
        const OutputVector want = d.C * x + d.D * u;
        stepper.step(u, y);
        // The allowed error grows with the largest output; the added 1 keeps it from shrinking to
        // nothing when the outputs are near zero.
        ASSERT_LT((y - want).lpNorm<Eigen::Infinity>(), 1e-9 * (1.0 + want.lpNorm<Eigen::Infinity>()))
            << "step " << k;
        ASSERT_LT((stepper.state() - x).lpNorm<Eigen::Infinity>(), 1e-9) << "step " << k;
        uPrev = u;
    }
}

// Names the tests by method; the default branch takes the -1 of the discrete plant.
std::string methodOrDiscrete(const ::testing::TestParamInfo<int>& row)
{
    switch (row.param) {
    case zelk::Forward: return "forward";
    case zelk::Backward: return "backward";
    case zelk::Bilinear: return "bilinear";
    default: return "discrete";
    }
}

// -1: the plant is discrete and runs as it is.
INSTANTIATE_TEST_SUITE_P(Methods, FullSizeStep,
                         ::testing::Values(zelk::Forward, zelk::Backward, zelk::Bilinear, -1),
                         methodOrDiscrete);

// Plants of every shape the kernels are sized to, stepped by both builds
// of the kernels (the baseline one on any machine), against the recurrence.
struct Shape {
    // The number of states may be zero; such a plant is feed-through only.
    int states, inputs, outputs;
};

// The parameters are the plant's shape, the method or -1 for a discrete plant, and whether to
// force the baseline kernels.
class SizedStep : public ::testing::TestWithParam<std::tuple<Shape, int, bool>> {};

TEST_P(SizedStep, FollowsTheDiscreteRecurrence)
{
    // Within this test the binding methodOrDiscrete hides the function of the same name above.
    const auto [shape, methodOrDiscrete, baseline] = GetParam();
    const int n = shape.states, m = shape.inputs, q = shape.outputs;
    PlantModel p;
    p.NumStates = n;
    p.NumInputs = m;
    p.NumOutputs = q;
    p.Frequency = 500;
    p.IsDiscrete = methodOrDiscrete < 0;
    // Only the plant's own rows and columns are filled. The rest stay zero, which the checks on
    // the tails below depend on.
    for (int r = 0; r < n; ++r) {
        for (int c = 0; c < n; ++c)
            p.A(r, c) = 0.1 * std::sin(1.0 + r + 2.0 * c);
        p.A(r, r) += p.IsDiscrete ? 0.6 : -3.0;
        for (int c = 0; c < m; ++c)
            p.B(r, c) = std::cos(0.3 * r + c);
    }
    for (int r = 0; r < q; ++r) {
        for (int c = 0; c < n; ++c)
            p.C(r, c) = std::sin(0.5 * r - c);
        for (int c = 0; c < m; ++c)
            p.D(r, c) = 0.2 * (c - r);
    }
    const int method = p.IsDiscrete ? zelk::Forward : methodOrDiscrete;
    std::array<double, zelk::MaxStates> x0{};
    for (int i = 0; i < n; ++i)
        x0[static_cast<std::size_t>(i)] = 0.3 - 0.1 * i;
    LinearStepper stepper;
    ASSERT_TRUE(stepper.setup(p, method, x0));
    // The kernels are switched after setup and before the first step, so the whole run uses one
    // build.
    if (baseline)
        stepper.useBaselineKernels();
    DiscreteLinearPlant d;
    ASSERT_TRUE(discretizeLinear(p, method, d));

    StateVector x = Eigen::Map<const StateVector>(x0.data());
    InputVector uPrev = InputVector::Zero();
    OutputVector y;
    for (int k = 0; k < 30; ++k) {
        InputVector u = InputVector::Zero();
        for (int i = 0; i < m; ++i)
            u[i] = std::cos(0.3 * k + i);
        if (k > 0)
            x = StateVector(d.Ad * x + d.B0 * uPrev + d.B1 * u);
        const OutputVector want = d.C * x + d.D * u;
        stepper.step(u, y);
        ASSERT_LT((y - want).lpNorm<Eigen::Infinity>(), 1e-12 * (1.0 + want.lpNorm<Eigen::Infinity>()))
            << "step " << k;
        // Outputs the plant does not have must be exactly zero, not merely small. With all 12
        // outputs in use the tail is empty and its sum is 0.
        ASSERT_EQ(y.tail(zelk::MaxOutputs - q).cwiseAbs().sum(), 0.0) << "outputs past the plant's";
        ASSERT_LT((stepper.state() - x).lpNorm<Eigen::Infinity>(), 1e-12) << "step " << k;
        ASSERT_EQ(stepper.state().tail(zelk::MaxStates - n).cwiseAbs().sum(), 0.0) << "states past the plant's";
        uPrev = u;
    }
}

// The sizes run from a single state to the full 12, with one plant that has no states and gives y
// = D u. Sizes such as 3 and 5 leave a remainder when split into groups of four, while 8 and 12 do
// not.
const Shape shapes[] = {{1, 1, 1}, {0, 2, 3}, {3, 2, 5}, {5, 4, 12}, {8, 3, 7}, {12, 4, 12}};

std::string shapeName(const ::testing::TestParamInfo<std::tuple<Shape, int, bool>>& row)
{
    const auto [shape, method, baseline] = row.param;
    // The index is method + 1, so -1 picks "discrete"; this relies on forward, backward and
    // bilinear being 0, 1 and 2. A name comes out as "3x2x5_forward_baseline".
    const char* methods[] = {"discrete", "forward", "backward", "bilinear"};
    return std::to_string(shape.states) + "x" + std::to_string(shape.inputs) + "x" + std::to_string(shape.outputs) +
           "_" + methods[method + 1] + (baseline ? "_baseline" : "_best");
}

// 6 shapes, 4 methods and 2 kernel choices make 48 tests, so each name must carry all three parts
// to be unique.
INSTANTIATE_TEST_SUITE_P(Shapes, SizedStep,
                         ::testing::Combine(::testing::ValuesIn(shapes),
                                            ::testing::Values(zelk::Forward, zelk::Backward, zelk::Bilinear, -1),
                                            ::testing::Bool()),
                         shapeName);

// A state or an input below the normal range becomes zero; a NaN input
// still reaches the outputs, where the run sees the plant diverge.
TEST(SizedStep, FlushesSubnormalsButNotNaN)
{
    const StepKernels* builds[3];
    const int count = LinearStepper::kernelBuilds(builds);
    for (int b = 0; b < count; ++b) {
        PlantModel p;
        p.NumStates = 2;
        p.NumInputs = 1;
        p.NumOutputs = 2;
        p.Frequency = 100;
        p.IsDiscrete = true;
        // The equations are x0' = 0.5 x0 + u and x1' = 0.5 x1, with y0 = x0 and y1 = x1 + u. The
        // input thus reaches y1 at once and x0 one step later.
        p.A(0, 0) = 0.5;
        p.A(1, 1) = 0.5;
        p.B(0, 0) = 1.0;
        p.C(0, 0) = 1.0;
        p.C(1, 1) = 1.0;
        p.D(1, 0) = 1.0;
        LinearStepper s;
        // The smallest normal double is about 2.2e-308, so 1e-310 is subnormal and must become
        // zero, while 1e-300 is normal and must be kept.
        ASSERT_TRUE(s.setup(p, zelk::Forward, {1e-310, 1e-300}));
        s.useKernels(*builds[b]);
        InputVector u = InputVector::Zero();
        u[0] = 4e-320;
        OutputVector y;
        s.step(u, y);
        EXPECT_EQ(y[1], 1e-300) << "the input is flushed: " << s.vectorPath();
        s.step(u, y);
        // Without the flush this would be 0.5 * 1e-310 + 4e-320, tiny but not zero.
        EXPECT_EQ(s.state()[0], 0.0) << s.vectorPath();
        // Halving a normal number is exact, so 5e-301 can be compared for equality; it shows that
        // small normal values are left alone.
        EXPECT_EQ(s.state()[1], 5e-301) << s.vectorPath();
        u[0] = std::nan("");
        s.step(u, y);
        // The NaN comes through D in the same step. It enters the state only with the next step,
        // through B0, which is why another step follows before the state is checked.
        EXPECT_TRUE(std::isnan(y[1])) << s.vectorPath();
        s.step(u, y);
        EXPECT_TRUE(std::isnan(s.state()[0])) << s.vectorPath();
    }
}

// Every build of the kernels this processor runs against the baseline
// build, on random plants of every size the kernels take and every method:
// the first step and the next agree to within 4 units in the last place
// of the sum of the terms' magnitudes (the builds add in other orders),
// and past the plant's rows both are exactly zero.
TEST(SizedStep, EveryBuildMatchesTheBaseline)
{
    // The array must have room for as many builds as kernelBuilds can report. The baseline comes
    // first, and the comparisons below take index 0 as their reference.
    const StepKernels* builds[3];
    const int count = LinearStepper::kernelBuilds(builds);
    // A fixed seed draws the same plants on each run, so a failure can be repeated.
    std::mt19937 rng(23);
    std::uniform_real_distribution<double> draw(-1.0, 1.0);
    const double eps = std::numeric_limits<double>::epsilon();
    int compared = 0;
    for (int n = 0; n <= zelk::MaxStates; ++n)
        for (int m = 1; m <= zelk::MaxInputs; ++m)
            for (int q = 1; q <= zelk::MaxOutputs; ++q)
                for (const int method : {int(zelk::Forward), int(zelk::Backward), int(zelk::Bilinear), -1}) {
                    PlantModel p;
                    p.NumStates = n;
                    p.NumInputs = m;
                    p.NumOutputs = q;
                    p.Frequency = 1000;
                    p.IsDiscrete = method < 0;
                    // Every entry of the full matrices is set, with zeros outside the plant's
                    // size. The diagonal is -2 and the other entries of A lie within 0.3 of zero.
                    for (int r = 0; r < zelk::MaxStates; ++r) {
                        for (int c = 0; c < zelk::MaxStates; ++c)
                            p.A(r, c) = r < n && c < n ? (r == c ? -2.0 : 0.3 * draw(rng)) : 0.0;
                        for (int c = 0; c < zelk::MaxInputs; ++c)
                            p.B(r, c) = r < n && c < m ? draw(rng) : 0.0;
                    }
                    for (int r = 0; r < zelk::MaxOutputs; ++r) {
                        for (int c = 0; c < zelk::MaxStates; ++c)
                            p.C(r, c) = r < q && c < n ? draw(rng) : 0.0;
                        for (int c = 0; c < zelk::MaxInputs; ++c)
                            p.D(r, c) = r < q && c < m ? draw(rng) : 0.0;
                    }
                    if (p.IsDiscrete)
                        p.A *= 0.2;
                    std::array<double, zelk::MaxStates> x0{};
                    for (int i = 0; i < n; ++i)
                        x0[static_cast<std::size_t>(i)] = draw(rng);
                    // Two inputs suffice: the first step shows the starting state, and the second
                    // is the first one to advance it.
                    InputVector u[2] = {InputVector::Zero(), InputVector::Zero()};
                    for (auto& v : u)
                        for (int k = 0; k < m; ++k)
                            v[k] = draw(rng);
                    const int stepMethod = p.IsDiscrete ? zelk::Forward : method;
                    DiscreteLinearPlant d;
                    ASSERT_TRUE(discretizeLinear(p, stepMethod, d));
                    // Bounds on the magnitudes of the terms of y[0], x[1], y[1].
                    const StateVector ax0 = Eigen::Map<const StateVector>(x0.data()).cwiseAbs();
                    const InputVector au0 = u[0].cwiseAbs(), au1 = u[1].cwiseAbs();
                    const OutputVector y0Terms = d.C.cwiseAbs() * ax0 + d.D.cwiseAbs() * au0;
                    // The recurrence multiplies B0 by the first input alone. Taking the sum of
                    // both inputs only makes the bound larger, never too small.
                    const StateVector x1Terms = d.Ad.cwiseAbs() * ax0 + d.B0.cwiseAbs() * (au0 + au1) +
                                                d.B1.cwiseAbs() * au1;
                    // The output can be formed from the new state, or straight from x0 and the
                    // inputs with products such as C Ad. The bound adds up the terms of both ways,
                    // so it holds for either order of adding.
                    const OutputVector y1Terms = d.C.cwiseAbs() * x1Terms + d.D.cwiseAbs() * au1 +
                                                 (d.C * d.Ad).cwiseAbs() * ax0 +
                                                 (d.C * d.B0).cwiseAbs() * (au0 + au1) +
                                                 (d.C * d.B1).cwiseAbs() * au1;
                    OutputVector y[3][2];
                    StateVector x1[3];
                    for (int b = 0; b < count; ++b) {
                        // A new stepper for each build keeps the state of one from reaching the
                        // next.
                        LinearStepper s;
                        ASSERT_TRUE(s.setup(p, stepMethod, x0));
                        s.useKernels(*builds[b]);
                        s.step(u[0], y[b][0]);
                        s.step(u[1], y[b][1]);
                        x1[b] = s.state();
                    }
                    // With terms adding up to 3, the allowed difference is about 2.7e-15. Where
                    // the terms are zero the values must be equal, and a NaN fails because its
                    // comparison is false.
                    const auto near = [&](double got, double want, double terms) {
                        return std::abs(got - want) <= 4 * eps * terms;
                    };
                    for (int b = 1; b < count; ++b) {
                        // The trace names the build, the shape and the method in any failure, as
                        // thousands of plants pass through the same checks.
                        SCOPED_TRACE(std::string(builds[b]->Name) + " " + std::to_string(n) + "x" +
                                     std::to_string(m) + "x" + std::to_string(q) + " method " +
                                     std::to_string(method));
                        for (int i = 0; i < zelk::MaxOutputs; ++i) {
                            ASSERT_TRUE(near(y[b][0][i], y[0][0][i], y0Terms[i])) << "y[0] row " << i;
                            ASSERT_TRUE(near(y[b][1][i], y[0][1][i], y1Terms[i])) << "y[1] row " << i;
                            if (i >= q) {
                                ASSERT_TRUE(y[b][0][i] == 0.0 && y[b][1][i] == 0.0) << "row " << i;
                            }
                        }
                        for (int i = 0; i < zelk::MaxStates; ++i) {
                            ASSERT_TRUE(near(x1[b][i], x1[0][i], x1Terms[i])) << "x[1] row " << i;
                            if (i >= n) {
                                ASSERT_EQ(x1[b][i], 0.0) << "row " << i;
                            }
                        }
                        ++compared;
                    }
                }
    // On a processor with only the baseline build there is nothing to compare.
    EXPECT_EQ(compared, (count - 1) * 13 * 4 * 12 * 4);
}

TEST(Polynomial, JacobianMatchesFiniteDifferences)
{
    // f0 = 2 x0^2 x1 u0 - x1^3,  f1 = 0.5 x0^-1 + 3 x1^1.5
    PlantModel p;
    p.NumStates = 2;
    p.NumInputs = 1;
    p.NumOutputs = 0;
    p.Frequency = 100;
    p.IsNonlinear = true;
    PlantTerm a;
    a.Coefficient = 2.0;
    a.Powers[0] = 2.0;
    a.Powers[1] = 1.0;
    a.Inputs[0] = true;
    PlantTerm b;
    b.Coefficient = -1.0;
    b.Powers[1] = 3.0;
    PlantTerm c;
    c.Coefficient = 0.5;
    c.Powers[0] = -1.0;
    PlantTerm e;
    e.Coefficient = 3.0;
    e.Powers[1] = 1.5;
    p.State[0] = {2, {a, b}};
    p.State[1] = {2, {c, e}};
    PolynomialSystem sys;
    ASSERT_TRUE(sys.compile(p));

    StateVector x = StateVector::Zero();
    // The negative x0 occurs only with the whole powers 2 and -1. x1 must be positive, because it
    // is raised to 1.5.
    x[0] = -1.3;
    x[1] = 0.7;
    InputVector u = InputVector::Zero();
    u[0] = 0.9;
    StateMatrix j;
    sys.stateJacobian(x, u, j);
    StateVector f;
    sys.stateEquations(x, u, f);
    // Checks one equation by hand first, since the differences below would agree with a Jacobian
    // of the wrong equations too: (-1.3)^2 = 1.69 and 0.7^3 = 0.343.
    EXPECT_NEAR(f[0], 2 * 1.69 * 0.7 * 0.9 - 0.343, 1e-12);
    for (int col = 0; col < 2; ++col) {
        // Central differences with this step are off by roughly 1e-10 here, mostly from rounding,
        // well inside the 1e-6 allowed.
        const double h = 1e-6;
        StateVector xp = x, xm = x;
        xp[col] += h;
        xm[col] -= h;
        StateVector fp, fm;
        sys.stateEquations(xp, u, fp);
        sys.stateEquations(xm, u, fm);
        for (int row = 0; row < 2; ++row)
            EXPECT_NEAR(j(row, col), (fp[row] - fm[row]) / (2 * h), 1e-6) << row << "," << col;
    }
}

TEST(Polynomial, TooManyTermsAreRefused)
{
    PlantModel p = secondOrderPolynomial();
    // Only the count is raised and no terms are added, so the refusal must come from the count
    // itself, before the terms are used.
    p.State[1].Count = 7;
    PolynomialSystem sys;
    const Status compiled = sys.compile(p);
    EXPECT_FALSE(compiled);
    EXPECT_NE(compiled.why().find("more than 6 terms"), std::string::npos);
}

TEST(Polynomial, BackwardEulerSolvesTheImplicitEquation)
{
    // x' = -x^3 at 10 Hz from x = 1: backward Euler gives z + 0.1 z^3 = 1.
    PlantModel p;
    p.NumStates = 1;
    p.NumOutputs = 1;
    p.Frequency = 10;
    p.IsNonlinear = true;
    PlantTerm cube;
    cube.Coefficient = -1.0;
    cube.Powers[0] = 3.0;
    p.State[0] = {1, {cube}};
    PlantTerm y;
    y.Coefficient = 1.0;
    y.Powers[0] = 1.0;
    p.Output[0] = {1, {y}};
    PolynomialStepper s;
    ASSERT_TRUE(s.setup(p, zelk::Backward, {1.0}));
    OutputVector out;
    // The first call gives the starting state 1; the second gives z, which is about 0.922.
    s.step(InputVector::Zero(), out);
    s.step(InputVector::Zero(), out);
    const double z = out[0];
    EXPECT_NEAR(z + 0.1 * z * z * z, 1.0, 1e-12);
}

TEST(Ports, BitRanges)
{
    // Both ends of a range are included: bits 1 to 3 of 10110110 are 011. The full range 0 to 31
    // is checked as well, because a mask made by shifting a 32-bit one by 32 would be undefined.
    EXPECT_EQ(readBitRange(0b1011'0110u, 1, 3), 0b011u);
    EXPECT_EQ(readBitRange(0xFFFFFFFFu, 0, 31), 0xFFFFFFFFu);
    EXPECT_EQ(readBitRange(0x80000000u, 31, 31), 1u);
    EXPECT_EQ(writeBitRange(0u, 2, 4, 5.0), 0b10100u);
    EXPECT_EQ(writeBitRange(0u, 2, 4, 99.0), 0b11100u) << "limited to 3 bits";
    EXPECT_EQ(writeBitRange(0b11u, 2, 4, -4.0), 0b11u) << "negative gives 0, other bits kept";
    EXPECT_EQ(writeBitRange(0u, 0, 3, 2.5), 2u) << "rounded to even";
    EXPECT_EQ(writeBitRange(0u, 0, 3, std::nan("")), 0u);
    // 4294967295 is exact in a double but too large for a signed 32-bit integer, so the conversion
    // must not pass through one.
    EXPECT_EQ(writeBitRange(7u, 0, 31, 4294967295.0), 0xFFFFFFFFu);
    EXPECT_EQ(limitToRange(12.0, -10.0, 10.0), 10.0);
    // Limits given the wrong way round still yield a value within them, and a NaN becomes the
    // lower limit.
    EXPECT_EQ(limitToRange(-3.0, 5.0, 0.0), 0.0);
    EXPECT_EQ(limitToRange(std::nan(""), 1.0, 2.0), 1.0);
}

// The signal rises by 100 V a second, so at 1000 Hz step 10 gives 1 V and step 80 gives 8 V.
double ramp(int, double t) noexcept { return 100.0 * t; }
std::uint32_t allBits(int, double) noexcept { return 0xFFu; }

// AI0 (-10..10 V, every 10 ms) -> "u" limited to -1..5 V; DI0 8 bits -> "b",
// bits 4..6; y -> AO0 via "y".
RunConfig portConfig()
{
    RunConfig c;
    c.Plant.NumInputs = 2;
    c.Plant.NumOutputs = 1;
    c.Plant.Frequency = 1000;
    c.Ports = {runtest::analogPort("AI0", zelk::Input, 10), runtest::digitalPort("DI0", zelk::Input, 8, 0),
               runtest::analogPort("AO0", zelk::Output, 5)};
    // Each pseudo port names its physical port by its place in Ports, and then the plant input or
    // output it feeds or reads.
    c.PseudoPorts = {runtest::analogPseudo(true, 0, 0, -1.0f, 5.0f), runtest::digitalPseudo(true, 1, 1, 4, 6),
                     runtest::analogPseudo(false, 2, 0, -2.0f, 2.0f)};
    return c;
}

TEST(Ports, InputsHoldBetweenUpdatesAndPseudoPortsLimit)
{
    // The configuration keeps a pointer to the device, so the device is declared first and
    // outlives the bank.
    runtest::SignalDevice device(&ramp, &allBits);
    RunConfig c = portConfig();
    c.Io = &device;
    PortBank bank;
    ASSERT_TRUE(bank.setup(c));
    InputVector u;
    // The arguments are the step and the plant's frequency; at 1000 Hz a step number is also the
    // time in milliseconds.
    bank.readInputs(0, 1000, u);
    EXPECT_EQ(u[0], 0.0);
    EXPECT_EQ(u[1], 7.0) << "bits 4..6 of 0xFF";
    bank.readInputs(9, 1000, u);
    EXPECT_EQ(u[0], 0.0) << "held until the 10 ms update";
    bank.readInputs(10, 1000, u);
    EXPECT_DOUBLE_EQ(u[0], 1.0);
    bank.readInputs(80, 1000, u);
    EXPECT_EQ(u[0], 5.0) << "8 V limited to the pseudo port's 5 V";

    OutputVector y = OutputVector::Zero();
    y[0] = 3.0;
    // writeOutputs takes no step of its own and works with that of the last readInputs, so each
    // step must read before it writes. The 3 V are limited to the pseudo port's 2 V.
    bank.writeOutputs(y); // step 80: AO0 (5 ms) is due
    EXPECT_EQ(bank.ports()[2].OutVolts, 2.0);
    bank.readInputs(81, 1000, u);
    y[0] = -1.5;
    bank.writeOutputs(y);
    EXPECT_EQ(bank.ports()[2].OutVolts, 2.0) << "held between updates";
    // Step 85 is the next multiple of 5 ms, so the -1.5 V held back at step 81 now goes out.
    bank.readInputs(85, 1000, u);
    bank.writeOutputs(y);
    EXPECT_EQ(bank.ports()[2].OutVolts, -1.5);
}

TEST(Ports, MappingsThePortCannotCarryAreRefused)
{
    struct Case {
        const char* name;
        void (*spoil)(RunConfig&);
    };
    // Each entry spoils one thing in a configuration that is otherwise accepted. An 8-bit port has
    // bits 0 to 7, so bit 8 is the first beyond it, and two plant inputs make index 2 the first
    // that is lacking.
    const Case cases[] = {
        {"no physical port", [](RunConfig& c) { c.PseudoPorts[0].PhysicalIndex = 7; }},
        {"bits beyond the width", [](RunConfig& c) { c.PseudoPorts[1].Spec.BinaryMax = 8; }},
        {"bits reversed", [](RunConfig& c) { c.PseudoPorts[1].Spec.BinaryMin = 7; }},
        {"digital on analog", [](RunConfig& c) { c.PseudoPorts[0].Spec.IsBinary = 1; }},
        {"plant input lacking", [](RunConfig& c) { c.PseudoPorts[1].PlantIndex = 2; }},
    };
    for (const Case& cs : cases) {
        // Each case starts from a fresh configuration, so no earlier change can cause the refusal.
        RunConfig c = portConfig();
        cs.spoil(c);
        PortBank bank;
        const Status setup = bank.setup(c);
        EXPECT_FALSE(setup) << cs.name;
        EXPECT_FALSE(setup.why().empty()) << cs.name;
    }
}

} // namespace
