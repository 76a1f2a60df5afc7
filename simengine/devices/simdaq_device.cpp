/*
 * Feeds a device's inputs with computed voltages and bits instead of measured ones. A signal that
 * is set goes into m_held, which answers queries, and into the port's slot, from which readInputs
 * picks it up on the run thread and evaluates it at the step's time. beginRun must come before the
 * first readInputs of a run, because it brings the run thread's copies in line with m_held. All
 * the per-port arrays share one index, the port's position in simdaqPorts.
 */
#include "simengine/devices/simdaq_device.h"

#include <cmath>
#include <numbers>

namespace plexa {

std::optional<TestSignal> builtInSignal(SimdaqSignal signal) noexcept
{
    switch (signal) {
    // Parameters stand in the order signalVolts reads them. For the square wave they are
    // amplitude, frequency, duty and offset: 0.2 Hz and duty 0.5 give 2.5 s at +1 V, then 2.5 s at
    // -1 V.
    case SineSignal: return TestSignal{TestSignalKind::Sine, {1, 0.5f, 0, 0}};
    case SquareSignal: return TestSignal{TestSignalKind::Square, {1, 0.2f, 0.5f, 0}};
    case StepSignal: return TestSignal{TestSignalKind::Step, {1, 0, 1}};
    case ZeroSignal: return TestSignal{TestSignalKind::Constant, {0}};
    case CounterBits: return TestSignal{TestSignalKind::Counter, {}};
    case NoSignal: break;
    }
    return std::nullopt;
}

double testSignalVolts(int signal, double tSeconds) noexcept
{
    const auto builtIn = builtInSignal(static_cast<SimdaqSignal>(signal));
    // The negated comparison turns away NaN as well as negative times.
    if (!builtIn || !(tSeconds >= 0.0) || builtIn->Kind == TestSignalKind::Counter)
        return 0.0;
    return signalVolts(*builtIn, tSeconds);
}

std::uint32_t testSignalBits(int signal, double tSeconds) noexcept
{
    // Past this check the signal is known to exist, so the optional can be dereferenced. At 300.5
    // s the 8 bits read 300 - 256 = 44.
    if (signal != CounterBits)
        return 0;
    return signalBits(*builtInSignal(CounterBits), tSeconds, 8);
}

namespace {

struct SimdaqPort {
    PhysicalPort Port;
    SimdaqSignal Signal = NoSignal;
};

const std::array<SimdaqPort, 11>& simdaqPorts()
{
    // The order of the rows fixes the port indices: the base class gets its table from here, and
    // m_signals is filled by the same positions.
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
    // Zero is SineSignal, so without this fill the unused entries past the table would pass for
    // sine inputs. It must also precede resetTestSignals, which asks m_signals which ports carry a
    // signal.
    m_signals.fill(NoSignal);
    for (std::size_t i = 0; i < simdaqPorts().size(); ++i)
        m_signals[i] = simdaqPorts()[i].Signal;
    resetTestSignals();
}

const TestSignal* SimdaqDevice::testSignal(int port) const noexcept
{
    // Outputs and DIO0 answer null like an index out of range; the other functions use this as
    // their test for a port that can carry a signal.
    if (port < 0 || port >= MaxDevicePorts || m_signals[std::size_t(port)] == NoSignal)
        return nullptr;
    return &m_held[std::size_t(port)];
}

const TestSignal* SimdaqDevice::defaultTestSignal(int port) const noexcept
{
    static const auto defaults = [] {
        std::array<TestSignal, MaxDevicePorts> all{};
        for (std::size_t i = 0; i < simdaqPorts().size(); ++i)
            if (const auto builtIn = builtInSignal(simdaqPorts()[i].Signal))
                all[i] = *builtIn;
        return all;
    }();
    return testSignal(port) ? &defaults[std::size_t(port)] : nullptr;
}

void SimdaqDevice::setTestSignal(int port, const TestSignal& signal) noexcept
{
    // Ports without a signal are ignored silently. The signal is not checked here, and since a
    // slot takes one writer at a time, callers must not overlap.
    if (!testSignal(port))
        return;
    m_held[std::size_t(port)] = signal;
    m_slots[std::size_t(port)].store(signal);
}

void SimdaqDevice::resetTestSignals() noexcept
{
    for (int i = 0; i < MaxDevicePorts; ++i)
        if (const TestSignal* builtIn = defaultTestSignal(i))
            setTestSignal(i, *builtIn);
}

void SimdaqDevice::beginRun() noexcept
{
    // No store meets this: the engine's lock is held and no run thread runs.
    for (std::size_t i = 0; i < m_held.size(); ++i) {
        // The copy gives the run its signal even when the slot has nothing new; takeNew then marks
        // the last store as seen, so the first step does not take it again.
        m_running[i] = m_held[i];
        m_slots[i].takeNew(m_running[i], m_seen[i]);
    }
}

void SimdaqDevice::readInputs(double tSeconds, PortValues& in) noexcept
{
    const auto& table = ports().ports();
    for (std::size_t i = 0; i < table.size(); ++i) {
        // Entries of ports without a signal are left as the caller passed them.
        if (m_signals[i] == NoSignal)
            continue;
        // A signal set since the last step counts from this one on.
        m_slots[i].takeNew(m_running[i], m_seen[i]);
        if (table[i].IsAnalog)
            in.Volts[i] = signalVolts(m_running[i], tSeconds);
        else
            in.Bits[i] = signalBits(m_running[i], tSeconds, table[i].WidthBits);
    }
}

} // namespace plexa
