// The engine library's routines, listed once.
//
// X(result, name, parameters, arguments) for each of the 40 exported
// routines. The engine interface, the run-time loader and the simulated
// engine's exports are all generated from this list, so a routine cannot be
// declared one way on one side and another way on the other.
//
// "B" results are one byte, tested only for nonzero. Routines whose result
// the panel ignores are declared void: the caller never reads the register.
#pragma once

#include "abi/records.h"

#include <cstdint>

#if defined(_WIN32)
#  define PLEXA_CALL __stdcall // callee cleans the stack
#else
#  define PLEXA_CALL
#endif

#define ZELK_ENGINE_ROUTINES(X)                                                              \
    X(void, InitDll, (), ())                                                                 \
    X(void, CleanUpDll, (), ())                                                              \
    X(void, CallStartExecution, (), ())                                                      \
    X(void, CallStopExecution, (), ())                                                       \
    X(void, CallRequestIOUpdate, (), ())                                                     \
    X(void, CallTerminate, (), ())                                                           \
    X(std::uint8_t, CallIsReadyForExecution, (), ())                                         \
    X(std::uint8_t, CallSetPlantStateSpace, (zelk::StateSpacePlant * plant), (plant))        \
    X(std::uint8_t, CallGetPlant, (zelk::StateSpacePlant * plant), (plant))                  \
    X(std::uint8_t, CallSetPlantTF, (zelk::TransferFunctionPlant * plant), (plant))          \
    X(std::uint8_t, CallSetPlantZPK, (zelk::ZpkPlant * plant), (plant))                      \
    X(std::uint8_t, CallSetPlantTFMatrix, (zelk::TfMatrixPlant * plant), (plant))            \
    X(std::uint8_t, CallSetPlantZPKMatrix, (zelk::ZpkMatrixPlant * plant), (plant))          \
    X(std::uint8_t, CallSetPlantNonlinear, (zelk::NonlinearPlant * plant), (plant))          \
    X(std::uint8_t, CallSavePlant, (const char* fileName), (fileName))                       \
    X(std::uint8_t, CallLoadPlant, (const char* fileName), (fileName))                       \
    X(std::uint8_t, CallSavePorts, (const char* fileName), (fileName))                       \
    X(std::uint8_t, CallLoadPorts, (const char* fileName), (fileName))                       \
    X(std::uint8_t, CallClearPlant, (), ())                                                  \
    X(std::uint8_t, CallClearPorts, (), ())                                                  \
    X(std::uint8_t, CallSetInitialConditions, (float* values), (values))                     \
    X(std::uint8_t, CallSetDiscretizationMethod, (std::int32_t method), (method))            \
    X(std::uint8_t, CallSetIOUpdateMethod, (std::int32_t method, std::int32_t period),       \
      (method, period))                                                                      \
    X(std::uint8_t, CallAddPort, (zelk::PseudoPortSpec * port), (port))                      \
    X(std::uint8_t, CallRemovePort, (const char* portName), (portName))                      \
    X(std::uint8_t, CallGetPorts, (zelk::PseudoPortTable * table), (table))                  \
    X(std::uint8_t, CallGetPhysicalPortInfo, (zelk::PhysicalPortInfo * info), (info))        \
    X(std::uint8_t, CallSchedulePortActivity, (const char* portName, std::int32_t periodMs), \
      (portName, periodMs))                                                                  \
    X(void, CallEnableInfoLogging, (const char* fileName), (fileName))                       \
    X(void, CallEnableCriticalLogging, (const char* fileName), (fileName))                   \
    X(void, CallEnableIOLogging, (const char* fileName), (fileName))                         \
    X(void, CallDisableInfoLogging, (), ())                                                  \
    X(void, CallDisableCriticalLogging, (), ())                                              \
    X(void, CallDisableIOLogging, (), ())                                                    \
    X(std::uint8_t, CallHasInfoMsgs, (), ())                                                 \
    X(std::uint8_t, CallHasCriticalMsgs, (), ())                                             \
    X(std::uint8_t, CallHasIOMsgs, (), ())                                                   \
    X(std::uint8_t, CallFetchInfoMsg, (zelk::LogMessage * message), (message))               \
    X(std::uint8_t, CallFetchCriticalMsg, (zelk::LogMessage * message), (message))           \
    X(void, CallFetchIOMsg, (zelk::IoSnapshot * snapshot), (snapshot))

