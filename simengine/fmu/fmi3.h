/* The FMI 3.0 C interface as far as the engine and its test FMUs use it:
 * the types, the callbacks an importer hands over and the functions an
 * FMU's library exports, from the standard's definitions. Plain C, so the
 * FMUs written in C include it too. */
#ifndef PLEXA_FMI3_H
#define PLEXA_FMI3_H

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Opaque to the importer, which gets it from one of the two instantiate functions, null on
   failure, and gives it up with fmi3FreeInstance. */
typedef void* fmi3Instance;
typedef void* fmi3InstanceEnvironment;
typedef void* fmi3FMUState;
/* Unlike in FMI 2, a reference is unique across the types of one FMU. */
typedef uint32_t fmi3ValueReference;
/* The numeric types have fixed widths, so a value must be read and written through the accessor of
   its declared type. */
typedef float fmi3Float32;
typedef double fmi3Float64;
typedef int8_t fmi3Int8;
typedef uint8_t fmi3UInt8;
typedef int16_t fmi3Int16;
typedef uint16_t fmi3UInt16;
typedef int32_t fmi3Int32;
typedef uint32_t fmi3UInt32;
typedef int64_t fmi3Int64;
typedef uint64_t fmi3UInt64;
/* A real bool where FMI 2 has an int, so buffers of fmi2Boolean and fmi3Boolean are not
   interchangeable. */
typedef bool fmi3Boolean;
typedef char fmi3Char;
typedef const fmi3Char* fmi3String;
typedef uint8_t fmi3Byte;
/* Points at raw bytes without a terminator, so a length has to travel beside it. */
typedef const fmi3Byte* fmi3Binary;
typedef bool fmi3Clock;

/* With no pending state the values rise purely by severity, so comparing them orders the outcomes. */
typedef enum { fmi3OK, fmi3Warning, fmi3Discard, fmi3Error, fmi3Fatal } fmi3Status;

/* The message is finished text, not a format with arguments as in FMI 2; a percent sign in it is
   to be printed as it stands. */
typedef void (*fmi3LogMessageCallback)(fmi3InstanceEnvironment environment, fmi3Status status, fmi3String category,
                                       fmi3String message);
/* Called by the FMU from within fmi3DoStep. To end the step early the importer writes through the
   last two pointers, which counts only if canReturnEarly is true. */
typedef void (*fmi3IntermediateUpdateCallback)(fmi3InstanceEnvironment environment, fmi3Float64 intermediateUpdateTime,
                                               fmi3Boolean intermediateVariableSetRequested,
                                               fmi3Boolean intermediateVariableGetAllowed,
                                               fmi3Boolean intermediateStepFinished, fmi3Boolean canReturnEarly,
                                               fmi3Boolean* earlyReturnRequested, fmi3Float64* earlyReturnTime);

/* Common to both interfaces. */
const char* fmi3GetVersion(void);
fmi3Status fmi3SetDebugLogging(fmi3Instance instance, fmi3Boolean loggingOn, size_t nCategories,
                               const fmi3String categories[]);
/* Each interface has its own instantiate function, so no type argument is passed. The callbacks
   come as plain arguments, and there are none for memory: the FMU allocates for itself. */
fmi3Instance fmi3InstantiateModelExchange(fmi3String instanceName, fmi3String instantiationToken,
                                          fmi3String resourcePath, fmi3Boolean visible, fmi3Boolean loggingOn,
                                          fmi3InstanceEnvironment instanceEnvironment,
                                          fmi3LogMessageCallback logMessage);
/* With eventModeUsed false the FMU deals with events inside fmi3DoStep, and the importer does not
   use fmi3EnterEventMode or fmi3EnterStepMode between steps. */
fmi3Instance fmi3InstantiateCoSimulation(fmi3String instanceName, fmi3String instantiationToken,
                                         fmi3String resourcePath, fmi3Boolean visible, fmi3Boolean loggingOn,
                                         fmi3Boolean eventModeUsed, fmi3Boolean earlyReturnAllowed,
                                         const fmi3ValueReference requiredIntermediateVariables[],
                                         size_t nRequiredIntermediateVariables,
                                         fmi3InstanceEnvironment instanceEnvironment,
                                         fmi3LogMessageCallback logMessage,
                                         fmi3IntermediateUpdateCallback intermediateUpdate);
void fmi3FreeInstance(fmi3Instance instance);
/* Takes the tolerance and the times that FMI 2 passes beforehand in fmi2SetupExperiment. */
fmi3Status fmi3EnterInitializationMode(fmi3Instance instance, fmi3Boolean toleranceDefined, fmi3Float64 tolerance,
                                       fmi3Float64 startTime, fmi3Boolean stopTimeDefined, fmi3Float64 stopTime);
fmi3Status fmi3ExitInitializationMode(fmi3Instance instance);
fmi3Status fmi3EnterEventMode(fmi3Instance instance);
fmi3Status fmi3Terminate(fmi3Instance instance);
fmi3Status fmi3Reset(fmi3Instance instance);

