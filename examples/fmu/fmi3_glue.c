/* The FMI 3.0 functions of a model written against model.h, for model
 * exchange and co-simulation alike (no clocks, no arrays, no event mode in
 * co-simulation). */
#include "examples/fmu/glue.h"
#include "simengine/fmu/fmi3.h"

#include <stdlib.h>
#include <string.h>

#ifndef PLEXA_FMU_EXPORT
#define PLEXA_FMU_EXPORT
#endif

/* The 3.0 instance needs neither a name nor memory callbacks: the log callback takes no instance
   name, and the memory comes from calloc and free. As in the 2.0 glue, the address of this struct
   is the handle the importer holds. */
typedef struct {
    ModelInstance model;
    /* The importer's own pointer, passed back untouched with each log message. */
    fmi3InstanceEnvironment environment;
    /* May be null, in which case messages are dropped. */
    fmi3LogMessageCallback logMessage;
} Glue;

/* The cast relies on the handle being one that instantiate returned. */
static ModelInstance* modelOf(fmi3Instance instance) { return &((Glue*)instance)->model; }

/* FMI 3.0 takes a finished message instead of a format with arguments, so the text goes through as
   it is. The status needs no translation, as the model's numbers are those of fmi3Status. */
void model_log(ModelInstance* m, int status, const char* message)
{
    Glue* g = (Glue*)m->host;
    if (g->logMessage)
        g->logMessage(g->environment, (fmi3Status)status, "model", message);
}

/* Both ways of instantiating end here, so an instance is built the same for either. Null means
   that the token did not match or that memory ran out; only the first is logged. */
static Glue* instantiate(fmi3String token, fmi3InstanceEnvironment environment, fmi3LogMessageCallback logMessage)
{
    /* A missing token counts as a wrong one, and is caught before strcmp would read it. The
       callback is used directly because there is no instance for model_log yet. */
    if (!token || strcmp(token, ModelToken) != 0) {
        if (logMessage)
            logMessage(environment, fmi3Error, "model", "the instantiation token is not this model's");
        return NULL;
    }
    /* Zeroed, so the model's fields hold defined values even before the restart sets them. */
    Glue* g = (Glue*)calloc(1, sizeof(Glue));
    if (!g)
        return NULL;
    g->environment = environment;
    g->logMessage = logMessage;
    /* Has to come before glue_restart, which keeps host and lets the model run its start code;
       model_log would find no Glue without it. */
    g->model.host = g;
    glue_restart(&g->model);
    return g;
}

PLEXA_FMU_EXPORT const char* fmi3GetVersion(void) { return "3.0"; }

/* Takes any request and changes nothing: what the model logs is passed on regardless. */
PLEXA_FMU_EXPORT fmi3Status fmi3SetDebugLogging(fmi3Instance instance, fmi3Boolean on, size_t n,
                                                const fmi3String categories[])
{
    (void)instance; (void)on; (void)n; (void)categories;
    return fmi3OK;
}

PLEXA_FMU_EXPORT fmi3Instance fmi3InstantiateModelExchange(fmi3String name, fmi3String token, fmi3String resources,
                                                           fmi3Boolean visible, fmi3Boolean loggingOn,
                                                           fmi3InstanceEnvironment environment,
                                                           fmi3LogMessageCallback logMessage)
{
    (void)name; (void)resources; (void)visible; (void)loggingOn;
    /* The kind of instance is not recorded; which functions the importer goes on to call makes the
       difference. */
    return instantiate(token, environment, logMessage);
}

/* The extra co-simulation options have no effect. Events are handled inside model_step, a step
   does not return early, and the intermediate update callback is not called. */
PLEXA_FMU_EXPORT fmi3Instance fmi3InstantiateCoSimulation(
    fmi3String name, fmi3String token, fmi3String resources, fmi3Boolean visible, fmi3Boolean loggingOn,
    fmi3Boolean eventModeUsed, fmi3Boolean earlyReturnAllowed, const fmi3ValueReference required[], size_t nRequired,
    fmi3InstanceEnvironment environment, fmi3LogMessageCallback logMessage,
    fmi3IntermediateUpdateCallback intermediateUpdate)
{
    (void)name; (void)resources; (void)visible; (void)loggingOn; (void)eventModeUsed; (void)earlyReturnAllowed;
    (void)required; (void)nRequired; (void)intermediateUpdate;
    return instantiate(token, environment, logMessage);
}

/* Pairs with the calloc in instantiate; free accepts null, so no test is needed. */
PLEXA_FMU_EXPORT void fmi3FreeInstance(fmi3Instance instance) { free(instance); }

/* FMI 3.0 gives the start time here, where 2.0 has a separate setup call. It is stored now so that
   the check and update at the end of initialisation see it. */
