/* The small contract between a model written in C and the FMI glue beside
 * it (fmi2_glue.c or fmi3_glue.c, each with glue.c): the glue keeps the
 * values by value reference, calls the model to compute, and speaks the
 * standard's calls. A model fills in the functions below and lists its
 * states; model_start, model_check, model_indicators and model_event it may
 * leave out where it has nothing for them (glue.c stands in). */
#ifndef PLEXA_EXAMPLE_MODEL_H
#define PLEXA_EXAMPLE_MODEL_H

#define MODEL_MAX_REFS 32

typedef struct ModelInstance {
    double time;
    double real[MODEL_MAX_REFS]; /* float variables, by value reference */
    int whole[MODEL_MAX_REFS];   /* integer and boolean variables, by value reference */
    const char* text[MODEL_MAX_REFS]; /* string variables, by value reference */
    int terminate;               /* set by the model to ask the importer to stop */
    const char* error;           /* set by the model when it cannot go on: the glue's next call fails with it */
    void* host;                  /* the glue's own */
} ModelInstance;

/* Which value references hold what. */
extern const int ModelStates;
extern const int ModelEventIndicators;
extern const unsigned ModelStateRefs[];      /* the continuous states, in order */
extern const unsigned ModelDerivativeRefs[]; /* their derivatives, same order */
extern const char ModelToken[];              /* the description's guid / instantiationToken */

/* Start values other than zero: the glue clears every value first. */
void model_start(ModelInstance* m);
/* At the end of initialisation: 0 when the parameters make sense, else the
 * model has logged why (model_log) and the glue returns an error. */
int model_check(ModelInstance* m);
/* Derivatives and outputs from the states, inputs and parameters. */
void model_update(ModelInstance* m);
void model_indicators(ModelInstance* m, double* z);
/* At an event: returns 1 when it changed a continuous state. */
int model_event(ModelInstance* m);
/* Co-simulation: advances time and states by h, handling events itself. */
void model_step(ModelInstance* m, double h);
/* The partial derivative of an unknown (derivative or output) by a known
 * (state or input), for directional derivatives. */
double model_partial(ModelInstance* m, unsigned unknown, unsigned known);

/* Provided by the glue: logs through the importer's callback. status 0 OK,
 * 1 warning, 3 error. */
void model_log(ModelInstance* m, int status, const char* message);

#endif
