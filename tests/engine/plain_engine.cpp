// An engine library with the 40 routines and none of the extensions, each
// doing nothing: another engine, as far as the optional routines go.
#include "abi/routines.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"
extern "C" {
#define ZELK_PLAIN_ROUTINE(result, name, params, args) \
    __attribute__((visibility("default"))) result PLEXA_CALL name params { return result(); }
ZELK_ENGINE_ROUTINES(ZELK_PLAIN_ROUTINE)
#undef ZELK_PLAIN_ROUTINE
}
#pragma GCC diagnostic pop