PLEXA_FMU_EXPORT fmi3Status fmi3EnterInitializationMode(fmi3Instance instance, fmi3Boolean toleranceDefined,
                                                        fmi3Float64 tolerance, fmi3Float64 startTime,
                                                        fmi3Boolean stopTimeDefined, fmi3Float64 stopTime)
{
    (void)toleranceDefined; (void)tolerance; (void)stopTimeDefined; (void)stopTime;
    ((Glue*)instance)->model.time = startTime;
    return fmi3OK;
}

PLEXA_FMU_EXPORT fmi3Status fmi3ExitInitializationMode(fmi3Instance instance)
{
    /* The model's own check decides the result: a nonzero answer becomes fmi3Error and the first
       update is skipped. */
    return (fmi3Status)glue_initialised(modelOf(instance));
}

PLEXA_FMU_EXPORT fmi3Status fmi3EnterEventMode(fmi3Instance instance) { (void)instance; return fmi3OK; }
PLEXA_FMU_EXPORT fmi3Status fmi3Terminate(fmi3Instance instance) { (void)instance; return fmi3OK; }

/* Also sets time back to zero, so the start time holds again only once fmi3EnterInitializationMode
   has been called anew. */
PLEXA_FMU_EXPORT fmi3Status fmi3Reset(fmi3Instance instance)
{
    glue_restart(modelOf(instance));
    return fmi3OK;
}

PLEXA_FMU_EXPORT fmi3Status fmi3GetFloat64(fmi3Instance instance, const fmi3ValueReference vr[], size_t n,
                                           fmi3Float64 v[], size_t nv)
{
    /* Variables are scalars, so nv must equal n: three references with four values are an error,
       and nothing is read. */
    return (fmi3Status)glue_get_real(modelOf(instance), vr, n, v, nv);
}

PLEXA_FMU_EXPORT fmi3Status fmi3SetFloat64(fmi3Instance instance, const fmi3ValueReference vr[], size_t n,
                                           const fmi3Float64 v[], size_t nv)
{
    return (fmi3Status)glue_set_real(modelOf(instance), vr, n, v, nv);
}

PLEXA_FMU_EXPORT fmi3Status fmi3GetInt32(fmi3Instance instance, const fmi3ValueReference vr[], size_t n,
                                         fmi3Int32 v[], size_t nv)
{
    /* fmi3Int32 and the model's int are the same width here, so the importer's array is filled
       directly. */
    return (fmi3Status)glue_get_whole(modelOf(instance), vr, n, v, nv);
}

PLEXA_FMU_EXPORT fmi3Status fmi3SetInt32(fmi3Instance instance, const fmi3ValueReference vr[], size_t n,
                                         const fmi3Int32 v[], size_t nv)
{
    return (fmi3Status)glue_set_whole(modelOf(instance), vr, n, v, nv);
}

/* Written out instead of calling glue_get_whole, because fmi3Boolean is a bool and its array
   cannot be filled as an array of int. Checks and order are the same as there. */
PLEXA_FMU_EXPORT fmi3Status fmi3GetBoolean(fmi3Instance instance, const fmi3ValueReference vr[], size_t n,
                                           fmi3Boolean v[], size_t nv)
{
    Glue* g = (Glue*)instance;
    if (glue_refs_ok(&g->model, vr, n) != GlueOK || nv != n)
        return fmi3Error;
    /* Inputs may have changed since the last call, so booleans the model computes are refreshed
       before they are copied. */
    model_update(&g->model);
    /* Any nonzero value is true, so a stored 2 reads as true. */
    for (size_t i = 0; i < n; ++i)
        v[i] = g->model.whole[vr[i]] != 0;
    return fmi3OK;
}

PLEXA_FMU_EXPORT fmi3Status fmi3SetBoolean(fmi3Instance instance, const fmi3ValueReference vr[], size_t n,
                                           const fmi3Boolean v[], size_t nv)
{
    Glue* g = (Glue*)instance;
    if (glue_refs_ok(&g->model, vr, n) != GlueOK || nv != n)
        return fmi3Error;
    /* Stored as exactly 1 or 0, in the same slots the Int32 calls use. */
    for (size_t i = 0; i < n; ++i)
        g->model.whole[vr[i]] = v[i] ? 1 : 0;
    return fmi3OK;
}

PLEXA_FMU_EXPORT fmi3Status fmi3GetDirectionalDerivative(fmi3Instance instance, const fmi3ValueReference unknowns[],
                                                         size_t nUnknowns, const fmi3ValueReference knowns[],
                                                         size_t nKnowns, const fmi3Float64 seed[], size_t nSeed,
                                                         fmi3Float64 sensitivity[], size_t nSensitivity)
{
    /* Here the importer states both array lengths, and glue_directional refuses them unless they
       equal the counts of knowns and unknowns. */
    return (fmi3Status)glue_directional(modelOf(instance), unknowns, nUnknowns, knowns, nKnowns, seed, nSeed,
                                        sensitivity, nSensitivity);
}

