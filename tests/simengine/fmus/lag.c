/* A first-order lag, y' = (gain u - y) / tau, for the engine's FMU tests:
 * its exact discrete response at each method is known. Value references:
 * 1 u, 2 y (the state), 3 der(y), 4 gain, 5 tau, 6 above (y > 0.5),
 * 7 label, 8 limit (above 0: |y| beyond it is an error the model cannot go
 * on from). The plain lag's description lists u, y and der(y) only; the
 * one with parameters adds the others. Co-simulation steps exactly
 * (zero-order hold on u). */
#include "examples/fmu/model.h"

#include <math.h>

const int ModelStates = 1;
const int ModelEventIndicators = 0;
const unsigned ModelStateRefs[] = {2};
const unsigned ModelDerivativeRefs[] = {3};
const char ModelToken[] = "{plexa-test-lag}";

void model_start(ModelInstance* m)
{
    m->real[4] = 1.0;
    m->real[5] = 0.5;
}

int model_check(ModelInstance* m)
{
    if (!(m->real[5] > 0.0)) {
        model_log(m, 3, "tau must be positive");
        return 1;
    }
    return 0;
}

void model_update(ModelInstance* m)
{
    m->real[3] = (m->real[4] * m->real[1] - m->real[2]) / m->real[5];
    m->whole[6] = m->real[2] > 0.5;
    if (m->real[8] > 0.0 && fabs(m->real[2]) > m->real[8])
        m->error = "y passed its limit";
}

void model_step(ModelInstance* m, double h)
{
    const double target = m->real[4] * m->real[1];
    m->real[2] = target + (m->real[2] - target) * exp(-h / m->real[5]);
    m->time += h;
}

double model_partial(ModelInstance* m, unsigned unknown, unsigned known)
{
    if (unknown == 3 && known == 2)
        return -1.0 / m->real[5];
    if (unknown == 3 && known == 1)
        return m->real[4] / m->real[5];
    if (unknown == 2 && known == 2)
        return 1.0;
    return 0.0;
}
