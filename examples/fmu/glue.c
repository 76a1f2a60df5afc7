/* The calls both versions' glue share (glue.h), and the model's optional
 * functions where a model leaves them out (model.h). */
#include "examples/fmu/glue.h"

/* The assignment zeroes every field it does not name, so texts and error become null and terminate
   0. host is read before the old contents are overwritten. */
void glue_restart(ModelInstance* m)
{
    *m = (ModelInstance){.host = m->host};
    /* After the clearing, which would otherwise wipe the start values. */
    model_start(m);
}

/* Guards the arrays indexed by reference: 31 passes, 32 is refused. An empty list passes, and so
   does a reference the model gives no meaning to. */
int glue_refs_ok(ModelInstance* m, const unsigned vr[], size_t n)
{
    for (size_t i = 0; i < n; ++i)
        if (vr[i] >= MODEL_MAX_REFS) {
            model_log(m, GlueError, "value reference out of range");
            return GlueError;
        }
    return GlueOK;
}

/* The error is not cleared here, so later calls that ask will log it and fail again. */
int glue_failed_model(ModelInstance* m)
{
    if (!m->error)
        return GlueOK;
    model_log(m, GlueError, m->error);
    return GlueError;
}

int glue_initialised(ModelInstance* m)
{
    /* Not logged here, because the model has already said why. */
    if (model_check(m) != 0)
        return GlueError;
    model_update(m);
    return GlueOK;
}

int glue_get_real(ModelInstance* m, const unsigned vr[], size_t n, double v[], size_t nv)
{
    /* A bad reference is logged, a wrong count is not. */
    if (glue_refs_ok(m, vr, n) != GlueOK || nv != n)
        return GlueError;
    /* Setters only store, so one update here covers everything set since the last one. */
    model_update(m);
    for (size_t i = 0; i < n; ++i)
        v[i] = m->real[vr[i]];
    /* Checked after copying: on an error v is already filled. */
    return glue_failed_model(m);
}

int glue_set_real(ModelInstance* m, const unsigned vr[], size_t n, const double v[], size_t nv)
{
    if (glue_refs_ok(m, vr, n) != GlueOK || nv != n)
        return GlueError;
    /* Where a reference is repeated, its last value stays. */
    for (size_t i = 0; i < n; ++i)
        m->real[vr[i]] = v[i];
    return GlueOK;
}

int glue_get_whole(ModelInstance* m, const unsigned vr[], size_t n, int v[], size_t nv)
{
    if (glue_refs_ok(m, vr, n) != GlueOK || nv != n)
        return GlueError;
    model_update(m);
    for (size_t i = 0; i < n; ++i)
        v[i] = m->whole[vr[i]];
    return GlueOK;
}

int glue_set_whole(ModelInstance* m, const unsigned vr[], size_t n, const int v[], size_t nv)
{
    if (glue_refs_ok(m, vr, n) != GlueOK || nv != n)
        return GlueError;
    for (size_t i = 0; i < n; ++i)
        m->whole[vr[i]] = v[i];
    return GlueOK;
}

int glue_directional(ModelInstance* m, const unsigned unknowns[], size_t nUnknowns, const unsigned knowns[],
                     size_t nKnowns, const double seed[], size_t nSeed, double out[], size_t nOut)
{
    if (glue_refs_ok(m, unknowns, nUnknowns) != GlueOK || glue_refs_ok(m, knowns, nKnowns) != GlueOK ||
        nSeed != nKnowns || nOut != nUnknowns)
        return GlueError;
    /* Each result is a row of partial derivatives times the seed. With partials 2 and 3 and seed 1
       and 0.5, out is 2 + 1.5 = 3.5; without knowns it is 0. */
    for (size_t i = 0; i < nUnknowns; ++i) {
        out[i] = 0.0;
        for (size_t j = 0; j < nKnowns; ++j)
            out[i] += model_partial(m, unknowns[i], knowns[j]) * seed[j];
    }
    return GlueOK;
}

int glue_set_states(ModelInstance* m, const double x[], size_t nx)
{
    if (nx != (size_t)ModelStates)
        return GlueError;
    /* The model's table maps position to reference: if it starts with 4, x[0] goes to real[4]. */
    for (size_t i = 0; i < nx; ++i)
        m->real[ModelStateRefs[i]] = x[i];
    return GlueOK;
}

int glue_get_states(ModelInstance* m, double x[], size_t nx)
{
    if (nx != (size_t)ModelStates)
        return GlueError;
    /* No update is needed, as states are stored, not derived. */
    for (size_t i = 0; i < nx; ++i)
        x[i] = m->real[ModelStateRefs[i]];
    return GlueOK;
}

int glue_get_derivatives(ModelInstance* m, double dx[], size_t nx)
{
    if (nx != (size_t)ModelStates)
        return GlueError;
    /* Derivatives depend on the time and states just set. */
    model_update(m);
    for (size_t i = 0; i < nx; ++i)
        dx[i] = m->real[ModelDerivativeRefs[i]];
    return glue_failed_model(m);
}

int glue_get_indicators(ModelInstance* m, double z[], size_t nz)
{
    if (nz != (size_t)ModelEventIndicators)
        return GlueError;
    /* No update comes first, so the model must not count on one here. */
    model_indicators(m, z);
    return GlueOK;
}

/* A model without start values other than zero, parameters to check,
 * event indicators or events leaves these out. Weak, so that the model's
 * own take their place. */
__attribute__((weak)) void model_start(ModelInstance* m) { (void)m; }
__attribute__((weak)) int model_check(ModelInstance* m) { (void)m; return 0; }
/* Writes nothing, which fits a model with zero indicators. */
__attribute__((weak)) void model_indicators(ModelInstance* m, double* z) { (void)m; (void)z; }
__attribute__((weak)) int model_event(ModelInstance* m) { (void)m; return 0; }
