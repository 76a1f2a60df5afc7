// "SIMDAQ": a device whose inputs carry built-in test signals, so a user
// can watch a plant respond without any hardware attached. Its outputs go
// nowhere.
#pragma once

#include "simengine/devices/device.h"

#include <array>
#include <optional>
#include <cstdint>
#include <string_view>

namespace plexa {

inline constexpr std::string_view SimdaqName = "SIMDAQ";

enum SimdaqSignal : int {
    SineSignal = 0,   // AI0: 0.5 Hz sine, 1 V amplitude
    SquareSignal = 1, // AI1: 0.2 Hz square wave, +1 V / -1 V
    StepSignal = 2,   // AI2: 0 V, then 1 V from t = 1 s on
    ZeroSignal = 3,   // AI3: 0 V
    CounterBits = 4,  // DI0: a binary count that goes up once a second
    NoSignal = -1,
};

// Volts of an analog test signal at tSeconds after the start of the run.
// Unknown signals and negative times give 0 V.
double testSignalVolts(int signal, double tSeconds) noexcept;

// Bits read on a digital input driven by a test signal (CounterBits: the
// whole seconds since the start, modulo 256). Unknown signals give 0.
std::uint32_t testSignalBits(int signal, double tSeconds) noexcept;

// Ports AI0..AI3, AO0..AO3, DI0, DO0, DIO0, updated every 10 ms until
// scheduled otherwise. The inputs carry the SimdaqSignal above until set to
// another TestSignal; a signal set reaches the run through a slot per port
// (test_signal.h), so the run thread takes it at its next step without
// waiting, locking or allocating.
class SimdaqDevice final : public Device {
public:
    SimdaqDevice();

    std::string_view name() const noexcept override { return SimdaqName; }
    void beginRun() noexcept override;
    void readInputs(double tSeconds, PortValues& in) noexcept override;
    void writeOutputs(const PortValues&, std::int64_t, double) noexcept override {}

    const TestSignal* testSignal(int port) const noexcept override;
    const TestSignal* defaultTestSignal(int port) const noexcept override;
    void setTestSignal(int port, const TestSignal& signal) noexcept override;
    void resetTestSignals() noexcept override;

    // What each port carries by default, by its index in the table (NoSignal: nothing).
    SimdaqSignal signalOf(int port) const noexcept { return m_signals[static_cast<std::size_t>(port)]; }

private:
    std::array<SimdaqSignal, MaxDevicePorts> m_signals{};
    // The engine's side: what each input carries now.
    std::array<TestSignal, MaxDevicePorts> m_held{};
    // The crossing, one writer (the engine's lock) and the run thread.
    std::array<TestSignalSlot, MaxDevicePorts> m_slots;
    // The run thread's side, set by beginRun before the run thread starts.
    std::array<TestSignal, MaxDevicePorts> m_running{};
    std::array<std::uint32_t, MaxDevicePorts> m_seen{};
};

// The TestSignal each of today's built-in signals is (NoSignal: none).
std::optional<TestSignal> builtInSignal(SimdaqSignal signal) noexcept;

} // namespace plexa
