/*
 * Evaluates a plant's polynomial state and output equations and the exact state derivatives that
 * Newton's method needs. compile() turns the model into fixed arrays: each term becomes a
 * coefficient, a bit mask of the inputs it multiplies and a short list of the states with a
 * nonzero power. The evaluators walk those lists, summing terms for the values and applying the
 * product rule for the Jacobian. compile() must have succeeded first; after that the evaluators
 * only read the compiled arrays and write to their output argument.
 */
#include "simengine/run/polynomial.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace plexa {

// Walks the bits of the exponent from the lowest, squaring the base at each one. For x = 2, p =
// -3: n = 3 gives result 2 and base 4, then n = 1 gives result 8, and the inverse is 0.125. A
// power of 0 gives 1 even for x = 0, and the Jacobian relies on that.
double wholePower(double x, int p) noexcept
{
    const bool invert = p < 0;
    // Widened to long before the sign change, because the lowest int has no positive counterpart
    // in int.
    unsigned n = static_cast<unsigned>(invert ? -static_cast<long>(p) : p);
    double result = 1.0;
    double base = x;
    while (n != 0) {
        if (n & 1u)
            result *= base;
        base *= base;
        n >>= 1;
    }
    return invert ? 1.0 / result : result;
}

namespace {

// std::pow gives NaN for a negative x with a fractional p, so a state with such a power has to
// stay at or above zero.
double factorPower(double x, bool whole, int wholeP, double p) noexcept
{
    return whole ? wholePower(x, wholeP) : std::pow(x, p);
}

} // namespace

// Equations are built in place, so after a refusal the earlier ones are already replaced and the
// system must not be evaluated.
Status PolynomialSystem::compile(const PlantModel& plant)
{
    m_numStates = std::clamp(plant.NumStates, 0, zelk::MaxStates);
    m_numOutputs = std::clamp(plant.NumOutputs, 0, zelk::MaxOutputs);
    const int numInputs = std::clamp(plant.NumInputs, 0, zelk::MaxInputs);

    auto build = [&](const PlantEquation& terms, Equation& eq, const char* kind, int index) -> Status {
        eq = Equation{};
        // Checked before any term is read, since the count indexes fixed arrays. A negative count
        // is taken as an empty equation.
        if (terms.Count > zelk::MaxTerms)
            return because(std::string(kind) + " equation " + std::to_string(index) +
                           " has more than 6 terms");
        eq.TermCount = std::max(terms.Count, 0);
        for (int t = 0; t < eq.TermCount; ++t) {
            const PlantTerm& src = terms.Terms[static_cast<std::size_t>(t)];
            Term& term = eq.Terms[static_cast<std::size_t>(t)];
            if (!std::isfinite(src.Coefficient))
                return because(std::string(kind) + " equation " + std::to_string(index) +
                               " has a coefficient that is not a number");
            term.Coefficient = src.Coefficient;
            // Bit k stands for input k: a term with inputs 0 and 1 gets mask 3. Inputs the plant
            // does not have are ignored.
            for (int k = 0; k < numInputs; ++k)
                if (src.Inputs[static_cast<std::size_t>(k)])
                    term.InputMask = static_cast<std::uint8_t>(term.InputMask | (1u << k));
            for (int j = 0; j < m_numStates; ++j) {
                const double p = src.Powers[static_cast<std::size_t>(j)];
                if (!std::isfinite(p))
                    return because(std::string(kind) + " equation " + std::to_string(index) +
                                   " has a power that is not a number");
                // A zero power is a factor of 1. Keeping it would also spoil the Jacobian at x =
                // 0, where 0 times x^-1 is NaN.
                if (p == 0.0)
                    continue;
                // At most one factor is added per state, so the array of MaxStates factors cannot
                // overflow.
                Factor& f = term.Factors[static_cast<std::size_t>(term.FactorCount++)];
                f.State = static_cast<std::int8_t>(j);
                f.Power = p;
                // 2.0 is multiplied out, while 0.5 and 2048.0 go to std::pow. The bound keeps the
                // cast to int in range and the squaring loop to 11 rounds.
                f.Whole = std::nearbyint(p) == p && std::abs(p) <= 1024.0;
                f.WholePower = f.Whole ? static_cast<int>(p) : 0;
            }
        }
        return {};
    };

    // Slots past the plant's own equations are built from this default one, so nothing of an
    // earlier compile stays in them.
    static const PlantEquation none;
    for (int e = 0; e < zelk::MaxStates; ++e) {
        if (auto built = build(e < m_numStates ? plant.State[static_cast<std::size_t>(e)] : none,
                               m_state[static_cast<std::size_t>(e)], "State", e);
            !built)
            return built;
    }
    for (int e = 0; e < zelk::MaxOutputs; ++e) {
        if (auto built = build(e < m_numOutputs ? plant.Output[static_cast<std::size_t>(e)] : none,
                               m_output[static_cast<std::size_t>(e)], "Output", e);
            !built)
            return built;
    }
    return {};
}

