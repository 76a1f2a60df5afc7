// The 40 routines and the extensions as C++ functions, generated from the one list of
// routines: what the C exports forward to. Nothing thrown leaves them.
#pragma once

#include "abi/routines.h"

namespace plexa::api {

#define PLEXA_DECLARE_API(result, name, params, args) result name params noexcept;
ZELK_ENGINE_ROUTINES(PLEXA_DECLARE_API)
ZELK_ENGINE_EXTENSIONS(PLEXA_DECLARE_API)
#undef PLEXA_DECLARE_API

} // namespace plexa::api
