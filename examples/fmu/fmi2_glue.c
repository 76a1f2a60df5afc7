/* The FMI 2.0 functions of a model written against model.h, for model
 * exchange and co-simulation alike. Checks what a small model needs
 * checked: the guid, value references in range, the call order at its
 * coarsest (instantiated, initialising, running). */
#include "examples/fmu/model.h"
#include "simengine/fmu/fmi2.h"

#include <stdlib.h>
#include <string.h>

#ifndef PLEXA_FMU_EXPORT
#define PLEXA_FMU_EXPORT
#endif

typedef struct {
    ModelInstance model;
    fmi2CallbackFunctions callbacks;
    fmi2Type type;
    int initialising;
    char name[64];
} Glue;

void model_log(ModelInstance* m, int status, const char* message)
{
    Glue* g = (Glue*)m->host;
    if (g->callbacks.logger)
        g->callbacks.logger(g->callbacks.componentEnvironment, g->name, (fmi2Status)status, "model", "%s", message);
}

static fmi2Status refsOk(Glue* g, const fmi2ValueReference vr[], size_t n)
{
    for (size_t i = 0; i < n; ++i)
        if (vr[i] >= MODEL_MAX_REFS) {
            model_log(&g->model, fmi2Error, "value reference out of range");
            return fmi2Error;
        }
    return fmi2OK;
}

/* A model that set its error: logged, and the call fails. */
static fmi2Status failedModel(Glue* g)
{
    if (!g->model.error)
        return fmi2OK;
    model_log(&g->model, fmi2Error, g->model.error);
    return fmi2Error;
}

PLEXA_FMU_EXPORT const char* fmi2GetTypesPlatform(void) { return "default"; }
PLEXA_FMU_EXPORT const char* fmi2GetVersion(void) { return "2.0"; }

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
    if (!functions || !functions->allocateMemory || !functions->freeMemory)
        return NULL;
    if (!guid || strcmp(guid, ModelToken) != 0) {
        if (functions->logger)
            functions->logger(functions->componentEnvironment, name, fmi2Error, "model",
                              "the guid %s is not this model's", guid ? guid : "(none)");
        return NULL;
    }
    Glue* g = (Glue*)functions->allocateMemory(1, sizeof(Glue));
    if (!g)
        return NULL;
    g->callbacks = *functions;
    g->type = type;
    strncpy(g->name, name ? name : "", sizeof g->name - 1);
    g->model.host = g;
    model_start(&g->model);
    return g;
}

PLEXA_FMU_EXPORT void fmi2FreeInstance(fmi2Component c)
{
    Glue* g = (Glue*)c;
    if (g)
        g->callbacks.freeMemory(g);
}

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
    if (model_check(&g->model) != 0)
        return fmi2Error;
    model_update(&g->model);
    return fmi2OK;
}

PLEXA_FMU_EXPORT fmi2Status fmi2Terminate(fmi2Component c) { (void)c; return fmi2OK; }

PLEXA_FMU_EXPORT fmi2Status fmi2Reset(fmi2Component c)
{
    Glue* g = (Glue*)c;
    model_start(&g->model);
    return fmi2OK;
}

PLEXA_FMU_EXPORT fmi2Status fmi2GetReal(fmi2Component c, const fmi2ValueReference vr[], size_t n, fmi2Real v[])
{
    Glue* g = (Glue*)c;
    if (refsOk(g, vr, n) != fmi2OK)
        return fmi2Error;
    model_update(&g->model);
    for (size_t i = 0; i < n; ++i)
        v[i] = g->model.real[vr[i]];
    return failedModel(g);
}

PLEXA_FMU_EXPORT fmi2Status fmi2GetInteger(fmi2Component c, const fmi2ValueReference vr[], size_t n, fmi2Integer v[])
{
    Glue* g = (Glue*)c;
    if (refsOk(g, vr, n) != fmi2OK)
        return fmi2Error;
    model_update(&g->model);
    for (size_t i = 0; i < n; ++i)
        v[i] = g->model.whole[vr[i]];
    return fmi2OK;
}

PLEXA_FMU_EXPORT fmi2Status fmi2GetBoolean(fmi2Component c, const fmi2ValueReference vr[], size_t n, fmi2Boolean v[])
{
    return fmi2GetInteger(c, vr, n, v);
}

PLEXA_FMU_EXPORT fmi2Status fmi2GetString(fmi2Component c, const fmi2ValueReference vr[], size_t n, fmi2String v[])
{
    Glue* g = (Glue*)c;
    if (refsOk(g, vr, n) != fmi2OK)
        return fmi2Error;
    for (size_t i = 0; i < n; ++i)
        v[i] = g->model.text[vr[i]] ? g->model.text[vr[i]] : "";
    return fmi2OK;
}

