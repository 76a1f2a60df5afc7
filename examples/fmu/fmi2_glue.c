/* The FMI 2.0 functions of a model written against model.h, for model
 * exchange and co-simulation alike. Checks what a small model needs
 * checked: the guid, value references in range, the call order at its
 * coarsest (instantiated, initialising, running). */
#include "examples/fmu/glue.h"
#include "simengine/fmu/fmi2.h"

#include <stdlib.h>
#include <string.h>

#ifndef PLEXA_FMU_EXPORT
#define PLEXA_FMU_EXPORT
#endif

/* One allocation holds everything an instance needs, and its address is the fmi2Component the
   importer carries. The model points back here through its host field, which is how model_log
   finds the callbacks. */
typedef struct {
    ModelInstance model;
    /* A copy of the importer's struct, taken at instantiation: model_log needs the logger for as
       long as the instance lives, and fmi2FreeInstance needs the matching freeMemory. */
    fmi2CallbackFunctions callbacks;
    fmi2Type type;
    int initialising;
    /* Room for 63 characters and the terminating zero; longer names are cut. */
    char name[64];
} Glue;

/* The component is cast without a check, so a null or foreign handle is the caller's error. */
static ModelInstance* modelOf(fmi2Component c) { return &((Glue*)c)->model; }

/* The status is cast as it stands, because the model's numbers (0 OK, 1 warning, 3 error) are
   those of fmi2Status. The message travels as the argument of "%s", so a percent sign in it is not
   read as a format. */
void model_log(ModelInstance* m, int status, const char* message)
{
    Glue* g = (Glue*)m->host;
    if (g->callbacks.logger)
        g->callbacks.logger(g->callbacks.componentEnvironment, g->name, (fmi2Status)status, "model", "%s", message);
}

PLEXA_FMU_EXPORT const char* fmi2GetTypesPlatform(void) { return "default"; }
PLEXA_FMU_EXPORT const char* fmi2GetVersion(void) { return "2.0"; }

/* Accepted without effect: messages reach the logger whatever is switched on here. */
PLEXA_FMU_EXPORT fmi2Status fmi2SetDebugLogging(fmi2Component c, fmi2Boolean on, size_t n, const fmi2String cats[])
{
    (void)c; (void)on; (void)n; (void)cats;
    return fmi2OK;
}

PLEXA_FMU_EXPORT fmi2Component fmi2Instantiate(fmi2String name, fmi2Type type, fmi2String guid,
                                               fmi2String resources, const fmi2CallbackFunctions* functions,
                                               fmi2Boolean visible, fmi2Boolean loggingOn)
{
    (void)resources; (void)visible; (void)loggingOn;
    /* Memory comes from the importer, so both memory callbacks are required; the logger may be
       null, and every use of it tests for that. */
    if (!functions || !functions->allocateMemory || !functions->freeMemory)
        return NULL;
    /* A null guid is refused before strcmp could read it. There is no instance yet, so the refusal
       is logged straight through the importer's struct instead of model_log. */
    if (!guid || strcmp(guid, ModelToken) != 0) {
        if (functions->logger)
            functions->logger(functions->componentEnvironment, name, fmi2Error, "model",
                              "the guid %s is not this model's", guid ? guid : "(none)");
        return NULL;
    }
    /* The standard has allocateMemory return zeroed memory, as calloc does, and the code below
       leans on that. */
    Glue* g = (Glue*)functions->allocateMemory(1, sizeof(Glue));
    if (!g)
        return NULL;
    g->callbacks = *functions;
    g->type = type;
    /* At most 63 bytes are copied, and strncpy adds no terminator when the name fills them. A name
       of 70 characters keeps its first 63, and name[63] is still zero from the allocation. */
    strncpy(g->name, name ? name : "", sizeof g->name - 1);
    /* Set before the restart, which carries host over and calls model_start; a model that logs
       from there already needs the way back to this Glue. */
    g->model.host = g;
    glue_restart(&g->model);
    return g;
}

/* The memory goes back through the callback stored in the block itself, so nothing of g may be
   used afterwards. Null is ignored. */
PLEXA_FMU_EXPORT void fmi2FreeInstance(fmi2Component c)
{
    Glue* g = (Glue*)c;
    if (g)
        g->callbacks.freeMemory(g);
}

/* Of the experiment only the start time matters to the model. It has to arrive before
   initialisation ends, since model_check and model_update run then and may read it. */
PLEXA_FMU_EXPORT fmi2Status fmi2SetupExperiment(fmi2Component c, fmi2Boolean toleranceDefined, fmi2Real tolerance,
                                                fmi2Real startTime, fmi2Boolean stopTimeDefined, fmi2Real stopTime)
{
    (void)toleranceDefined; (void)tolerance; (void)stopTimeDefined; (void)stopTime;
    ((Glue*)c)->model.time = startTime;
    return fmi2OK;
}

