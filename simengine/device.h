// The simulated data-acquisition devices and their physical ports.
//
// "SIMDAQ" drives its inputs with built-in test signals (testSignalVolts /
// testSignalBits), so a user can watch a plant respond without any hardware
// attached. "MBTCP" is the Modbus TCP device (modbus_device.h): its inputs
// are what clients write, its outputs what clients read.
#pragma once

#include "abi/records.h"
#include "simengine/limits.h"
#include "simengine/run/run_config.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plexa {

inline constexpr std::string_view DeviceName = "SIMDAQ";
inline constexpr std::string_view ModbusDeviceName = "MBTCP";

// Test signals, by RunPhysicalPort::SignalIndex.
enum TestSignal : int {
    SineSignal = 0,   // AI0: 0.5 Hz sine, 1 V amplitude
    SquareSignal = 1, // AI1: 0.2 Hz square wave, +1 V / -1 V
    StepSignal = 2,   // AI2: 0 V, then 1 V from t = 1 s on
    ZeroSignal = 3,   // AI3: 0 V
    CounterBits = 4,  // DI0: a binary count that goes up once a second
    NoSignal = -1,
};

// Volts of an analog test signal at tSeconds after the start of the run.
// Unknown indexes and negative times give 0 V.
double testSignalVolts(int signalIndex, double tSeconds) noexcept;

// Bits read on a digital input driven by a test signal (CounterBits: the
// whole seconds since the start, modulo 256). Unknown indexes give 0.
std::uint32_t testSignalBits(int signalIndex, double tSeconds) noexcept;

struct DevicePort {
    std::string Name;
    bool IsAnalog = true;
    std::int32_t Direction = zelk::Input;
    int WidthBits = 0;                          // digital
    double MinVoltage = 0.0, MaxVoltage = 0.0;  // analog
    int UpdatePeriodMs = DefaultUpdatePeriodMs; // 0: every step of the run
    int SignalIndex = NoSignal; // SIMDAQ inputs: the TestSignal; MBTCP: the register channel
};

enum class DeviceKind { Simdaq, ModbusTcp };

// The device's ports, analog ones first, then the digital ones.
// SIMDAQ: AI0..AI3, AO0..AO3, DI0, DO0, DIO0. MBTCP: AI0..AI7, AO0..AO7,
// DI0, DO0, updated at every step. Not thread-safe: the engine's lock
// guards it.
class Device {
public:
    explicit Device(DeviceKind kind = DeviceKind::Simdaq);

    DeviceKind kind() const noexcept { return m_kind; }
    std::string_view name() const noexcept;
    const std::vector<DevicePort>& ports() const noexcept { return m_ports; }
    // Index of the port with this name (trailing spaces ignored), if any.
    std::optional<int> find(std::string_view name) const noexcept;
    // False (and nothing changes) for an unknown port or a period below 1 ms.
    bool schedule(std::string_view name, int periodMs) noexcept;
    void resetSchedule();

    // Digital ports first in the record, as the panel's readers expect.
    void fill(zelk::PhysicalPortInfo& info) const noexcept;

private:
    DeviceKind m_kind;
    std::vector<DevicePort> m_ports;
};

// The device's ports as a run sees them, in the device's order.
std::vector<RunPhysicalPort> runPorts(const Device& device);

} // namespace plexa
