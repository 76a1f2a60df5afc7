/* The DC motor of examples/dc_motor.txt as an FMU: state 0 the speed
 * (rad/s, also the output y), state 1 the armature current (A), input u the
 * armature voltage.
 *   speed'   = -10 speed + 50 current
 *   current' = -speed - 2 current + 2 u
 * Value references: 1 u, 2 y (speed), 3 current, 4 der(speed),
 * 5 der(current). Co-simulation integrates with 10 classical Runge-Kutta
 * steps per communication step. */
#include "examples/fmu/model.h"

const int ModelStates = 2;
const int ModelEventIndicators = 0;
const unsigned ModelStateRefs[] = {2, 3};
const unsigned ModelDerivativeRefs[] = {4, 5};
const char ModelToken[] = "{plexa-example-dc-motor}";

static void derivatives(double u, const double x[2], double dx[2])
{
    dx[0] = -10.0 * x[0] + 50.0 * x[1];
    dx[1] = -x[0] - 2.0 * x[1] + 2.0 * u;
}

void model_update(ModelInstance* m)
{
    const double x[2] = {m->real[2], m->real[3]};
    double dx[2];
    derivatives(m->real[1], x, dx);
    m->real[4] = dx[0];
    m->real[5] = dx[1];
}

void model_step(ModelInstance* m, double h)
{
    const int n = 10;
    const double dt = h / n;
    const double u = m->real[1];
    double x[2] = {m->real[2], m->real[3]};
    for (int k = 0; k < n; ++k) {
        double k1[2], k2[2], k3[2], k4[2], t[2];
        derivatives(u, x, k1);
        for (int i = 0; i < 2; ++i) t[i] = x[i] + 0.5 * dt * k1[i];
        derivatives(u, t, k2);
        for (int i = 0; i < 2; ++i) t[i] = x[i] + 0.5 * dt * k2[i];
        derivatives(u, t, k3);
        for (int i = 0; i < 2; ++i) t[i] = x[i] + dt * k3[i];
        derivatives(u, t, k4);
        for (int i = 0; i < 2; ++i) x[i] += dt / 6.0 * (k1[i] + 2.0 * k2[i] + 2.0 * k3[i] + k4[i]);
    }
    m->real[2] = x[0];
    m->real[3] = x[1];
    m->time += h;
}

double model_partial(ModelInstance* m, unsigned unknown, unsigned known)
{
    (void)m;
    /* Rows: der(speed), der(current), y; columns: speed, current, u. */
    static const double J[3][3] = {{-10.0, 50.0, 0.0}, {-1.0, -2.0, 2.0}, {1.0, 0.0, 0.0}};
    int row = unknown == 4 ? 0 : unknown == 5 ? 1 : unknown == 2 ? 2 : -1;
    int col = known == 2 ? 0 : known == 3 ? 1 : known == 1 ? 2 : -1;
    return row < 0 || col < 0 ? 0.0 : J[row][col];
}
