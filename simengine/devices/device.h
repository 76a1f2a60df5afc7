// A data-acquisition device as the engine and the run know it: its port
// table, the exchange at every step of a run, and its own threads. The
// engine holds one Device and never asks which one it is (device_choice.h
// picks it); a new kind of device is a new class and one line there.
#pragma once

#include "abi/records.h"
#include "simengine/model/physical_port.h"
#include "simengine/model/result.h"
#include "simengine/devices/test_signal.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace plexa {

inline constexpr int MaxDevicePorts = 2 * zelk::MaxPorts;

// Values of a device's ports at one step, by the port's index in its table:
// an analog port's in Volts, a digital port's in Bits.
struct PortValues {
    std::array<double, MaxDevicePorts> Volts{};
    std::array<std::uint32_t, MaxDevicePorts> Bits{};
};

// Where the faults of a device's own threads go (the engine makes each a
// critical message); called from those threads.
using DeviceFaults = std::function<void(const Refusal&)>;

class Device {
public:
    virtual ~Device() = default;
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    virtual std::string_view name() const noexcept = 0;
    // What follows "Simulated engine ready: device NAME" (where it listens, say).
    virtual std::string readyText() const { return {}; }

    // The ports and their schedule; guarded by the engine's lock.
    PortTable& ports() noexcept { return m_ports; }
    const PortTable& ports() const noexcept { return m_ports; }
    void fill(zelk::PhysicalPortInfo& info) const noexcept { m_ports.fill(info, name()); }

    // The device's own threads (a server, a driver's), started once it is
    // chosen; refused when the device cannot work, the reason saying what
    // was tried ("Cannot listen on ...: Address already in use").
    virtual Status start(DeviceFaults faults)
    {
        (void)faults;
        return {};
    }
    // Ends them; the destructor of a device with threads calls it too.
    virtual void stop() noexcept {}

    // ---- a run: beginRun on the controlling thread before the run thread
    // starts; the exchange on the run thread, at every step, returning at
    // once whatever the device's threads do (no allocation, lock or wait).
    // Outputs read zero until the first step writes them.
    virtual void beginRun() noexcept {}
    // The input ports' values at run time tSeconds; others are left as they are.
    virtual void readInputs(double tSeconds, PortValues& in) noexcept = 0;
    // The output ports' values after `steps` steps, the last at run time tSeconds.
    virtual void writeOutputs(const PortValues& out, std::int64_t steps, double tSeconds) noexcept = 0;
    // Inputs written out of their port's range since beginRun, for a device
    // whose inputs are written by others; none for one that makes its own.
    virtual std::optional<std::int64_t> clampedInputs() const noexcept { return std::nullopt; }

    // ---- test signals, for a device whose inputs carry them; guarded by
    // the engine's lock like the ports.
    // What input `port` (an index in the table) carries; null when it
    // carries none.
    virtual const TestSignal* testSignal(int port) const noexcept
    {
        (void)port;
        return nullptr;
    }
    // What it is made with, for a port that carries one.
    virtual const TestSignal* defaultTestSignal(int port) const noexcept
    {
        (void)port;
        return nullptr;
    }
    // `port` carries `signal` (already checked) from the next step of a run
    // on, a run under way too; a port that carries none is left alone.
    virtual void setTestSignal(int port, const TestSignal& signal) noexcept
    {
        (void)port;
        (void)signal;
    }
    // Every input back to the signal it is made with.
    virtual void resetTestSignals() noexcept {}

protected:
    explicit Device(std::vector<PhysicalPort> ports) : m_ports(std::move(ports)) {}

private:
    PortTable m_ports;
};

} // namespace plexa
