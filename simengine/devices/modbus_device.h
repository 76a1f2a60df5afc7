// The Modbus TCP device "MBTCP": a server whose registers are the device's
// ports (the map is in modbus_map.h), so any Modbus client closes the loop
// against the running plant.
//
// The server has its own threads: one accepts connections, one serves each
// client (up to MaxClients at once), so a client that stalls mid-frame or
// floods the server holds up nobody else. The client threads share the
// Modbus tables under one mutex; the run thread meets them only through the
// RegisterImage, so it never waits for the network or for that mutex.
// Modbus has no authentication: the default address is the loopback one.
#pragma once

#include "simengine/devices/device.h"
#include "simengine/devices/modbus_map.h"
#include "simengine/model/result.h"

#include <memory>
#include <string>

namespace plexa {

inline constexpr std::string_view ModbusName = "MBTCP";

struct ModbusSettings {
    std::string Address = "127.0.0.1"; // dotted IPv4
    int Port = 1502;
    WordOrder Words = WordOrder::HighFirst;

    std::string listenText() const; // "ADDRESS:PORT"
    bool loopback() const;          // 127.0.0.0/8
};

// Ports AI0..AI7, AO0..AO7, DI0, DO0 (16 bits), updated at every step
// until scheduled otherwise.
class ModbusDevice final : public Device {
public:
    static constexpr int MaxClients = 32;

    explicit ModbusDevice(const ModbusSettings& settings);
    ~ModbusDevice() override; // closes every connection and joins the threads

    const ModbusSettings& settings() const noexcept;
    std::string_view name() const noexcept override { return ModbusName; }
    std::string readyText() const override;

    // Listens; refused, naming the address, when it cannot be bound.
    Status start(DeviceFaults faults) override;
    void stop() noexcept override;

    void beginRun() noexcept override;
    void readInputs(double tSeconds, PortValues& in) noexcept override;
    void writeOutputs(const PortValues& out, std::int64_t steps, double tSeconds) noexcept override;
    std::optional<std::int64_t> clampedInputs() const noexcept override;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace plexa