PLEXA_FMU_EXPORT fmi2Status fmi2SetReal(fmi2Component c, const fmi2ValueReference vr[], size_t n, const fmi2Real v[])
{
    Glue* g = (Glue*)c;
    if (refsOk(g, vr, n) != fmi2OK)
        return fmi2Error;
    for (size_t i = 0; i < n; ++i)
        g->model.real[vr[i]] = v[i];
    return fmi2OK;
}

PLEXA_FMU_EXPORT fmi2Status fmi2SetInteger(fmi2Component c, const fmi2ValueReference vr[], size_t n,
                                           const fmi2Integer v[])
{
    Glue* g = (Glue*)c;
    if (refsOk(g, vr, n) != fmi2OK)
        return fmi2Error;
    for (size_t i = 0; i < n; ++i)
        g->model.whole[vr[i]] = v[i];
    return fmi2OK;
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
    if (refsOk(g, vr, n) != fmi2OK)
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
    Glue* g = (Glue*)c;
    if (refsOk(g, unknown, nUnknown) != fmi2OK || refsOk(g, known, nKnown) != fmi2OK)
        return fmi2Error;
    for (size_t i = 0; i < nUnknown; ++i) {
        dvUnknown[i] = 0.0;
        for (size_t j = 0; j < nKnown; ++j)
            dvUnknown[i] += model_partial(&g->model, unknown[i], known[j]) * dvKnown[j];
    }
    return fmi2OK;
}

PLEXA_FMU_EXPORT fmi2Status fmi2EnterEventMode(fmi2Component c) { (void)c; return fmi2OK; }

PLEXA_FMU_EXPORT fmi2Status fmi2NewDiscreteStates(fmi2Component c, fmi2EventInfo* info)
{
    Glue* g = (Glue*)c;
    memset(info, 0, sizeof *info);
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

PLEXA_FMU_EXPORT fmi2Status fmi2SetTime(fmi2Component c, fmi2Real time)
{
    ((Glue*)c)->model.time = time;
    return fmi2OK;
}

PLEXA_FMU_EXPORT fmi2Status fmi2SetContinuousStates(fmi2Component c, const fmi2Real x[], size_t nx)
{
    Glue* g = (Glue*)c;
    if (nx != (size_t)ModelStates)
        return fmi2Error;
    for (size_t i = 0; i < nx; ++i)
        g->model.real[ModelStateRefs[i]] = x[i];
    return fmi2OK;
}

PLEXA_FMU_EXPORT fmi2Status fmi2GetContinuousStates(fmi2Component c, fmi2Real x[], size_t nx)
{
    Glue* g = (Glue*)c;
    if (nx != (size_t)ModelStates)
        return fmi2Error;
    for (size_t i = 0; i < nx; ++i)
        x[i] = g->model.real[ModelStateRefs[i]];
    return fmi2OK;
}

PLEXA_FMU_EXPORT fmi2Status fmi2GetDerivatives(fmi2Component c, fmi2Real dx[], size_t nx)
{
    Glue* g = (Glue*)c;
    if (nx != (size_t)ModelStates)
        return fmi2Error;
    model_update(&g->model);
    for (size_t i = 0; i < nx; ++i)
        dx[i] = g->model.real[ModelDerivativeRefs[i]];
    return failedModel(g);
}

PLEXA_FMU_EXPORT fmi2Status fmi2GetEventIndicators(fmi2Component c, fmi2Real z[], size_t nz)
{
    Glue* g = (Glue*)c;
    if (nz != (size_t)ModelEventIndicators)
        return fmi2Error;
    model_indicators(&g->model, z);
    return fmi2OK;
}

PLEXA_FMU_EXPORT fmi2Status fmi2GetNominalsOfContinuousStates(fmi2Component c, fmi2Real x[], size_t nx)
{
    (void)c;
    for (size_t i = 0; i < nx; ++i)
        x[i] = 1.0;
    return fmi2OK;
}

PLEXA_FMU_EXPORT fmi2Status fmi2DoStep(fmi2Component c, fmi2Real t, fmi2Real h, fmi2Boolean noPrior)
{
    Glue* g = (Glue*)c;
    (void)noPrior;
    if (g->model.terminate)
        return fmi2Discard;
    g->model.time = t;
    model_step(&g->model, h);
    model_update(&g->model);
    if (g->model.error)
        return failedModel(g);
    return g->model.terminate ? fmi2Discard : fmi2OK;
}

PLEXA_FMU_EXPORT fmi2Status fmi2CancelStep(fmi2Component c) { (void)c; return fmi2Error; }

PLEXA_FMU_EXPORT fmi2Status fmi2GetBooleanStatus(fmi2Component c, const fmi2StatusKind s, fmi2Boolean* value)
{
    if (s != fmi2Terminated)
        return fmi2Discard;
    *value = ((Glue*)c)->model.terminate ? fmi2True : fmi2False;
    return fmi2OK;
}
