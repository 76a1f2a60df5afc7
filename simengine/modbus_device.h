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

#include "simengine/device.h"
#include "simengine/message_sink.h"
#include "simengine/modbus_map.h"
#include "simengine/result.h"
#include "simengine/run/run_io.h"

#include <memory>
#include <optional>
#include <string>

namespace plexa {

struct ModbusSettings {
    std::string Address = "127.0.0.1"; // dotted IPv4
    int Port = 1502;
    WordOrder Words = WordOrder::HighFirst;

    std::string listenText() const; // "ADDRESS:PORT"
    bool loopback() const;          // 127.0.0.0/8
};

// The device the environment asks for at InitDll: PLEXA_DEVICE (unset,
// "simdaq" or "modbus"), PLEXA_MODBUS_LISTEN ("ADDRESS:PORT") and
// PLEXA_MODBUS_WORDS (unset, "normal" or "swapped"). A refusal names the
// faulty variable and value; the engine then keeps SIMDAQ.
struct DeviceRequest {
    DeviceKind Kind = DeviceKind::Simdaq;
    ModbusSettings Modbus;
};

// Null arguments read as unset.
Result<DeviceRequest> parseDeviceRequest(const char* device, const char* listen, const char* words);
Result<DeviceRequest> deviceRequestFromEnvironment();

class ModbusDevice {
public:
    static constexpr int MaxClients = 32;

    // Listening; null with the reason in why (naming the address) when the
    // address cannot be bound. sink hears of faults of the server's threads.
    static Result<std::unique_ptr<ModbusDevice>> open(const ModbusSettings& settings, MessageSink& sink);
    ~ModbusDevice(); // closes every connection and joins the threads
    ModbusDevice(const ModbusDevice&) = delete;
    ModbusDevice& operator=(const ModbusDevice&) = delete;

    const ModbusSettings& settings() const noexcept;
    // What the run reads and publishes through; lives as long as the device.
    RunIo& io() noexcept;

private:
    struct Impl;
    explicit ModbusDevice(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_impl;
};

// The device chosen at InitDll: its ports, its server when it is MBTCP, the
// text that goes after "Simulated engine ready: device NAME" and, when the
// request could not be honoured, the critical message saying why.
struct ChosenDevice {
    Device Ports;
    std::unique_ptr<ModbusDevice> Modbus;
    std::string ReadyText;
    std::optional<Refusal> Problem;
};

ChosenDevice openDevice(const Result<DeviceRequest>& request, MessageSink& sink);

} // namespace plexa
