#include "simengine/devices/simdaq_device.h"

#include <cmath>
#include <numbers>

namespace plexa {

double testSignalVolts(int signal, double tSeconds) noexcept
{
    if (!(tSeconds >= 0.0))
        return 0.0;
    switch (signal) {
    case SineSignal:
        return std::sin(2.0 * std::numbers::pi * 0.5 * tSeconds);
    case SquareSignal:
        // First half of each 5 s period high, second half low.
        return std::fmod(tSeconds, 5.0) < 2.5 ? 1.0 : -1.0;
    case StepSignal:
        return tSeconds >= 1.0 ? 1.0 : 0.0;
    default:
        return 0.0;
    }
}

std::uint32_t testSignalBits(int signal, double tSeconds) noexcept
{
    if (signal != CounterBits || !(tSeconds >= 0.0) || tSeconds > 1e15)
        return 0;
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(tSeconds) % 256u);
}

namespace {

struct SimdaqPort {
    PhysicalPort Port;
    SimdaqSignal Signal = NoSignal;
};

const std::array<SimdaqPort, 11>& simdaqPorts()
{
    static const std::array<SimdaqPort, 11> ports{{
        {analogPort("AI0", zelk::Input), SineSignal},
        {analogPort("AI1", zelk::Input), SquareSignal},
        {analogPort("AI2", zelk::Input), StepSignal},
        {analogPort("AI3", zelk::Input), ZeroSignal},
        {analogPort("AO0", zelk::Output), NoSignal},
        {analogPort("AO1", zelk::Output), NoSignal},
        {analogPort("AO2", zelk::Output), NoSignal},
        {analogPort("AO3", zelk::Output), NoSignal},
        {digitalPort("DI0", zelk::Input, 8), CounterBits},
        {digitalPort("DO0", zelk::Output, 8), NoSignal},
        {digitalPort("DIO0", zelk::Bidirectional, 16), NoSignal},
    }};
    return ports;
}

std::vector<PhysicalPort> simdaqTable()
{
    std::vector<PhysicalPort> table;
    for (const SimdaqPort& p : simdaqPorts())
        table.push_back(p.Port);
    return table;
}

} // namespace

SimdaqDevice::SimdaqDevice() : Device(simdaqTable())
{
    m_signals.fill(NoSignal);
    for (std::size_t i = 0; i < simdaqPorts().size(); ++i)
        m_signals[i] = simdaqPorts()[i].Signal;
}

void SimdaqDevice::readInputs(double tSeconds, PortValues& in) noexcept
{
    const auto& table = ports().ports();
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (m_signals[i] == NoSignal)
            continue;
        if (table[i].IsAnalog)
            in.Volts[i] = testSignalVolts(m_signals[i], tSeconds);
        else
            in.Bits[i] = testSignalBits(m_signals[i], tSeconds);
    }
}

} // namespace plexa