// Routines the simulated engine offers beyond the 40. The panel looks each
// up by name when it first needs it and works without it: another engine
// may lack it.
//
// CallFetchIOHistory copies the values of the steps run since its previous
// call into `rows`, oldest first, at most `maxRows`, and returns how many it
// wrote. The engine may thin the steps to at most IoHistoryMaxRowsPerSecond
// rows a second of run time, each row keeping its step's time; rows it had
// to drop show as a jump in TimeMs before the next row.
//
// CallSetTestSignal sets what a test-signal input of the device carries
// from the next step on, also during a run: `kind` is a TestSignalKind and
// `params` its `count` parameters in the order listed there (volts for
// analog levels, the bits as a whole number for a digital input). A bad
// port, kind, count or value is refused with a critical message saying
// which, and nothing changes.
//
// CallGetTestSignal reads what `port` carries: its kind into `*kind` and at
// most `maxCount` of its parameters into `params`. It returns the kind's
// number of parameters, or -1 when the port carries no test signal (an
// output, a device without test signals, a name the device lacks).
//
// CallWriteCsv writes rows the panel holds to the file `fileName` as CSV:
// a header of `names` (columns + 1 of them: the time's, then one a value
// column), then one line a row, times[r] first, then values[r * columns
// + c]; a NaN value is an empty field. A failure is refused with a critical
// message naming the file and the reason; the panel writes no file itself.
#define ZELK_ENGINE_EXTENSIONS(X)                                                                      \
    X(std::int32_t, CallFetchIOHistory, (zelk::IoSnapshot * rows, std::int32_t maxRows), (rows, maxRows)) \
    X(std::uint8_t, CallSetTestSignal, (const char* port, std::int32_t kind, const float* params,        \
                                        std::int32_t count),                                             \
      (port, kind, params, count))                                                                       \
    X(std::int32_t, CallGetTestSignal, (const char* port, std::int32_t* kind, float* params,             \
                                        std::int32_t maxCount),                                          \
      (port, kind, params, maxCount))                                                                    \
    X(std::uint8_t, CallWriteCsv, (const char* fileName, const char* const* names, const double* times,  \
                                   const float* values, std::int32_t rows, std::int32_t columns),        \
      (fileName, names, times, values, rows, columns))

namespace zelk {
inline constexpr int IoHistoryMaxRowsPerSecond = 2000;

// The kinds of test signal, by code, with their parameters in order:
//   Constant  value
//   Step      time (s), value before, value after
//   Ramp      start time (s), slope per second, from, to
//   Sine      amplitude, frequency (Hz), phase (rad), offset
//   Square    amplitude, frequency (Hz), duty (0 to 1), offset
//   Counter   none: the whole seconds since the start, modulo 2^width
//             (digital inputs only)
enum class TestSignalKind : std::int32_t { Constant, Step, Ramp, Sine, Square, Counter };
inline constexpr int TestSignalKindCount = 6;
inline constexpr int TestSignalMaxParams = 4;

// How many parameters a kind takes; -1 for a code that is no kind.
constexpr int testSignalParamCount(std::int32_t kind) noexcept
{
    constexpr int counts[TestSignalKindCount] = {1, 3, 4, 4, 4, 0};
    return kind >= 0 && kind < TestSignalKindCount ? counts[kind] : -1;
}
} // namespace zelk

namespace zelk {

// Every routine, then every extension, in list order: the one name of each
// that the loader's table, the engine's rules and the tests' fake share.
enum class Routine : int {
#define ZELK_ROUTINE_ID(result, name, params, args) name,
    ZELK_ENGINE_ROUTINES(ZELK_ROUTINE_ID)
    ZELK_ENGINE_EXTENSIONS(ZELK_ROUTINE_ID)
#undef ZELK_ROUTINE_ID
};

// The name the library exports the routine under.
constexpr const char* routineName(Routine routine) noexcept
{
    switch (routine) {
#define ZELK_ROUTINE_NAME(result, name, params, args) \
    case Routine::name:                               \
        return #name;
        ZELK_ENGINE_ROUTINES(ZELK_ROUTINE_NAME)
        ZELK_ENGINE_EXTENSIONS(ZELK_ROUTINE_NAME)
#undef ZELK_ROUTINE_NAME
    }
    return "?";
}

} // namespace zelk

#define ZELK_COUNT_ROUTINE(result, name, params, args) +1
inline constexpr int EngineRoutineCount = 0 ZELK_ENGINE_ROUTINES(ZELK_COUNT_ROUTINE);
#undef ZELK_COUNT_ROUTINE
static_assert(EngineRoutineCount == 40, "the engine exports 40 routines");
