/*
 * Turns a plant into the matrices of one fixed time step. discretizeLinear() checks the method and
 * rate, copies the used blocks into zeroed matrices and applies the chosen formula with T = 1 /
 * Frequency. The result is built in a local and handed out only at the end, so a refusal leaves
 * the caller's output untouched.
 */
#include "simengine/run/discretize.h"

#include <Eigen/LU>

#include <algorithm>
#include <string>

namespace plexa {

const char* discretizationName(int method) noexcept
{
    switch (method) {
    case zelk::Forward: return "forward Euler";
    case zelk::Backward: return "backward Euler";
    case zelk::Bilinear: return "bilinear";
    default: return "unknown";
    }
}

Status checkStepping(int method, int hz)
{
    if (!knownDiscretization(method))
        return because("unknown discretization method");
    return checkFrequency(hz);
}

Status discretizeLinear(const PlantModel& plant, int method, DiscreteLinearPlant& out)
{
    if (auto steppable = checkStepping(method, plant.Frequency); !steppable)
        return steppable;
    const int n = std::clamp(plant.NumStates, 0, zelk::MaxStates);
    const int m = std::clamp(plant.NumInputs, 0, zelk::MaxInputs);
    const int p = std::clamp(plant.NumOutputs, 0, zelk::MaxOutputs);

    StateMatrix a = StateMatrix::Zero();
    InputMatrix b = InputMatrix::Zero();
    DiscreteLinearPlant d;
    a.topLeftCorner(n, n) = plant.A.topLeftCorner(n, n);
    b.topLeftCorner(n, m) = plant.B.topLeftCorner(n, m);
    d.C.topLeftCorner(p, n) = plant.C.topLeftCorner(p, n);
    d.D.topLeftCorner(p, m) = plant.D.topLeftCorner(p, m);

    // The method has no effect here, though an unknown one was already refused above.
    if (plant.IsDiscrete) {
        d.Ad = a;
        d.B0 = b;
        out = d;
        return {};
    }

    const double t = 1.0 / plant.Frequency;
    const StateMatrix eye = StateMatrix::Identity();
    switch (method) {
    case zelk::Forward:
        // With A = -1, B = 1 and 10 Hz, Ad is 0.9 and B0 is 0.1.
        d.Ad = eye + a * t;
        d.B0 = b * t;
        break;
    case zelk::Backward: {
        // x[k+1] = x[k] + T (A x[k+1] + B u[k+1])
        const Eigen::FullPivLU<StateMatrix> lu(eye - a * t);
        // The unused diagonal of I - A T is one, so unused states cannot make it singular. A
        // single state with A = 10 at 10 Hz does: 1 - 10 * 0.1 = 0.
        if (!lu.isInvertible())
            return because("Backward discretization impossible: I - A/f is singular");
        d.Ad = lu.inverse();
        d.B1 = d.Ad * b * t;
        break;
    }
    case zelk::Bilinear: {
        // x[k+1] = x[k] + T/2 (A x[k] + B u[k] + A x[k+1] + B u[k+1])
        const Eigen::FullPivLU<StateMatrix> lu(eye - a * (t / 2));
        if (!lu.isInvertible())
            return because("Bilinear discretization impossible: I - A/(2f) is singular");
        const StateMatrix inv = lu.inverse();
        d.Ad = inv * (eye + a * (t / 2));
        // For A = -1, B = 1 and T = 0.1, Ad is 0.95 / 1.05 = 0.905 and both input gains are 0.05 /
        // 1.05 = 0.048.
        d.B0 = inv * b * (t / 2);
        d.B1 = d.B0;
        break;
    }
    }
    if (!d.Ad.allFinite() || !d.B0.allFinite() || !d.B1.allFinite())
        return because("Discretized plant is not finite");
    out = d;
    return {};
}

} // namespace plexa
