// The physical ports as one run sees them, and the pseudo ports that tie
// them to the plant's inputs and outputs.
//
// A physical port takes a new value only when its update period is due and
// holds it in between: inputs are what the device reads at that step,
// outputs latch what the pseudo ports last wrote. Pseudo ports limit what
// passes: an analog one to its voltage range, a digital one to its bit range.
#pragma once

#include "simengine/devices/device.h"
#include "simengine/model/result.h"
#include "simengine/run/run_config.h"
#include "simengine/run/vectors.h"

#include <cstdint>
#include <string>
#include <vector>

namespace plexa {

class PortBank {
public:
    struct Port {
        bool Analog = true;
        bool Output = false;
        int PeriodMs = 0;
        int WidthBits = 32;
        double MinVolts = 0.0, MaxVolts = 0.0;
        std::int64_t NextDueMs = 0;
        bool Due = false;
        double InVolts = 0.0;
        std::uint32_t InBits = 0;
        double PendingVolts = 0.0;
        std::uint32_t PendingBits = 0;
        double OutVolts = 0.0;
        std::uint32_t OutBits = 0;
    };

    // Refused when a pseudo port names a port that does not exist, a plant
    // signal the plant lacks, or a bit range the port lacks.
    // The run exchanges with config.Io, which must outlive the run.
    Status setup(const RunConfig& config);

    // Start of step k at frequency hz: ports whose period is due sample
    // their inputs; then the input pseudo ports fill u.
    void readInputs(std::int64_t k, int hz, InputVector& u) noexcept;
    // End of the step: output pseudo ports write y; due ports latch it.
    void writeOutputs(const OutputVector& y) noexcept;

    // The device's outputs read zero until the first publish.
    void beginRun() noexcept;
    // Hands the device the latched outputs after `steps` steps, the last
    // one at run time tSeconds.
    void publish(std::int64_t steps, double tSeconds) noexcept;
    const Device* device() const noexcept { return m_device; }

    const std::vector<Port>& ports() const noexcept { return m_ports; }

private:
    struct Link {
        int Port = -1;
        int Plant = -1;
        bool Input = true;
        bool Binary = false;
        int MinBit = 0, MaxBit = 0;
        double Lo = 0.0, Hi = 0.0;
    };

    Device* m_device = nullptr;
    PortValues m_in;
    PortValues m_out;
    std::vector<Port> m_ports;
    std::vector<Link> m_links;
};

} // namespace plexa