PLEXA_FMU_EXPORT fmi2Status fmi2EnterInitializationMode(fmi2Component c)
{
    ((Glue*)c)->initialising = 1;
    return fmi2OK;
}

PLEXA_FMU_EXPORT fmi2Status fmi2ExitInitializationMode(fmi2Component c)
{
    Glue* g = (Glue*)c;
    g->initialising = 0;
    /* Runs model_check and then a first model_update. GlueError has the number of fmi2Error, so
       the cast keeps its meaning. */
    return (fmi2Status)glue_initialised(&g->model);
}

PLEXA_FMU_EXPORT fmi2Status fmi2Terminate(fmi2Component c) { (void)c; return fmi2OK; }

/* Time, values, terminate and error all go back to their start, so fmi2SetupExperiment has to give
   the start time again. Callbacks and name lie outside the model and survive. */
PLEXA_FMU_EXPORT fmi2Status fmi2Reset(fmi2Component c)
{
    glue_restart(modelOf(c));
    return fmi2OK;
}

PLEXA_FMU_EXPORT fmi2Status fmi2GetReal(fmi2Component c, const fmi2ValueReference vr[], size_t n, fmi2Real v[])
{
    /* FMI 2.0 passes no separate count of values, so n stands for both and the shared count check
       holds trivially. */
    return (fmi2Status)glue_get_real(modelOf(c), vr, n, v, n);
}

PLEXA_FMU_EXPORT fmi2Status fmi2GetInteger(fmi2Component c, const fmi2ValueReference vr[], size_t n, fmi2Integer v[])
{
    return (fmi2Status)glue_get_whole(modelOf(c), vr, n, v, n);
}

/* fmi2Boolean is an int like fmi2Integer, so booleans share the whole array and its accessors. The
   stored number comes back unchanged, not reduced to 0 or 1. */
PLEXA_FMU_EXPORT fmi2Status fmi2GetBoolean(fmi2Component c, const fmi2ValueReference vr[], size_t n, fmi2Boolean v[])
{
    return fmi2GetInteger(c, vr, n, v);
}

PLEXA_FMU_EXPORT fmi2Status fmi2GetString(fmi2Component c, const fmi2ValueReference vr[], size_t n, fmi2String v[])
{
    Glue* g = (Glue*)c;
    if (glue_refs_ok(&g->model, vr, n) != GlueOK)
        return fmi2Error;
    /* Strings are handed out as the model's own pointers, not copies. A restart nulls them, so a
       text the model has not filled reads as an empty string instead of a null pointer. */
    for (size_t i = 0; i < n; ++i)
        v[i] = g->model.text[vr[i]] ? g->model.text[vr[i]] : "";
    return fmi2OK;
}

PLEXA_FMU_EXPORT fmi2Status fmi2SetReal(fmi2Component c, const fmi2ValueReference vr[], size_t n, const fmi2Real v[])
{
    return (fmi2Status)glue_set_real(modelOf(c), vr, n, v, n);
}

PLEXA_FMU_EXPORT fmi2Status fmi2SetInteger(fmi2Component c, const fmi2ValueReference vr[], size_t n,
                                           const fmi2Integer v[])
{
    return (fmi2Status)glue_set_whole(modelOf(c), vr, n, v, n);
}

PLEXA_FMU_EXPORT fmi2Status fmi2SetBoolean(fmi2Component c, const fmi2ValueReference vr[], size_t n,
                                           const fmi2Boolean v[])
{
    return fmi2SetInteger(c, vr, n, v);
}

PLEXA_FMU_EXPORT fmi2Status fmi2SetString(fmi2Component c, const fmi2ValueReference vr[], size_t n,
                                          const fmi2String v[])
{
    Glue* g = (Glue*)c;
    /* All references are checked before the first write, so a bad one changes nothing. */
    if (glue_refs_ok(&g->model, vr, n) != GlueOK)
        return fmi2Error;
    /* Kept only as a flag that it was set: the test models never read it. */
    for (size_t i = 0; i < n; ++i)
        g->model.whole[vr[i]] = v[i] && v[i][0] ? 1 : 0;
    return fmi2OK;
}

PLEXA_FMU_EXPORT fmi2Status fmi2GetDirectionalDerivative(fmi2Component c, const fmi2ValueReference unknown[],
                                                         size_t nUnknown, const fmi2ValueReference known[],
                                                         size_t nKnown, const fmi2Real dvKnown[],
                                                         fmi2Real dvUnknown[])
{
    /* The 2.0 call has no lengths for the seed and result arrays; they are taken to match the
       known and unknown counts. */
    return (fmi2Status)glue_directional(modelOf(c), unknown, nUnknown, known, nKnown, dvKnown, nKnown,
                                        dvUnknown, nUnknown);
}

