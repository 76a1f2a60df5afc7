#include "simengine/engine/api.h"

#include "simengine/engine/engine.h"

#include <exception>
#include <type_traits>

namespace plexa::api {

namespace {

// Runs one routine; an exception (out of memory, say) becomes a critical
// message and a refusal instead of crossing into the caller.
template <class F>
auto guarded(const char* routine, F&& body) noexcept -> decltype(body())
{
    using Result = decltype(body());
    try {
        return body();
    } catch (const std::exception& e) {
        try {
            Engine::instance().internalError(routine, e.what());
        } catch (...) {
        }
    } catch (...) {
        try {
            Engine::instance().internalError(routine, "unknown exception");
        } catch (...) {
        }
    }
    if constexpr (!std::is_void_v<Result>)
        return Result{};
}

} // namespace

#define PLEXA_DEFINE_API(result, name, params, args)                                      \
    result name params noexcept                                                           \
    {                                                                                     \
        return guarded(#name, [&]() -> result { return Engine::instance().name args; }); \
    }
ZELK_ENGINE_ROUTINES(PLEXA_DEFINE_API)
ZELK_ENGINE_EXTENSIONS(PLEXA_DEFINE_API)
#undef PLEXA_DEFINE_API

} // namespace plexa::api
