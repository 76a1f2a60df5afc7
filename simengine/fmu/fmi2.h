/* The FMI 2.0 C interface as far as the engine and its test FMUs use it:
 * the platform types, the callbacks an importer hands over and the
 * functions an FMU's library exports, from the standard's definitions.
 * Plain C, so the FMUs written in C include it too. */
#ifndef PLEXA_FMI2_H
#define PLEXA_FMI2_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* An opaque handle: fmi2Instantiate returns it, null on failure, and the other calls take it back
   until fmi2FreeInstance ends its life. */
typedef void* fmi2Component;
typedef void* fmi2ComponentEnvironment;
typedef void* fmi2FMUstate;
/* Names a variable by the number its modelDescription.xml gives it. In FMI 2 the number counts
   only together with the base type, so a Real and an Integer may share one. */
typedef unsigned int fmi2ValueReference;
typedef double fmi2Real;
typedef int fmi2Integer;
/* An int, not a C++ bool, so an array of bool cannot be passed where fmi2Boolean values are
   expected; convert it element by element. */
typedef int fmi2Boolean;
typedef char fmi2Char;
/* A string got from fmi2GetString stays the FMU's and may be gone after the next call on the
   instance, so copy it at once. */
typedef const fmi2Char* fmi2String;
typedef char fmi2Byte;

#define fmi2True 1
#define fmi2False 0

/* Severity rises from fmi2OK to fmi2Fatal, but fmi2Pending comes last without being a failure: a
   test such as status > fmi2Warning catches it too. */
typedef enum { fmi2OK, fmi2Warning, fmi2Discard, fmi2Error, fmi2Fatal, fmi2Pending } fmi2Status;
typedef enum { fmi2ModelExchange, fmi2CoSimulation } fmi2Type;
typedef enum { fmi2DoStepStatus, fmi2PendingStatus, fmi2LastSuccessfulTime, fmi2Terminated } fmi2StatusKind;

/* The message is a printf-style format whose arguments follow it, so an implementation has to
   expand it with a va_list. */
typedef void (*fmi2CallbackLogger)(fmi2ComponentEnvironment environment, fmi2String instanceName, fmi2Status status,
                                   fmi2String category, fmi2String message, ...);
/* Works as calloc does: count times size bytes, zeroed, given back through the matching
   fmi2CallbackFreeMemory. */
typedef void* (*fmi2CallbackAllocateMemory)(size_t count, size_t size);
typedef void (*fmi2CallbackFreeMemory)(void* object);
typedef void (*fmi2StepFinished)(fmi2ComponentEnvironment environment, fmi2Status status);

/* Crosses the library boundary, so the order of its fields is part of the binary interface. An FMU
   may keep the pointer it was given, so the struct has to outlive the instance. */
typedef struct {
    fmi2CallbackLogger logger;
    fmi2CallbackAllocateMemory allocateMemory;
    fmi2CallbackFreeMemory freeMemory;
    fmi2StepFinished stepFinished;
    fmi2ComponentEnvironment componentEnvironment;
} fmi2CallbackFunctions;

typedef struct {
    /* While this comes back true the importer calls fmi2NewDiscreteStates again, which is the
       event iteration. */
    fmi2Boolean newDiscreteStatesNeeded;
    fmi2Boolean terminateSimulation;
    fmi2Boolean nominalsOfContinuousStatesChanged;
    fmi2Boolean valuesOfContinuousStatesChanged;
    fmi2Boolean nextEventTimeDefined;
    /* Holds a time only if nextEventTimeDefined is true. */
    fmi2Real nextEventTime;
} fmi2EventInfo;

/* Common to both interfaces. */
const char* fmi2GetTypesPlatform(void);
const char* fmi2GetVersion(void);
fmi2Status fmi2SetDebugLogging(fmi2Component c, fmi2Boolean loggingOn, size_t nCategories, const fmi2String categories[]);
fmi2Component fmi2Instantiate(fmi2String instanceName, fmi2Type fmuType, fmi2String fmuGUID,
                              fmi2String fmuResourceLocation, const fmi2CallbackFunctions* functions,
                              fmi2Boolean visible, fmi2Boolean loggingOn);
