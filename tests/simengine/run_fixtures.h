// Ports and pseudo ports of a run's configuration, for the run's tests.
#pragma once

#include "simengine/names.h"
#include "simengine/run/run_config.h"

namespace runtest {

// A plant signal's name in the plant's form.
inline zelk::FixedName plantName(const char* name)
{
    zelk::FixedName field;
    plexa::writeName(field, name);
    return field;
}

inline plexa::RunPhysicalPort analogPort(const char* name, std::int32_t direction, int updatePeriodMs,
                                         int signalIndex = -1)
{
    plexa::RunPhysicalPort p;
    p.Name = name;
    p.Direction = direction;
    p.UpdatePeriodMs = updatePeriodMs;
    p.SignalIndex = signalIndex;
    return p;
}

inline plexa::RunPhysicalPort digitalPort(const char* name, std::int32_t direction, int widthBits,
                                          int updatePeriodMs)
{
    plexa::RunPhysicalPort p = analogPort(name, direction, updatePeriodMs);
    p.IsAnalog = false;
    p.WidthBits = widthBits;
    return p;
}

inline plexa::RunPseudoPort analogPseudo(bool input, int physicalIndex, int plantIndex, float minVolts,
                                         float maxVolts)
{
    plexa::RunPseudoPort p;
    p.Spec.IsInput = input ? 1 : 0;
    p.Spec.AnalogMin = minVolts;
    p.Spec.AnalogMax = maxVolts;
    p.PhysicalIndex = physicalIndex;
    p.PlantIndex = plantIndex;
    return p;
}

inline plexa::RunPseudoPort digitalPseudo(bool input, int physicalIndex, int plantIndex, int minBit, int maxBit)
{
    plexa::RunPseudoPort p = analogPseudo(input, physicalIndex, plantIndex, 0.0f, 0.0f);
    p.Spec.IsBinary = 1;
    p.Spec.BinaryMin = minBit;
    p.Spec.BinaryMax = maxBit;
    return p;
}

// A test signal that holds 1 V on every channel.
inline double oneVolt(int, double) noexcept { return 1.0; }

// y = x, x' = (u - x) / tau, u on AI0 through the pseudo port "u", y on AO0.
inline plexa::RunConfig firstOrderLag(int hz, double tau, double x0, int method)
{
    plexa::RunConfig c;
    plexa::PlantModel& p = c.Plant;
    p.NumStates = 1;
    p.NumInputs = 1;
    p.NumOutputs = 1;
    p.InputNames[0] = plantName("u");
    p.OutputNames[0] = plantName("y");
    p.Frequency = hz;
    p.A(0, 0) = -1.0 / tau;
    p.B(0, 0) = 1.0 / tau;
    p.C(0, 0) = 1.0;
    c.Ports = {analogPort("AI0", zelk::Input, 1, 0), analogPort("AO0", zelk::Output, 10)};
    c.PseudoPorts = {analogPseudo(true, 0, 0, -10.0f, 10.0f), analogPseudo(false, 1, 0, -10.0f, 10.0f)};
    c.DiscretizationMethod = method;
    c.InitialState[0] = x0;
    return c;
}

} // namespace runtest
