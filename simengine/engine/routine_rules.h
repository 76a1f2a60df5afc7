// Which routines the engine takes in which state: one mask per routine of
// the states it is allowed in, checked at the top of the routine, so "not
// while a run is under way" is decided here and nowhere else.
#pragma once

#include "abi/routines.h"

#include <cstddef>

namespace plexa {

using zelk::Routine;

// The engine's states as bits of a mask.
enum EngineState : unsigned {
    Idle = 1u << 0,    // no run is under way
    Running = 1u << 1, // a run is under way
};
inline constexpr unsigned AnyState = Idle | Running;

struct RoutineRule {
    unsigned Allowed = AnyState;
    // What the refusal calls the action: "<Action> refused: ...".
    const char* Action = nullptr;
};

// The plant and the mapping are copied into a run at its start: changing
// them under a run would show the panel a plant the run does not step, so
// that waits for a stop. Settings taken "from the next start" are allowed.
constexpr RoutineRule routineRule(Routine routine) noexcept
{
    switch (routine) {
    case Routine::CallSetPlantStateSpace:
    case Routine::CallSetPlantTF:
    case Routine::CallSetPlantZPK:
    case Routine::CallSetPlantTFMatrix:
    case Routine::CallSetPlantZPKMatrix:
    case Routine::CallSetPlantNonlinear: return {Idle, "Setting the plant"};
    case Routine::CallClearPlant: return {Idle, "Clearing the plant"};
    case Routine::CallLoadPlant: return {Idle, "Loading a plant"};
    case Routine::CallAddPort: return {Idle, "Adding a pseudo port"};
    case Routine::CallRemovePort: return {Idle, "Removing a pseudo port"};
    case Routine::CallClearPorts: return {Idle, "Clearing the pseudo ports"};
    case Routine::CallLoadPorts: return {Idle, "Loading a port mapping"};
    case Routine::CallRequestIOUpdate: return {Running, "IO update request"};
    default: return {};
    }
}

constexpr bool allowedIn(Routine routine, EngineState state) noexcept
{
    return (routineRule(routine).Allowed & state) != 0;
}

// Every narrowed routine names its action, so its refusal can say what it refused.
constexpr bool rulesNameTheirActions() noexcept
{
    constexpr Routine all[] = {
#define PLEXA_ROUTINE_LIST(result, name, params, args) Routine::name,
        ZELK_ENGINE_ROUTINES(PLEXA_ROUTINE_LIST)
#undef PLEXA_ROUTINE_LIST
    };
    for (const Routine r : all)
        if (routineRule(r).Allowed != AnyState && routineRule(r).Action == nullptr)
            return false;
    return true;
}
static_assert(rulesNameTheirActions());

} // namespace plexa
