// Newton's method for the implicit steps of the plants stepped by their
// equations (backward Euler and the trapezoidal rule): z = c + h f(z).
#pragma once

#include "simengine/run/vectors.h"

#include <Eigen/LU>

namespace plexa {

// At most this many iterations per implicit step.
inline constexpr int MaxNewtonIterations = 30;

enum class NewtonEnd { Converged, NotConverged, Failed };

// Solves z = c + h f(z) from the first guess in z. evaluate(z, f, jac) gives
// f and its Jacobian at z, or false where it cannot, which ends the solve as
// Failed. NotConverged: the iterations ran out, or a Newton step was no
// longer finite; z holds the last iterate either way.
template <class Evaluate>
NewtonEnd solveImplicitStep(StateVector& z, const StateVector& c, double h, Evaluate&& evaluate) noexcept
{
    StateVector f = StateVector::Zero();
    StateMatrix jac = StateMatrix::Zero();
    for (int it = 0; it < MaxNewtonIterations; ++it) {
        if (!evaluate(static_cast<const StateVector&>(z), f, jac))
            return NewtonEnd::Failed;
        const StateVector g = z - c - h * f;
        const StateMatrix j = StateMatrix::Identity() - h * jac;
        const StateVector dz = j.partialPivLu().solve(g);
        if (!dz.allFinite())
            return NewtonEnd::NotConverged;
        z -= dz;
        if (dz.lpNorm<Eigen::Infinity>() <= 1e-12 * (1.0 + z.lpNorm<Eigen::Infinity>()))
            return NewtonEnd::Converged;
    }
    return NewtonEnd::NotConverged;
}

} // namespace plexa
