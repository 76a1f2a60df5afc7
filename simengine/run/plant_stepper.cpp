/*
 * Picks the stepper class for a plant's kind and sets it up, so a caller gets either one ready to
 * step or the reason for the refusal. The starting state is checked and filled in separately, for
 * a stepper's setup to call, as the linear one does.
 */
#include "simengine/run/plant_stepper.h"

#include "simengine/run/discretize.h"
#include "simengine/run/fmu_stepper.h"
#include "simengine/run/linear_stepper.h"
#include "simengine/run/polynomial_stepper.h"

#include <algorithm>

namespace plexa {

Status startingState(const PlantModel& plant, int method, const InitialState& initialState, StateVector& x)
{
    if (auto steppable = checkStepping(method, plant.Frequency); !steppable)
        return steppable;
    // Entries past the plant's states stay zero, so the check over the whole fixed-size vector
    // depends only on the states in use.
    x.setZero();
    const int n = std::clamp(plant.NumStates, 0, zelk::MaxStates);
    for (int i = 0; i < n; ++i)
        x[i] = initialState[static_cast<std::size_t>(i)];
    if (!x.allFinite())
        return because("Initial conditions are not finite");
    return {};
}

Result<std::unique_ptr<PlantStepper>> makePlantStepper(const PlantModel& plant, int method,
                                                       const InitialState& initialState)
{
    std::unique_ptr<PlantStepper> stepper;
    switch (kindOf(plant)) {
    case PlantKind::Linear: stepper = std::make_unique<LinearStepper>(); break;
    case PlantKind::Polynomial: stepper = std::make_unique<PolynomialStepper>(); break;
    case PlantKind::Fmu: stepper = std::make_unique<FmuStepper>(); break;
    }
    // On a refusal the half-prepared stepper is destroyed on return.
    if (auto ready = stepper->setup(plant, method, initialState); !ready)
        return ready.refusal();
    return stepper;
}

} // namespace plexa