/* Pastes T into the function names and the value type: Float32 declares fmi3GetFloat32 and
   fmi3SetFloat32 over fmi3Float32. The two counts differ because a variable may be an array: one
   reference to a variable of 3 elements has nValueReferences 1 and nValues 3. Binary does not fit
   this shape, as its values need their sizes as well. */
#define PLEXA_FMI3_ACCESSORS(T)                                                                                     \
    fmi3Status fmi3Get##T(fmi3Instance instance, const fmi3ValueReference valueReferences[],                        \
                          size_t nValueReferences, fmi3##T values[], size_t nValues);                               \
    fmi3Status fmi3Set##T(fmi3Instance instance, const fmi3ValueReference valueReferences[],                        \
                          size_t nValueReferences, const fmi3##T values[], size_t nValues);
/* The macro's text ends in a semicolon, so its uses carry none. */
PLEXA_FMI3_ACCESSORS(Float32)
PLEXA_FMI3_ACCESSORS(Float64)
PLEXA_FMI3_ACCESSORS(Int8)
PLEXA_FMI3_ACCESSORS(UInt8)
PLEXA_FMI3_ACCESSORS(Int16)
PLEXA_FMI3_ACCESSORS(UInt16)
PLEXA_FMI3_ACCESSORS(Int32)
PLEXA_FMI3_ACCESSORS(UInt32)
PLEXA_FMI3_ACCESSORS(Int64)
PLEXA_FMI3_ACCESSORS(UInt64)
PLEXA_FMI3_ACCESSORS(Boolean)
PLEXA_FMI3_ACCESSORS(String)
#undef PLEXA_FMI3_ACCESSORS

fmi3Status fmi3GetDirectionalDerivative(fmi3Instance instance, const fmi3ValueReference unknowns[], size_t nUnknowns,
                                        const fmi3ValueReference knowns[], size_t nKnowns, const fmi3Float64 seed[],
                                        size_t nSeed, fmi3Float64 sensitivity[], size_t nSensitivity);

/* Model exchange. */
fmi3Status fmi3EnterContinuousTimeMode(fmi3Instance instance);
fmi3Status fmi3CompletedIntegratorStep(fmi3Instance instance, fmi3Boolean noSetFMUStatePriorToCurrentPoint,
                                       fmi3Boolean* enterEventMode, fmi3Boolean* terminateSimulation);
fmi3Status fmi3SetTime(fmi3Instance instance, fmi3Float64 time);
fmi3Status fmi3SetContinuousStates(fmi3Instance instance, const fmi3Float64 continuousStates[],
                                   size_t nContinuousStates);
/* The derivatives are those at the time and states last set, in the order of the states. */
fmi3Status fmi3GetContinuousStateDerivatives(fmi3Instance instance, fmi3Float64 derivatives[],
                                             size_t nContinuousStates);
/* A change of sign in an indicator between two points marks a state event, which the importer then
   locates in time. */
fmi3Status fmi3GetEventIndicators(fmi3Instance instance, fmi3Float64 eventIndicators[], size_t nEventIndicators);
fmi3Status fmi3GetContinuousStates(fmi3Instance instance, fmi3Float64 continuousStates[], size_t nContinuousStates);
fmi3Status fmi3GetNominalsOfContinuousStates(fmi3Instance instance, fmi3Float64 nominals[],
                                             size_t nContinuousStates);
/* Asked of the instance because the count can depend on structural parameters; size the buffer for
   fmi3GetEventIndicators by it. */
fmi3Status fmi3GetNumberOfEventIndicators(fmi3Instance instance, size_t* nEventIndicators);
fmi3Status fmi3GetNumberOfContinuousStates(fmi3Instance instance, size_t* nContinuousStates);
/* Returns through pointers what FMI 2 gathers in fmi2EventInfo. It is repeated while
   discreteStatesNeedUpdate is true, and nextEventTime counts only if nextEventTimeDefined is true. */
fmi3Status fmi3UpdateDiscreteStates(fmi3Instance instance, fmi3Boolean* discreteStatesNeedUpdate,
                                    fmi3Boolean* terminateSimulation, fmi3Boolean* nominalsOfContinuousStatesChanged,
                                    fmi3Boolean* valuesOfContinuousStatesChanged, fmi3Boolean* nextEventTimeDefined,
                                    fmi3Float64* nextEventTime);

/* Co-simulation. */
fmi3Status fmi3EnterStepMode(fmi3Instance instance);
/* After an early return the next step starts from lastSuccessfulTime: a step of 0.5 from 1.0 that
   stops at 1.2 is followed by one from 1.2, not 1.5. */
fmi3Status fmi3DoStep(fmi3Instance instance, fmi3Float64 currentCommunicationPoint,
                      fmi3Float64 communicationStepSize, fmi3Boolean noSetFMUStatePriorToCurrentPoint,
                      fmi3Boolean* eventHandlingNeeded, fmi3Boolean* terminateSimulation, fmi3Boolean* earlyReturn,
                      fmi3Float64* lastSuccessfulTime);

#ifdef __cplusplus
}
#endif

#endif