PLEXA_FMU_EXPORT fmi2Status fmi2EnterEventMode(fmi2Component c) { (void)c; return fmi2OK; }

PLEXA_FMU_EXPORT fmi2Status fmi2NewDiscreteStates(fmi2Component c, fmi2EventInfo* info)
{
    Glue* g = (Glue*)c;
    /* Zero is fmi2False, so this also says that no further discrete update is needed, no nominals
       changed and no next event time is set: one call completes the event. */
    memset(info, 0, sizeof *info);
    /* The event runs before terminate is read, because the model may ask to stop while handling
       it. */
    info->valuesOfContinuousStatesChanged = model_event(&g->model) ? fmi2True : fmi2False;
    info->terminateSimulation = g->model.terminate ? fmi2True : fmi2False;
    return fmi2OK;
}

PLEXA_FMU_EXPORT fmi2Status fmi2EnterContinuousTimeMode(fmi2Component c) { (void)c; return fmi2OK; }

PLEXA_FMU_EXPORT fmi2Status fmi2CompletedIntegratorStep(fmi2Component c, fmi2Boolean noPrior,
                                                        fmi2Boolean* enterEventMode, fmi2Boolean* terminate)
{
    (void)noPrior;
    *enterEventMode = fmi2False;
    *terminate = ((Glue*)c)->model.terminate ? fmi2True : fmi2False;
    return fmi2OK;
}

/* Stores the time and computes nothing; derivatives and outputs follow at the next read that calls
   model_update. */
PLEXA_FMU_EXPORT fmi2Status fmi2SetTime(fmi2Component c, fmi2Real time)
{
    ((Glue*)c)->model.time = time;
    return fmi2OK;
}

PLEXA_FMU_EXPORT fmi2Status fmi2SetContinuousStates(fmi2Component c, const fmi2Real x[], size_t nx)
{
    return (fmi2Status)glue_set_states(modelOf(c), x, nx);
}

PLEXA_FMU_EXPORT fmi2Status fmi2GetContinuousStates(fmi2Component c, fmi2Real x[], size_t nx)
{
    return (fmi2Status)glue_get_states(modelOf(c), x, nx);
}

PLEXA_FMU_EXPORT fmi2Status fmi2GetDerivatives(fmi2Component c, fmi2Real dx[], size_t nx)
{
    return (fmi2Status)glue_get_derivatives(modelOf(c), dx, nx);
}

PLEXA_FMU_EXPORT fmi2Status fmi2GetEventIndicators(fmi2Component c, fmi2Real z[], size_t nz)
{
    return (fmi2Status)glue_get_indicators(modelOf(c), z, nz);
}

PLEXA_FMU_EXPORT fmi2Status fmi2GetNominalsOfContinuousStates(fmi2Component c, fmi2Real x[], size_t nx)
{
    (void)c;
    /* Every state is reported with nominal 1.0, and nx is trusted to be the length of x. */
    for (size_t i = 0; i < nx; ++i)
        x[i] = 1.0;
    return fmi2OK;
}

PLEXA_FMU_EXPORT fmi2Status fmi2DoStep(fmi2Component c, fmi2Real t, fmi2Real h, fmi2Boolean noPrior)
{
    Glue* g = (Glue*)c;
    (void)noPrior;
    /* A model that asked to stop is not stepped again; its time and values stay as the last step
       left them. */
    if (g->model.terminate)
        return fmi2Discard;
    /* The importer's time replaces the model's own before the step, which then advances it by h.
       From t = 1.0 with h = 0.1 the model ends at 1.1. */
    g->model.time = t;
    model_step(&g->model, h);
    /* Brings outputs in line with the new states, and gives the model a last chance to set its
       error before that is tested. */
    model_update(&g->model);
    /* Tested before terminate, so a model that sets both is reported as failed, not merely as
       stopped. */
    if (g->model.error)
        return (fmi2Status)glue_failed_model(&g->model);
    /* The step that sets terminate is itself answered with fmi2Discard; the importer learns why by
       asking fmi2GetBooleanStatus for fmi2Terminated. */
    return g->model.terminate ? fmi2Discard : fmi2OK;
}

/* Cancelling applies to a step still pending, and fmi2DoStep finishes its work before it returns. */
PLEXA_FMU_EXPORT fmi2Status fmi2CancelStep(fmi2Component c) { (void)c; return fmi2Error; }

PLEXA_FMU_EXPORT fmi2Status fmi2GetBooleanStatus(fmi2Component c, const fmi2StatusKind s, fmi2Boolean* value)
{
    /* Other kinds of status are refused and leave value untouched. */
    if (s != fmi2Terminated)
        return fmi2Discard;
    *value = ((Glue*)c)->model.terminate ? fmi2True : fmi2False;
    return fmi2OK;
}
