// The C exports of libPlexa, one per routine of the list and per extension,
// each forwarding to plexa::api. Only these symbols leave the library.
#include "abi/routines.h"
#include "simengine/engine/api.h"

#if defined(_WIN32)
#  define PLEXA_EXPORT __declspec(dllexport)
#else
#  define PLEXA_EXPORT __attribute__((visibility("default")))
#endif

#define PLEXA_DEFINE_EXPORT(result, name, params, args) \
    extern "C" PLEXA_EXPORT result PLEXA_CALL name params { return plexa::api::name args; }
ZELK_ENGINE_ROUTINES(PLEXA_DEFINE_EXPORT)
ZELK_ENGINE_EXTENSIONS(PLEXA_DEFINE_EXPORT)
#undef PLEXA_DEFINE_EXPORT