void fmi2FreeInstance(fmi2Component c);
/* Comes before fmi2EnterInitializationMode. The tolerance and stopTime arguments count only if
   their Defined flag is true. */
fmi2Status fmi2SetupExperiment(fmi2Component c, fmi2Boolean toleranceDefined, fmi2Real tolerance, fmi2Real startTime,
                               fmi2Boolean stopTimeDefined, fmi2Real stopTime);
fmi2Status fmi2EnterInitializationMode(fmi2Component c);
fmi2Status fmi2ExitInitializationMode(fmi2Component c);
fmi2Status fmi2Terminate(fmi2Component c);
fmi2Status fmi2Reset(fmi2Component c);
/* In the accessors value[i] belongs to vr[i], so nvr is the length of both arrays. */
fmi2Status fmi2GetReal(fmi2Component c, const fmi2ValueReference vr[], size_t nvr, fmi2Real value[]);
fmi2Status fmi2GetInteger(fmi2Component c, const fmi2ValueReference vr[], size_t nvr, fmi2Integer value[]);
fmi2Status fmi2GetBoolean(fmi2Component c, const fmi2ValueReference vr[], size_t nvr, fmi2Boolean value[]);
fmi2Status fmi2GetString(fmi2Component c, const fmi2ValueReference vr[], size_t nvr, fmi2String value[]);
fmi2Status fmi2SetReal(fmi2Component c, const fmi2ValueReference vr[], size_t nvr, const fmi2Real value[]);
fmi2Status fmi2SetInteger(fmi2Component c, const fmi2ValueReference vr[], size_t nvr, const fmi2Integer value[]);
fmi2Status fmi2SetBoolean(fmi2Component c, const fmi2ValueReference vr[], size_t nvr, const fmi2Boolean value[]);
fmi2Status fmi2SetString(fmi2Component c, const fmi2ValueReference vr[], size_t nvr, const fmi2String value[]);
/* Multiplies the partial derivatives by the seed dvKnown: for a row (2, 3), the seed (1, 0) gives
   2 and (0, 1) gives 3. */
fmi2Status fmi2GetDirectionalDerivative(fmi2Component c, const fmi2ValueReference vUnknownRef[], size_t nUnknown,
                                        const fmi2ValueReference vKnownRef[], size_t nKnown,
                                        const fmi2Real dvKnown[], fmi2Real dvUnknown[]);

/* Model exchange. */
fmi2Status fmi2EnterEventMode(fmi2Component c);
fmi2Status fmi2NewDiscreteStates(fmi2Component c, fmi2EventInfo* eventInfo);
fmi2Status fmi2EnterContinuousTimeMode(fmi2Component c);
/* Called after an accepted integrator step, not after a trial one; the two flags tell whether to
   go to event mode or stop. */
fmi2Status fmi2CompletedIntegratorStep(fmi2Component c, fmi2Boolean noSetFMUStatePriorToCurrentPoint,
                                       fmi2Boolean* enterEventMode, fmi2Boolean* terminateSimulation);
fmi2Status fmi2SetTime(fmi2Component c, fmi2Real time);
fmi2Status fmi2SetContinuousStates(fmi2Component c, const fmi2Real x[], size_t nx);
fmi2Status fmi2GetDerivatives(fmi2Component c, fmi2Real derivatives[], size_t nx);
fmi2Status fmi2GetEventIndicators(fmi2Component c, fmi2Real eventIndicators[], size_t ni);
fmi2Status fmi2GetContinuousStates(fmi2Component c, fmi2Real x[], size_t nx);
fmi2Status fmi2GetNominalsOfContinuousStates(fmi2Component c, fmi2Real xNominal[], size_t nx);

/* Co-simulation. */
fmi2Status fmi2DoStep(fmi2Component c, fmi2Real currentCommunicationPoint, fmi2Real communicationStepSize,
                      fmi2Boolean noSetFMUStatePriorToCurrentPoint);
fmi2Status fmi2CancelStep(fmi2Component c);
fmi2Status fmi2GetBooleanStatus(fmi2Component c, const fmi2StatusKind s, fmi2Boolean* value);

#ifdef __cplusplus
}
#endif

#endif
