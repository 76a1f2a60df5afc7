// The counter of one step of a step-by-step entry: the index of the next
// value to enter and whether the step's count has been reached.
#pragma once

#include <cstdint>

namespace zelk::multi {

struct StepCounter {
    std::int16_t index = 0;
    bool done = false;

    void restart()
    {
        index = 0;
        done = false;
    }
    // Whether a value may still be stored at `index` of an array of `count`.
    bool open(int count) const { return !done && index >= 0 && index < count; }
    // Moves past the value just stored; true once `count` values are in.
    bool advance(int count)
    {
        ++index;
        done = index >= count;
        return done;
    }
};

} // namespace zelk::multi
