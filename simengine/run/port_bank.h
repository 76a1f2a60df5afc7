// The physical ports as one run sees them, and the pseudo ports that tie
// them to the plant's inputs and outputs.
//
// A physical port takes a new value only when its update period is due and
// holds it in between: inputs are sampled from the signal sources (or the
// device link's channels), outputs latch what the pseudo ports last wrote. Pseudo ports limit what passes:
// an analog one to its voltage range, a digital one to its bit range.
#pragma once

#include "simengine/result.h"
#include "simengine/run/discretize.h"
#include "simengine/run/run_config.h"
#include "simengine/run/runner.h"

#include <cstdint>
#include <string>
#include <vector>

namespace plexa {

// Bits min..max of word, as an unsigned value.
std::uint32_t readBitRange(std::uint32_t word, int minBit, int maxBit) noexcept;
// value rounded and limited to what bits min..max hold, put into word.
std::uint32_t writeBitRange(std::uint32_t word, int minBit, int maxBit, double value) noexcept;
// v limited to [lo, hi] (either order); NaN gives the end nearer 0.
double limitToRange(double v, double lo, double hi) noexcept;

class PortBank {
public:
    struct Port {
        bool Analog = true;
        bool Output = false;
        int Signal = -1;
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
    Status setup(const RunConfig& config, const SignalSources& signals);

    // Start of step k at frequency hz: ports whose period is due sample
    // their inputs; then the input pseudo ports fill u.
    void readInputs(std::int64_t k, int hz, InputVector& u) noexcept;
    // End of the step: output pseudo ports write y; due ports latch it.
    void writeOutputs(const OutputVector& y) noexcept;

    // With a device link: outputs read zero until the first publish.
    void beginRun() noexcept;
    // With a device link: hands it the latched outputs after `steps` steps,
    // the last one at run time tSeconds. Nothing without one.
    void publish(std::int64_t steps, double tSeconds) noexcept;
    const RunIo* io() const noexcept { return m_io; }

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

    SignalSources m_signals;
    RunIo* m_io = nullptr;
    LinkInputs m_linkIn;
    LinkOutputs m_linkOut;
    std::vector<Port> m_ports;
    std::vector<Link> m_links;
};

} // namespace plexa
