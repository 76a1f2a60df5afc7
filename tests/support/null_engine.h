// An engine that does nothing and refuses everything (0 for every byte
// result): a base for small purpose-built engines, e.g. in benchmarks,
// where recording every call would cost more than what is measured.
#pragma once

#include "engine/iengine.h"

namespace zelk::test {

// The routine list names every parameter; here none is used.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"
class NullEngine : public IEngine {
public:
#define ZELK_NULL_ROUTINE(result, name, params, args) \
    result name params override { return result(); }
    ZELK_ENGINE_ROUTINES(ZELK_NULL_ROUTINE)
#undef ZELK_NULL_ROUTINE
};
#pragma GCC diagnostic pop

} // namespace zelk::test
