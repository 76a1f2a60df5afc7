// What the engine accepts, in one place: the step rate, the shortest
// periods, the counts a plant may have and the sizes of what callers hand
// over. Record capacities (MaxStates, MaxPorts, ...) are the wire's own, in
// abi/records.h; these are the engine's rules within them.
#pragma once

#include "abi/records.h"
#include "simengine/model/result.h"

#include <cstddef>
#include <string>

namespace plexa {

// Sampling frequency of every plant, continuous ones too: the run's step rate.
inline constexpr int MinFrequencyHz = 1;
inline constexpr int MaxFrequencyHz = 20000;

// Physical ports update every DefaultUpdatePeriodMs until scheduled, never
// faster than MinUpdatePeriodMs; push periodic hands a snapshot at most
// every MinIoUpdatePeriodMs.
inline constexpr int DefaultUpdatePeriodMs = 10;
inline constexpr int MinUpdatePeriodMs = 1;
inline constexpr int MinIoUpdatePeriodMs = 1;

// Counts of a plant. A state-space plant the user sets has a state; one
// realised from a transfer function, a ZPK model or a matrix, or read from
// a file, may be a pure gain without one.
inline constexpr int MinStates = 1;
inline constexpr int MinStatesOfGain = 0;
inline constexpr int MinInputs = 1;
inline constexpr int MinOutputs = 1;

// How far the engine reads a C string a caller hands over, so an
// unterminated buffer cannot make it run off the end.
inline constexpr std::size_t MaxFileNameBytes = 4096;
inline constexpr std::size_t MaxPortNameBytes = 256;
// Plant and port files larger than this are refused unread.
inline constexpr std::size_t MaxTextFileBytes = 1 << 20;

// Info and critical messages kept for the panel, each; lines waiting for a
// message log between two panel calls.
inline constexpr std::size_t MessageQueueLimit = 1000;
inline constexpr std::size_t LogBacklogLimit = 10000;

constexpr bool frequencyInRange(int hz) noexcept
{
    return hz >= MinFrequencyHz && hz <= MaxFrequencyHz;
}

// The one check of a step rate, wherever a plant or a run is accepted.
inline Status checkFrequency(int hz)
{
    if (frequencyInRange(hz))
        return {};
    return because("the plant frequency must lie between " + std::to_string(MinFrequencyHz) + " and " +
                   std::to_string(MaxFrequencyHz) + " Hz");
}

} // namespace plexa
