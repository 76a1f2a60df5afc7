// A proportional-integral controller as a Modbus client closes the loop
// around the DC motor example: the controller at 100 Hz, the plant at
// 1 kHz. The speed must settle at its set point within what a discrete-time
// analysis of the same loop allows.
#include "tests/simengine/modbus_engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <thread>
#include <vector>

using namespace enginetest;
using namespace mbtest;
using namespace std::chrono_literals;

namespace {

constexpr double Kp = 0.7;          // V per rad/s
constexpr double Ki = 4.0;          // V per rad
constexpr double SetPoint = 5.0;    // rad/s
constexpr int PlantHz = 1000;
constexpr int ControllerHz = 100;
constexpr int StepsPerSample = PlantHz / ControllerHz;
constexpr int SettleSamples = 300;  // on-time samples before the check window
constexpr int CheckSamples = 100;
// The longest a sample may take from its release to its write landing for
// the loop to stay within the delays analysed below.
constexpr auto OnTime = std::chrono::milliseconds(StepsPerSample - 2);

double piOutput(double e, double& integral)
{
    integral = std::clamp(integral + Ki * e / ControllerHz, -10.0, 10.0);
    return std::clamp(Kp * e + integral, -10.0, 10.0);
}

// The same loop in discrete time: the plant stepped at 1 kHz as the engine
// steps it (bilinear), the controller sampling its speed every 10 steps and
// its new voltage taking effect `delay` steps later. Answers the largest
// error in the check window, starting from rest.
double modelWindowError(const zelk::StateSpacePlant& p, int delay)
{
    const double h = 1.0 / PlantHz;
    const double a = p.StateMatrix[0][0], b = p.StateMatrix[0][1];
    const double c = p.StateMatrix[1][0], d = p.StateMatrix[1][1];
    // M = I - A h/2, N = I + A h/2; Ad = M^-1 N, B0 = M^-1 B h/2.
    const double m00 = 1 - a * h / 2, m01 = -b * h / 2, m10 = -c * h / 2, m11 = 1 - d * h / 2;
    const double det = m00 * m11 - m01 * m10;
    const double i00 = m11 / det, i01 = -m01 / det, i10 = -m10 / det, i11 = m00 / det;
    const double n00 = 1 + a * h / 2, n01 = b * h / 2, n10 = c * h / 2, n11 = 1 + d * h / 2;
    const double ad[2][2] = {{i00 * n00 + i01 * n10, i00 * n01 + i01 * n11},
                             {i10 * n00 + i11 * n10, i10 * n01 + i11 * n11}};
    const double b0[2] = {(i00 * p.InputMatrix[0][0] + i01 * p.InputMatrix[1][0]) * h / 2,
                          (i10 * p.InputMatrix[0][0] + i11 * p.InputMatrix[1][0]) * h / 2};
    double x[2] = {0, 0}, u = 0, uPrev = 0, integral = 0, worst = 0;
    for (int n = 0; n < SettleSamples + CheckSamples; ++n) {
        const double e = SetPoint - (p.OutputMatrix[0][0] * x[0] + p.OutputMatrix[0][1] * x[1]);
        if (n >= SettleSamples)
            worst = std::max(worst, std::abs(e));
        const double next = piOutput(e, integral);
        for (int j = 0; j < StepsPerSample; ++j) {
            if (j == delay)
                u = next;
            const double x0 = ad[0][0] * x[0] + ad[0][1] * x[1] + b0[0] * (uPrev + u);
            const double x1 = ad[1][0] * x[0] + ad[1][1] * x[1] + b0[1] * (uPrev + u);
            x[0] = x0;
            x[1] = x1;
            uPrev = u;
        }
    }
    return worst;
}

} // namespace

TEST(ModbusClosedLoop, PiControllerSettlesTheMotorAtItsSetPoint)
{
    const int port = initWithModbus();
    ASSERT_GT(port, 0);
    const std::string examples = std::string(ZELK_SOURCE_DIR) + "/examples/";
    ASSERT_TRUE(CallLoadPlant((examples + "dc_motor.txt").c_str()));
    ASSERT_TRUE(CallLoadPorts((examples + "dc_motor_modbus.prt").c_str()));
    zelk::StateSpacePlant plant{};
    ASSERT_TRUE(CallGetPlant(&plant));
    plant.Frequency = PlantHz;
    ASSERT_TRUE(CallSetPlantStateSpace(&plant));
    drainInfo();

    // Every delay from 0 to 9 steps; the float32 registers add a few units
    // in the last place of the set point on top.
    double tolerance = 0.0;
    for (int delay = 0; delay < StepsPerSample; ++delay)
        tolerance = std::max(tolerance, modelWindowError(plant, delay));
    ASSERT_LT(tolerance, 1e-3) << "the analysed loop does not settle";
    tolerance += 16 * SetPoint * std::numeric_limits<float>::epsilon();

    Client client(port);
    ASSERT_TRUE(client);
    CallStartExecution();

    // A sample that comes too late (a busy machine) lies outside the
    // analysis: the settling count starts again from it.
    std::vector<double> errors;
    double integral = 0.0;
    int onTime = 0;
    auto release = std::chrono::steady_clock::now();
    const auto giveUp = release + 30s;
    while (onTime < SettleSamples + CheckSamples && std::chrono::steady_clock::now() < giveUp) {
        std::this_thread::sleep_until(release);
        const float y = client.readInputFloat(0);
        ASSERT_FALSE(std::isnan(y));
        const double e = SetPoint - y;
        ASSERT_TRUE(client.writeFloat(0, static_cast<float>(piOutput(e, integral))));
        const auto now = std::chrono::steady_clock::now();
        onTime = now - release <= OnTime ? onTime + 1 : 0;
        errors.push_back(e);
        release += std::chrono::microseconds(1'000'000 / ControllerHz);
        if (release < now)
            release = now;
    }
    CallStopExecution();
    ASSERT_EQ(onTime, SettleSamples + CheckSamples) << "the machine was too busy for a 100 Hz loop";

    double worst = 0.0;
    for (auto it = errors.end() - CheckSamples; it != errors.end(); ++it)
        worst = std::max(worst, std::abs(*it));
    EXPECT_LE(worst, tolerance) << "analysis allows " << tolerance;
    std::printf("closed loop: worst error %.3g rad/s in the last %d samples, analysis allows %.3g\n", worst,
                CheckSamples, tolerance);
    initWithSimdaq();
}
