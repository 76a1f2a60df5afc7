// The polynomial state and output equations of a nonlinear plant, compiled
// into fixed arrays at the start so that evaluating them, and their
// analytic Jacobian, allocates nothing.
#pragma once

#include "abi/records.h"
#include "simengine/run/discretize.h"
#include "simengine/model/plant_model.h"
#include "simengine/model/result.h"

#include <array>
#include <cstdint>
#include <string>

namespace plexa {

class PolynomialSystem {
public:
    // Refused when an equation has more than MaxTerms terms or a
    // coefficient or power is not finite.
    Status compile(const PlantModel& plant);

    // f(x, u): the state equations (derivatives, or next states of a
    // discrete plant). States beyond NumStates stay 0.
    void stateEquations(const StateVector& x, const InputVector& u, StateVector& f) const noexcept;
    // df/dx, the analytic Jacobian of the state equations.
    void stateJacobian(const StateVector& x, const InputVector& u, StateMatrix& j) const noexcept;
    void outputEquations(const StateVector& x, const InputVector& u, OutputVector& y) const noexcept;

    int numStates() const noexcept { return m_numStates; }

private:
    struct Factor {
        std::int8_t State = 0;
        bool Whole = true;   // whole powers are multiplied out: exact for negative states
        int WholePower = 0;
        double Power = 0.0;
    };
    struct Term {
        double Coefficient = 0.0;
        std::uint8_t InputMask = 0;
        int FactorCount = 0;
        std::array<Factor, zelk::MaxStates> Factors{};
    };
    struct Equation {
        int TermCount = 0;
        std::array<Term, zelk::MaxTerms> Terms{};
    };

    static double termValue(const Term& term, const StateVector& x, const InputVector& u) noexcept;
    static double equationValue(const Equation& eq, const StateVector& x, const InputVector& u) noexcept;
    static double inputProduct(const Term& term, const InputVector& u) noexcept;

    int m_numStates = 0;
    int m_numOutputs = 0;
    std::array<Equation, zelk::MaxStates> m_state{};
    std::array<Equation, zelk::MaxOutputs> m_output{};
};

// x^p for a whole p, by repeated squaring (negative p: 1 / x^-p).
double wholePower(double x, int p) noexcept;

} // namespace plexa
