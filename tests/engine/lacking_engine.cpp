// An engine library built without some of the 40 routines: each routine it
// lacks is renamed out of the way at build time (-DName=Name_absent, see
// zelk_lacking_engine in CMakeLists.txt). The rest record their calls,
// which LackingEngineCalls() hands back one a line; InitDll starts the
// record afresh. Every "B" routine says yes, except that no critical
// message ever waits; an info message and an IO snapshot wait at every
// look.
#include "abi/routines.h"

#include <cstdio>
#include <string>
#include <tuple>
#include <type_traits>

namespace {

std::string& calls()
{
    static std::string record;
    return record;
}

int& served()
{
    static int count = 0;
    return count;
}

template <zelk::Routine R, typename Result, typename... Args>
Result respond([[maybe_unused]] Args... args)
{
    if constexpr (R == zelk::Routine::InitDll) {
        calls().clear();
        served() = 0;
    }
    calls() += zelk::routineName(R);
    calls() += '\n';
    if constexpr (R == zelk::Routine::CallFetchInfoMsg) {
        zelk::LogMessage* message = std::get<0>(std::tuple<Args...>(args...));
        std::snprintf(message->MsgText, sizeof message->MsgText, "info %d", ++served());
        return 0; // no more this time
    } else if constexpr (R == zelk::Routine::CallFetchIOMsg) {
        zelk::IoSnapshot* snapshot = std::get<0>(std::tuple<Args...>(args...));
        *snapshot = zelk::IoSnapshot{};
        snapshot->TimeMs = 250 * ++served();
    } else if constexpr (R == zelk::Routine::CallHasCriticalMsgs) {
        return 0;
    } else if constexpr (!std::is_void_v<Result>) {
        return 1;
    }
}

} // namespace

extern "C" {
#define ZELK_LACKING_ROUTINE(result, name, params, args)                       \
    __attribute__((visibility("default"))) result PLEXA_CALL name params \
    {                                                                          \
        return respond<zelk::Routine::name, result> args;                      \
    }
ZELK_ENGINE_ROUTINES(ZELK_LACKING_ROUTINE)
#undef ZELK_LACKING_ROUTINE

__attribute__((visibility("default"))) const char* LackingEngineCalls()
{
    return calls().c_str();
}
}
