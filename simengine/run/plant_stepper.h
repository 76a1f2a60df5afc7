// One step of the plant, without any clock: the part of the run that the
// benchmarks time and the tests drive step by step. Each kind of plant is
// one class behind this interface, chosen once by makePlantStepper; the run
// never asks which one it steps.
//
// step(u[k]) first carries the state from step k-1 to step k (using u[k-1]
// and, for the implicit methods, u[k]), then returns y[k]. The first call
// only computes the output of the initial state.
#pragma once

#include "simengine/model/plant_model.h"
#include "simengine/model/result.h"
#include "simengine/run/run_notes.h"
#include "simengine/run/vectors.h"

#include <array>
#include <cstdint>
#include <memory>

namespace plexa {

using InitialState = std::array<double, zelk::MaxStates>;

class PlantStepper {
public:
    virtual ~PlantStepper() = default;

    // Ready to step from the initial state with the discretization method;
    // refused when the plant cannot be stepped so.
    virtual Status setup(const PlantModel& plant, int method, const InitialState& initialState) = 0;
    // On the run thread: no allocation, no lock, no wait.
    virtual void step(const InputVector& u, OutputVector& y) noexcept = 0;
    // The plant linearised at the start point, as CallGetPlant reports it.
    virtual LinearModel linearisation() const = 0;
    virtual const StateVector& state() const noexcept = 0;

    // Around each run, on the controlling thread: start before the run
    // thread's first step (notes is where the run thread's messages go),
    // finish after its last; a refusal of finish is what went wrong during
    // the run. Nothing to do for a plant that is only arithmetic.
    virtual Status start(RunNotes& notes)
    {
        (void)notes;
        return {};
    }
    virtual Status finish() { return {}; }
    // Steps that could not be done as asked (implicit steps that did not
    // converge) in the run so far.
    virtual std::int64_t failedSteps() const noexcept { return 0; }
    // Whether the plant cannot go on (an FMU that failed or asked to stop,
    // having said so): the run thread ends the run after this step.
    virtual bool halted() const noexcept { return false; }
};

// What every kind checks first: the method and the rate, then the initial
// state (the plant's states of it, zero beyond), which must be finite.
Status startingState(const PlantModel& plant, int method, const InitialState& initialState, StateVector& x);

// The stepper for the plant's kind, set up.
Result<std::unique_ptr<PlantStepper>> makePlantStepper(const PlantModel& plant, int method,
                                                       const InitialState& initialState);

} // namespace plexa
