/* A state event for the engine's FMU tests: x rises at the input rate and
 * drops by 1 each time it reaches 1 (event indicator 1 - x), counting the
 * drops; with stopAfter > 0 it asks to stop after that many. Value
 * references: 1 rate, 2 x (the state), 3 der(x), 4 count, 5 stopAfter.
 * Each drop is logged. */
#include "examples/fmu/model.h"

#include <stdio.h>

const int ModelStates = 1;
const int ModelEventIndicators = 1;
const unsigned ModelStateRefs[] = {2};
const unsigned ModelDerivativeRefs[] = {3};
const char ModelToken[] = "{plexa-test-sawtooth}";

void model_update(ModelInstance* m)
{
    m->real[3] = m->real[1];
}

void model_indicators(ModelInstance* m, double* z)
{
    z[0] = 1.0 - m->real[2];
}

static int drop(ModelInstance* m)
{
    int dropped = 0;
    while (m->real[2] >= 1.0) {
        m->real[2] -= 1.0;
        m->whole[4] += 1;
        dropped = 1;
        char text[64];
        snprintf(text, sizeof text, "drop %d", m->whole[4]);
        model_log(m, 0, text);
        if (m->whole[5] > 0 && m->whole[4] >= m->whole[5])
            m->terminate = 1;
    }
    return dropped;
}

int model_event(ModelInstance* m)
{
    return drop(m);
}

void model_step(ModelInstance* m, double h)
{
    m->real[2] += m->real[1] * h;
    m->time += h;
    drop(m);
}

double model_partial(ModelInstance* m, unsigned unknown, unsigned known)
{
    (void)m;
    if (unknown == 3 && known == 1)
        return 1.0;
    if (unknown == 2 && known == 2)
        return 1.0;
    return 0.0;
}
