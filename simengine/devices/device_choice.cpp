/*
 * Turns three environment strings into a DeviceRequest, then into a started device. Parsing is
 * kept apart from reading the environment, and a failure at either stage travels on as a refusal
 * whose text ends in KeepsSimdaq.
 */
#include "simengine/devices/device_choice.h"

#include "simengine/devices/simdaq_device.h"

#include <arpa/inet.h>

#include <cstdlib>
#include <string>
#include <utility>

namespace plexa {

namespace {

constexpr const char* KeepsSimdaq = ": the engine keeps SIMDAQ";

// A value from the environment as a message shows it: quoted, cut short.
std::string shown(const std::string& value)
{
    return "\"" + (value.size() > 40 ? value.substr(0, 40) + "..." : value) + "\"";
}

bool parseListen(const std::string& text, ModbusSettings& settings)
{
    // Splits at the last colon, so any earlier one stays in the address part and fails the IPv4
    // check.
    const auto colon = text.rfind(':');
    if (colon == std::string::npos)
        return false;
    const std::string address = text.substr(0, colon);
    const std::string port = text.substr(colon + 1);
    in_addr a{};
    if (inet_pton(AF_INET, address.c_str(), &a) != 1)
        return false;
    // Checked before atoi, which would accept signs, blanks and trailing text. Five digits cannot
    // overflow an int, and leading zeros pass: 00502 gives 502.
    if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos)
        return false;
    const int number = std::atoi(port.c_str());
    if (number < 1 || number > 65535)
        return false;
    // Written only once both parts are valid, so a refused text leaves the settings untouched.
    settings.Address = address;
    settings.Port = number;
    return true;
}

} // namespace

Result<DeviceRequest> parseDeviceRequest(const char* device, const char* listen, const char* words)
{
    DeviceRequest request;
    const std::string kind = device ? device : "";
    // Returns before the Modbus variables are looked at, so a bad value in them does not matter
    // while SIMDAQ is chosen.
    if (kind.empty() || kind == "simdaq")
        return request;
    if (kind != "modbus")
        return because("PLEXA_DEVICE " + shown(kind) + " names no device (simdaq or modbus)" + KeepsSimdaq);
    const std::string where = listen ? listen : "";
    // An unset or empty variable keeps the address and port that ModbusSettings starts with.
    if (!where.empty() && !parseListen(where, request.Modbus))
        return because("PLEXA_MODBUS_LISTEN " + shown(where) +
                       " is not ADDRESS:PORT with an IPv4 address and a port from 1 to 65535" + KeepsSimdaq);
    const std::string order = words ? words : "";
    if (order == "swapped")
        request.Modbus.Words = WordOrder::LowFirst;
    else if (!order.empty() && order != "normal")
        return because("PLEXA_MODBUS_WORDS " + shown(order) + " is neither normal nor swapped" + KeepsSimdaq);
    request.Kind = DeviceKind::ModbusTcp;
    return request;
}

Result<DeviceRequest> deviceRequestFromEnvironment()
{
    return parseDeviceRequest(std::getenv("PLEXA_DEVICE"), std::getenv("PLEXA_MODBUS_LISTEN"),
                              std::getenv("PLEXA_MODBUS_WORDS"));
}

Result<std::unique_ptr<Device>> openDevice(const Result<DeviceRequest>& request, DeviceFaults faults)
{
    // A refusal from parsing already ends in KeepsSimdaq, so it is passed on as it is.
    if (!request)
        return request.refusal();
    std::unique_ptr<Device> device;
    switch (request->Kind) {
    case DeviceKind::Simdaq: device = std::make_unique<SimdaqDevice>(); break;
    case DeviceKind::ModbusTcp: device = std::make_unique<ModbusDevice>(request->Modbus); break;
    }
    // The suffix is added here because the device's own reason lacks it. On refusal the device is
    // destroyed on return, so the caller never receives one that failed to start.
    if (auto started = device->start(std::move(faults)); !started)
        return because(started.why() + KeepsSimdaq);
    return device;
}

} // namespace plexa
