/* What the FMI 2.0 and 3.0 glue (fmi2_glue.c, fmi3_glue.c) share: the
 * calls that are the same in both versions but for their types, on the
 * model's instance. Each answers a status as both versions number it. */
#ifndef PLEXA_EXAMPLE_GLUE_H
#define PLEXA_EXAMPLE_GLUE_H

#include "examples/fmu/model.h"

#include <stddef.h>

enum { GlueOK = 0, GlueDiscard = 2, GlueError = 3 };

/* Every value cleared, then the model's start values. */
void glue_restart(ModelInstance* m);
/* GlueError, logged, where a value reference is out of range. */
int glue_refs_ok(ModelInstance* m, const unsigned vr[], size_t n);
/* A model that set its error: logged, and GlueError. */
int glue_failed_model(ModelInstance* m);
/* The end of initialisation: the model's check, then its outputs. */
int glue_initialised(ModelInstance* m);

/* Values by reference; nv is the values' count, which must be n (FMI 2.0
 * passes n). Reading updates the model first. */
int glue_get_real(ModelInstance* m, const unsigned vr[], size_t n, double v[], size_t nv);
int glue_set_real(ModelInstance* m, const unsigned vr[], size_t n, const double v[], size_t nv);
int glue_get_whole(ModelInstance* m, const unsigned vr[], size_t n, int v[], size_t nv);
int glue_set_whole(ModelInstance* m, const unsigned vr[], size_t n, const int v[], size_t nv);
/* d unknowns / d knowns along seed; nSeed must be nKnowns and nOut nUnknowns. */
int glue_directional(ModelInstance* m, const unsigned unknowns[], size_t nUnknowns, const unsigned knowns[],
                     size_t nKnowns, const double seed[], size_t nSeed, double out[], size_t nOut);

/* Model exchange: the continuous states, their derivatives, the event
 * indicators; a count other than the model's is GlueError. */
int glue_set_states(ModelInstance* m, const double x[], size_t nx);
int glue_get_states(ModelInstance* m, double x[], size_t nx);
int glue_get_derivatives(ModelInstance* m, double dx[], size_t nx);
int glue_get_indicators(ModelInstance* m, double z[], size_t nz);

#endif
