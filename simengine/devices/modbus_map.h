// The Modbus device's register map: where each port sits in the four
// Modbus tables and how its value is packed into 16-bit registers.
//
// Addresses are 0-based protocol addresses.
//   holding registers 0-15   AI0-AI7, float32 (AIk at 2k, 2k+1), written by clients
//   input registers   0-15   AO0-AO7, float32, written by the plant after every step
//   input registers   16-17  steps done, uint32, high word first
//   input registers   18-19  run time of the last step in seconds, float32
//   coils             0-15   DI0, bit n at n, written by clients
//   discrete inputs   0-15   DO0, bit n at n, written by the plant
#pragma once

#include "simengine/devices/device_link.h"

#include <cstdint>

namespace plexa {

// Which half of a float32 comes first, at the lower address.
enum class WordOrder { HighFirst, LowFirst };

namespace modbusmap {

inline constexpr int HoldingRegisters = 2 * LinkAnalogChannels;
inline constexpr int StepCountRegister = 2 * LinkAnalogChannels;
inline constexpr int RunTimeRegister = StepCountRegister + 2;
inline constexpr int InputRegisters = RunTimeRegister + 2;
inline constexpr int Coils = 16;
inline constexpr int DiscreteInputs = 16;
inline constexpr double MinVolts = -10.0;
inline constexpr double MaxVolts = 10.0;

} // namespace modbusmap

void putFloat(float value, WordOrder order, std::uint16_t* registers) noexcept;
float getFloat(const std::uint16_t* registers, WordOrder order) noexcept;

// The plant's side into the tables clients read.
void encodeOutputs(const LinkOutputs& out, WordOrder order, std::uint16_t* inputRegisters,
                   std::uint8_t* discreteInputs) noexcept;

// Analog channels first..last of the holding registers into in.Volts,
// limited to the ports' range (not a number reads 0 V); answers how many
// of them were out of range.
int decodeAnalogInputs(const std::uint16_t* holdingRegisters, WordOrder order, int first, int last,
                       LinkInputs& in) noexcept;
// The coils into DI0's bits.
void decodeDigitalInputs(const std::uint8_t* coils, LinkInputs& in) noexcept;

} // namespace plexa
