/*
 * Builds the port table of either device kind and computes the built-in test signals as pure
 * functions of run time. A Device copies its kind's table when constructed; from then on schedule
 * changes one port's period, and resetSchedule replaces the whole table with a new copy. Table
 * order matters, since find returns a position in it and runPorts keeps that order for a run.
 */
#include "simengine/device.h"

#include "simengine/names.h"

#include <cmath>
#include <numbers>
#include <utility>

namespace plexa {

double testSignalVolts(int signalIndex, double tSeconds) noexcept
{
    // Written as a negation so that NaN, which fails every comparison, also gives 0 V.
    if (!(tSeconds >= 0.0))
        return 0.0;
    switch (signalIndex) {
    case SineSignal:
        // One cycle takes 2 s: at 0.5 s the argument is pi / 2 and the result 1 V, at 1.5 s it is
        // -1 V.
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

std::uint32_t testSignalBits(int signalIndex, double tSeconds) noexcept
{
    // The upper bound keeps the cast below within 64 bits, as converting a double too large for
    // the integer type is undefined. NaN fails the second test.
    if (signalIndex != CounterBits || !(tSeconds >= 0.0) || tSeconds > 1e15)
        return 0;
    // The fraction is dropped before the modulo: 257.9 s becomes 257 and reads as 1.
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(tSeconds) % 256u);
}

namespace {

DevicePort analog(std::string name, std::int32_t direction, int signal, int periodMs = DefaultUpdatePeriodMs)
{
    DevicePort port;
    port.Name = std::move(name);
    port.IsAnalog = true;
    port.Direction = direction;
    port.MinVoltage = -10.0;
    port.MaxVoltage = 10.0;
    port.SignalIndex = signal;
    port.UpdatePeriodMs = periodMs;
    return port;
}

DevicePort digital(const char* name, std::int32_t direction, int width, int signal,
                   int periodMs = DefaultUpdatePeriodMs)
{
    DevicePort port;
    port.UpdatePeriodMs = periodMs;
    port.Name = name;
    port.IsAnalog = false;
    port.Direction = direction;
    port.WidthBits = width;
    port.SignalIndex = signal;
    return port;
}

std::vector<DevicePort> simdaqPorts()
{
    return {analog("AI0", zelk::Input, SineSignal),
            analog("AI1", zelk::Input, SquareSignal),
            analog("AI2", zelk::Input, StepSignal),
            analog("AI3", zelk::Input, ZeroSignal),
            analog("AO0", zelk::Output, NoSignal),
            analog("AO1", zelk::Output, NoSignal),
            analog("AO2", zelk::Output, NoSignal),
            analog("AO3", zelk::Output, NoSignal),
            digital("DI0", zelk::Input, 8, CounterBits),
            digital("DO0", zelk::Output, 8, NoSignal),
            digital("DIO0", zelk::Bidirectional, 16, NoSignal)};
}

// A client's write reaches the plant at the next step, so every port is
// updated at every step (period 0) until scheduled otherwise.
std::vector<DevicePort> modbusPorts()
{
    std::vector<DevicePort> ports;
    // Inputs take positions 0 to 7 and outputs 8 to 15. Here the signal argument is the channel k,
    // not a TestSignal, so AI3 and AO3 both carry 3.
    for (std::int32_t direction : {zelk::Input, zelk::Output})
        for (int k = 0; k < 8; ++k)
            ports.push_back(analog((direction == zelk::Input ? "AI" : "AO") + std::to_string(k), direction, k, 0));
    ports.push_back(digital("DI0", zelk::Input, 16, 0, 0));
    ports.push_back(digital("DO0", zelk::Output, 16, 0, 0));
    return ports;
}

std::vector<DevicePort> portsOf(DeviceKind kind)
{
    return kind == DeviceKind::ModbusTcp ? modbusPorts() : simdaqPorts();
}

} // namespace

Device::Device(DeviceKind kind) : m_kind(kind), m_ports(portsOf(kind)) {}

std::string_view Device::name() const noexcept
{
    return m_kind == DeviceKind::ModbusTcp ? ModbusDeviceName : DeviceName;
}

std::optional<int> Device::find(std::string_view name) const noexcept
{
    // Only the caller's name is trimmed; the names in the tables have no trailing spaces to begin
    // with.
    const std::string_view wanted = trimTrailingSpaces(name);
    for (std::size_t i = 0; i < m_ports.size(); ++i)
        if (m_ports[i].Name == wanted)
            return static_cast<int>(i);
    return std::nullopt;
}

bool Device::schedule(std::string_view name, int periodMs) noexcept
{
    const auto index = find(name);
    // A period of 0 is refused too, so a port that started at 0 and was rescheduled gets it back
    // only through resetSchedule.
    if (!index || periodMs < MinUpdatePeriodMs)
        return false;
    m_ports[*index].UpdatePeriodMs = periodMs;
    return true;
}

void Device::resetSchedule()
{
    // Replaces the elements themselves, so references or iterators into ports() do not survive
    // this call.
    m_ports = portsOf(m_kind);
}

void Device::fill(zelk::PhysicalPortInfo& info) const noexcept
{
    // Clears whatever the caller's record held, because the port counts serve as write positions
    // below and must start at zero.
    info = zelk::PhysicalPortInfo{};
    writeName(info.DeviceName, name());
    for (const auto& port : m_ports) {
        if (port.IsAnalog) {
            // Each kind has its own counter, so a record position can differ from the table
            // position: SIMDAQ's DI0 is at 8 in the table but lands in DigitalPorts[0].
            auto& out = info.AnalogPorts[info.AnalogPortCount++];
            out.UpdatePeriodMs = port.UpdatePeriodMs;
            out.Direction = port.Direction;
            out.MaxVoltage = static_cast<float>(port.MaxVoltage);
            out.MinVoltage = static_cast<float>(port.MinVoltage);
            writeName(out.Name, port.Name);
        } else {
            auto& out = info.DigitalPorts[info.DigitalPortCount++];
            out.UpdatePeriodMs = port.UpdatePeriodMs;
            out.Direction = port.Direction;
            out.WidthBits = port.WidthBits;
            writeName(out.Name, port.Name);
        }
    }
}

std::vector<RunPhysicalPort> runPorts(const Device& device)
{
    std::vector<RunPhysicalPort> ports;
    ports.reserve(device.ports().size());
    // The values are copied, so a later schedule call does not change the periods in a list
    // already built.
    for (const DevicePort& port : device.ports()) {
        RunPhysicalPort run;
        run.Name = port.Name;
        run.IsAnalog = port.IsAnalog;
        run.Direction = port.Direction;
        run.WidthBits = port.WidthBits;
        run.MinVoltage = port.MinVoltage;
        run.MaxVoltage = port.MaxVoltage;
        run.UpdatePeriodMs = port.UpdatePeriodMs;
        run.SignalIndex = port.SignalIndex;
        ports.push_back(std::move(run));
    }
    return ports;
}

} // namespace plexa
