// A device's physical ports, as CallGetPhysicalPortInfo reports them and a
// run copies them at its start, and the limits a value meets on its way
// through a port.
#pragma once

#include "abi/records.h"
#include "simengine/model/limits.h"
#include "simengine/model/result.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plexa {

struct PhysicalPort {
    std::string Name;
    bool IsAnalog = true;
    std::int32_t Direction = zelk::Input;
    int WidthBits = 0;                          // digital
    double MinVoltage = 0.0, MaxVoltage = 0.0;  // analog
    int UpdatePeriodMs = DefaultUpdatePeriodMs; // 0: every step of the run
};

PhysicalPort analogPort(std::string name, std::int32_t direction, int updatePeriodMs = DefaultUpdatePeriodMs);
PhysicalPort digitalPort(std::string name, std::int32_t direction, int widthBits,
                         int updatePeriodMs = DefaultUpdatePeriodMs);

// A device's ports, analog ones first, then the digital ones, and the
// schedule the user gave them. Not thread-safe: the engine's lock guards it.
class PortTable {
public:
    PortTable() = default;
    explicit PortTable(std::vector<PhysicalPort> ports);

    const std::vector<PhysicalPort>& ports() const noexcept { return m_ports; }
    // Index of the port with this name (trailing spaces ignored), if any.
    std::optional<int> find(std::string_view name) const noexcept;
    // Refused (and nothing changes) for an unknown port or a period below 1 ms.
    Status schedule(std::string_view name, int periodMs);
    // Every port back to the period it came with.
    void resetSchedule();

    // Digital ports first in the record, as the panel's readers expect.
    void fill(zelk::PhysicalPortInfo& info, std::string_view deviceName) const noexcept;

private:
    std::vector<PhysicalPort> m_ports;
    std::vector<int> m_defaultPeriods;
};

// Bits min..max of word, as an unsigned value.
std::uint32_t readBitRange(std::uint32_t word, int minBit, int maxBit) noexcept;
// value rounded and limited to what bits min..max hold, put into word.
std::uint32_t writeBitRange(std::uint32_t word, int minBit, int maxBit, double value) noexcept;
// v limited to [lo, hi] (either order); NaN gives the end nearer 0.
double limitToRange(double v, double lo, double hi) noexcept;

} // namespace plexa