// A term without inputs gets the empty product, 1, and so depends on the states alone.
double PolynomialSystem::inputProduct(const Term& term, const InputVector& u) noexcept
{
    double v = 1.0;
    for (int k = 0; k < zelk::MaxInputs; ++k)
        if (term.InputMask & (1u << k))
            v *= u[k];
    return v;
}

// For 3 u0 x1^2 with u0 = 2 and x1 = -4: 3 * 2 = 6, then 6 * 16 = 96.
double PolynomialSystem::termValue(const Term& term, const StateVector& x,
                                   const InputVector& u) noexcept
{
    double v = term.Coefficient * inputProduct(term, u);
    for (int i = 0; i < term.FactorCount; ++i) {
        const Factor& f = term.Factors[static_cast<std::size_t>(i)];
        v *= factorPower(x[f.State], f.Whole, f.WholePower, f.Power);
    }
    return v;
}

double PolynomialSystem::equationValue(const Equation& eq, const StateVector& x,
                                       const InputVector& u) noexcept
{
    double sum = 0.0;
    for (int t = 0; t < eq.TermCount; ++t)
        sum += termValue(eq.Terms[static_cast<std::size_t>(t)], x, u);
    return sum;
}

// f must not be the same vector as x: it is cleared before x is read.
void PolynomialSystem::stateEquations(const StateVector& x, const InputVector& u,
                                      StateVector& f) const noexcept
{
    f.setZero();
    for (int e = 0; e < m_numStates; ++e)
        f[e] = equationValue(m_state[static_cast<std::size_t>(e)], x, u);
}

void PolynomialSystem::outputEquations(const StateVector& x, const InputVector& u,
                                       OutputVector& y) const noexcept
{
    y.setZero();
    for (int e = 0; e < m_numOutputs; ++e)
        y[e] = equationValue(m_output[static_cast<std::size_t>(e)], x, u);
}

// Row e, column s receives the derivative of equation e by state s. For the term 2 x0^2 x1 at x0 =
// 3, x1 = 0 the factor values are 9 and 0; the derivative by x1 is 2 * 1 * 9 = 18, and the one by
// x0 is 0.
void PolynomialSystem::stateJacobian(const StateVector& x, const InputVector& u,
                                     StateMatrix& j) const noexcept
{
    j.setZero();
    // Scratch space on the stack, reused from term to term; each term fills the entries it reads.
    // The extra slot in prefix and suffix holds the empty product.
    std::array<double, zelk::MaxStates> values{};
    std::array<double, zelk::MaxStates + 1> prefix{};
    std::array<double, zelk::MaxStates + 1> suffix{};
    for (int e = 0; e < m_numStates; ++e) {
        const Equation& eq = m_state[static_cast<std::size_t>(e)];
        for (int t = 0; t < eq.TermCount; ++t) {
            const Term& term = eq.Terms[static_cast<std::size_t>(t)];
            const int n = term.FactorCount;
            // A term without state factors is constant in x and adds nothing to the derivatives.
            if (n == 0)
                continue;
            const double scale = term.Coefficient * inputProduct(term, u);
            for (int i = 0; i < n; ++i) {
                const Factor& f = term.Factors[static_cast<std::size_t>(i)];
                values[static_cast<std::size_t>(i)] = factorPower(x[f.State], f.Whole, f.WholePower, f.Power);
            }
            // Products of the other factors without dividing, so a state at
            // zero gives its exact partial derivative.
            prefix[0] = 1.0;
            for (int i = 0; i < n; ++i)
                prefix[static_cast<std::size_t>(i + 1)] = prefix[static_cast<std::size_t>(i)] * values[static_cast<std::size_t>(i)];
            suffix[static_cast<std::size_t>(n)] = 1.0;
            for (int i = n - 1; i >= 0; --i)
                suffix[static_cast<std::size_t>(i)] = suffix[static_cast<std::size_t>(i + 1)] * values[static_cast<std::size_t>(i)];
            for (int i = 0; i < n; ++i) {
                const Factor& f = term.Factors[static_cast<std::size_t>(i)];
                const double xi = x[f.State];
                // A whole power of 1 becomes wholePower(x, 0) = 1, so a linear factor has the
                // right slope at x = 0 too.
                const double d = f.Whole ? f.Power * wholePower(xi, f.WholePower - 1)
                                         : f.Power * std::pow(xi, f.Power - 1.0);
                // Added rather than assigned, because several terms of one equation can contain
                // the same state.
                j(e, f.State) += scale * d * prefix[static_cast<std::size_t>(i)] *
                                 suffix[static_cast<std::size_t>(i + 1)];
            }
        }
    }
}

} // namespace plexa
