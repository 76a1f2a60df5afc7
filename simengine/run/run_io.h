// A device that lives outside the run thread (the Modbus TCP device): the
// run takes its inputs at the start of every step and hands it the outputs,
// step count and run time after every step.
//
// The run thread calls takeInputs and publish; both must return at once,
// whatever the device's own threads are doing: no lock, no wait, no
// allocation. beginRun is called by the controlling thread before the run
// thread starts.
#pragma once

#include <array>
#include <cstdint>

namespace plexa {

// Channels of a device link, indexed by RunPhysicalPort::SignalIndex.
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

class RunIo {
public:
    virtual ~RunIo() = default;
    // Outputs read zero from now until the first step publishes; the count
    // of clamped inputs starts again from 0.
    virtual void beginRun() noexcept = 0;
    // The newest inputs; unchanged ones keep their values in `in`.
    virtual void takeInputs(LinkInputs& in) noexcept = 0;
    virtual void publish(const LinkOutputs& out) noexcept = 0;
    // Inputs written out of their port's range since beginRun.
    virtual std::int64_t clampedInputs() const noexcept = 0;
};

} // namespace plexa
