// Discrete forms of the plant, as pure functions of the plant and the method.
//
// Every method is written in one shape that keeps the plant's own state,
//     x[k+1] = Ad x[k] + B0 u[k] + B1 u[k+1],    y[k] = C x[k] + D u[k],
// so the user's initial condition is the state of the first step whatever
// the method, and the implicit methods (backward, bilinear) need no change
// of state coordinates: the input of the new step enters through B1.
#pragma once

#include "abi/records.h"
#include "simengine/model/limits.h"
#include "simengine/model/result.h"
#include "simengine/model/plant_model.h"
#include "simengine/run/vectors.h"

#include <string>

namespace plexa {

struct DiscreteLinearPlant {
    StateMatrix Ad = StateMatrix::Zero();
    InputMatrix B0 = InputMatrix::Zero();
    InputMatrix B1 = InputMatrix::Zero();
    OutputMatrix C = OutputMatrix::Zero();
    FeedMatrix D = FeedMatrix::Zero();
};

const char* discretizationName(int method) noexcept;
constexpr bool knownDiscretization(int method) noexcept
{
    return method >= zelk::Forward && method <= zelk::Bilinear;
}
// The one check of a method and a rate, wherever a plant is made ready to step.
Status checkStepping(int method, int hz);

// Only the plant's top-left blocks (states x states, and so on) count;
// everything outside them is zero in the result. A discrete plant is taken
// as it is. Refused for an unknown method, a frequency outside the range
// (limits.h) or a matrix that cannot be inverted.
Status discretizeLinear(const PlantModel& plant, int method, DiscreteLinearPlant& out);

} // namespace plexa