PLEXA_FMU_EXPORT fmi3Status fmi3EnterContinuousTimeMode(fmi3Instance instance) { (void)instance; return fmi3OK; }

/* The model does not ask for event mode after a step; the importer has to find events through the
   indicators. A wish to stop is passed on. */
PLEXA_FMU_EXPORT fmi3Status fmi3CompletedIntegratorStep(fmi3Instance instance, fmi3Boolean noPrior,
                                                        fmi3Boolean* enterEventMode, fmi3Boolean* terminate)
{
    (void)noPrior;
    *enterEventMode = false;
    *terminate = ((Glue*)instance)->model.terminate != 0;
    return fmi3OK;
}

/* Changes the time alone; values that depend on it are recomputed by the next call that updates
   the model. */
PLEXA_FMU_EXPORT fmi3Status fmi3SetTime(fmi3Instance instance, fmi3Float64 time)
{
    ((Glue*)instance)->model.time = time;
    return fmi3OK;
}

PLEXA_FMU_EXPORT fmi3Status fmi3SetContinuousStates(fmi3Instance instance, const fmi3Float64 x[], size_t nx)
{
    return (fmi3Status)glue_set_states(modelOf(instance), x, nx);
}

PLEXA_FMU_EXPORT fmi3Status fmi3GetContinuousStates(fmi3Instance instance, fmi3Float64 x[], size_t nx)
{
    return (fmi3Status)glue_get_states(modelOf(instance), x, nx);
}

PLEXA_FMU_EXPORT fmi3Status fmi3GetContinuousStateDerivatives(fmi3Instance instance, fmi3Float64 dx[], size_t nx)
{
    return (fmi3Status)glue_get_derivatives(modelOf(instance), dx, nx);
}

PLEXA_FMU_EXPORT fmi3Status fmi3GetEventIndicators(fmi3Instance instance, fmi3Float64 z[], size_t nz)
{
    return (fmi3Status)glue_get_indicators(modelOf(instance), z, nz);
}

/* A constant of the model, so it can be asked at any time. The state calls accept exactly this
   count. */
PLEXA_FMU_EXPORT fmi3Status fmi3GetNumberOfContinuousStates(fmi3Instance instance, size_t* n)
{
    (void)instance;
    *n = (size_t)ModelStates;
    return fmi3OK;
}

PLEXA_FMU_EXPORT fmi3Status fmi3GetNumberOfEventIndicators(fmi3Instance instance, size_t* n)
{
    (void)instance;
    *n = (size_t)ModelEventIndicators;
    return fmi3OK;
}

PLEXA_FMU_EXPORT fmi3Status fmi3UpdateDiscreteStates(fmi3Instance instance, fmi3Boolean* again,
                                                     fmi3Boolean* terminate, fmi3Boolean* nominalsChanged,
                                                     fmi3Boolean* valuesChanged, fmi3Boolean* nextTimeDefined,
                                                     fmi3Float64* nextTime)
{
    /* model_event has to run before terminate is read, since it may set it. The rest is fixed: one
       pass is enough, nominals stay the same, and nextTime carries no meaning while
       nextTimeDefined is false. */
    Glue* g = (Glue*)instance;
    *again = false;
    *nominalsChanged = false;
    *valuesChanged = model_event(&g->model) != 0;
    *terminate = g->model.terminate != 0;
    *nextTimeDefined = false;
    *nextTime = 0.0;
    return fmi3OK;
}

PLEXA_FMU_EXPORT fmi3Status fmi3EnterStepMode(fmi3Instance instance) { (void)instance; return fmi3OK; }

/* Differs from the 2.0 step in how a stop is told: through the terminate flag with status OK,
   where 2.0 answers with a discard. */
PLEXA_FMU_EXPORT fmi3Status fmi3DoStep(fmi3Instance instance, fmi3Float64 t, fmi3Float64 h, fmi3Boolean noPrior,
                                       fmi3Boolean* eventHandlingNeeded, fmi3Boolean* terminate,
                                       fmi3Boolean* earlyReturn, fmi3Float64* lastSuccessfulTime)
{
    Glue* g = (Glue*)instance;
    (void)noPrior;
    *eventHandlingNeeded = false;
    *earlyReturn = false;
    g->model.time = t;
    /* After a stop the step is skipped but the call still succeeds. Called with t = 2.0 and h =
       0.1, it reports terminate and a last successful time of 2.0; a running model that advances
       by h would report 2.1. */
    if (!g->model.terminate)
        model_step(&g->model, h);
    /* Runs even when the step was skipped, so outputs fit the time just set. */
    model_update(&g->model);
    *terminate = g->model.terminate != 0;
    *lastSuccessfulTime = g->model.time;
    /* Comes last, so the importer's flags and time are filled in even when the model has failed. */
    return (fmi3Status)glue_failed_model(&g->model);
}
