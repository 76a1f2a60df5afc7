// What the Modbus device's server threads and the run thread hand each
// other through the register image, by channel: AIk and AOk are analog
// channel k, DI0 and DO0 digital channel 0.
#pragma once

#include <array>
#include <cstdint>

namespace plexa {

inline constexpr int LinkAnalogChannels = 8;
inline constexpr int LinkDigitalChannels = 1;

struct LinkInputs {
    std::array<double, LinkAnalogChannels> Volts{};
    std::array<std::uint32_t, LinkDigitalChannels> Bits{};
};

struct LinkOutputs {
    std::array<double, LinkAnalogChannels> Volts{};
    std::array<std::uint32_t, LinkDigitalChannels> Bits{};
    std::int64_t Steps = 0;   // steps done so far
    double TimeSeconds = 0.0; // run time of the last step done
};

} // namespace plexa
