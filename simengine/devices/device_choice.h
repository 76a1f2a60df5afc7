// The device the environment asks for at InitDll: PLEXA_DEVICE (unset,
// "simdaq" or "modbus"), PLEXA_MODBUS_LISTEN ("ADDRESS:PORT") and
// PLEXA_MODBUS_WORDS (unset, "normal" or "swapped"). The one place that
// knows every kind of device.
#pragma once

#include "simengine/devices/device.h"
#include "simengine/devices/modbus_device.h"
#include "simengine/model/result.h"

#include <memory>

namespace plexa {

enum class DeviceKind { Simdaq, ModbusTcp };

struct DeviceRequest {
    DeviceKind Kind = DeviceKind::Simdaq;
    ModbusSettings Modbus;
};

// A refusal names the faulty variable and value. Null arguments read as unset.
Result<DeviceRequest> parseDeviceRequest(const char* device, const char* listen, const char* words);
Result<DeviceRequest> deviceRequestFromEnvironment();

// The device asked for, its threads started (their faults go to faults);
// refused when it cannot be had, the reason ending in what the engine does
// instead: it keeps SIMDAQ.
Result<std::unique_ptr<Device>> openDevice(const Result<DeviceRequest>& request, DeviceFaults faults);

} // namespace plexa
