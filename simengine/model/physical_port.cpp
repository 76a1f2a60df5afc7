/*
 * Keeps a device's ports with their update periods and fits values into bit fields and ranges. The
 * periods given at construction are kept beside the ports under the same index, so a changed
 * schedule can be undone. The bit functions treat a range as inclusive at both ends and share one
 * mask.
 */
#include "simengine/model/physical_port.h"

#include "simengine/model/names.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace plexa {

PhysicalPort analogPort(std::string name, std::int32_t direction, int updatePeriodMs)
{
    PhysicalPort port;
    port.Name = std::move(name);
    port.IsAnalog = true;
    port.Direction = direction;
    port.MinVoltage = -10.0;
    port.MaxVoltage = 10.0;
    port.UpdatePeriodMs = updatePeriodMs;
    return port;
}

PhysicalPort digitalPort(std::string name, std::int32_t direction, int widthBits, int updatePeriodMs)
{
    PhysicalPort port;
    port.Name = std::move(name);
    port.IsAnalog = false;
    port.Direction = direction;
    port.WidthBits = widthBits;
    port.UpdatePeriodMs = updatePeriodMs;
    return port;
}

PortTable::PortTable(std::vector<PhysicalPort> ports) : m_ports(std::move(ports))
{
    for (const PhysicalPort& port : m_ports)
        m_defaultPeriods.push_back(port.UpdatePeriodMs);
}

std::optional<int> PortTable::find(std::string_view name) const noexcept
{
    // Only the wanted name is trimmed, so a stored name with trailing spaces would not match. The
    // first of equal names wins.
    const std::string_view wanted = trimTrailingSpaces(name);
    for (std::size_t i = 0; i < m_ports.size(); ++i)
        if (m_ports[i].Name == wanted)
            return static_cast<int>(i);
    return std::nullopt;
}

Status PortTable::schedule(std::string_view name, int periodMs)
{
    const auto index = find(name);
    if (!index)
        return because("the device has no physical port named \"" + std::string(name) + "\"");
    if (periodMs < MinUpdatePeriodMs)
        return because("a period of " + std::to_string(periodMs) + " ms is below " +
                       std::to_string(MinUpdatePeriodMs) + " ms");
    m_ports[static_cast<std::size_t>(*index)].UpdatePeriodMs = periodMs;
    return {};
}

void PortTable::resetSchedule()
{
    for (std::size_t i = 0; i < m_ports.size(); ++i)
        m_ports[i].UpdatePeriodMs = m_defaultPeriods[i];
}

void PortTable::fill(zelk::PhysicalPortInfo& info, std::string_view deviceName) const noexcept
{
    // The port counts must start afresh, as the loop below appends through them, one count for
    // each kind.
    info = zelk::PhysicalPortInfo{};
    writeName(info.DeviceName, deviceName);
    for (const auto& port : m_ports) {
        if (port.IsAnalog) {
            auto& out = info.AnalogPorts[info.AnalogPortCount++];
            out.UpdatePeriodMs = port.UpdatePeriodMs;
            out.Direction = port.Direction;
            out.MaxVoltage = static_cast<float>(port.MaxVoltage);
            out.MinVoltage = static_cast<float>(port.MinVoltage);
            writeName(out.Name, port.Name);
        } else {
            auto& out = info.DigitalPorts[info.DigitalPortCount++];
            out.UpdatePeriodMs = port.UpdatePeriodMs;
            out.Direction = port.Direction;
            out.WidthBits = port.WidthBits;
            writeName(out.Name, port.Name);
        }
    }
}

namespace {

std::uint32_t bitMask(int bits) noexcept
{
    // Shifting a 32-bit value by 32 is undefined, so the full width is a case of its own; 4 bits
    // give 0xF.
    return bits >= 32 ? 0xFFFFFFFFu : ((1u << bits) - 1u);
}

} // namespace

std::uint32_t readBitRange(std::uint32_t word, int minBit, int maxBit) noexcept
{
    if (minBit < 0 || maxBit < minBit || minBit > 31)
        return 0;
    // Bits 4 to 7 of 0xA5 give 0xA. A maxBit above 31 is read as 31.
    return (word >> minBit) & bitMask(std::min(maxBit, 31) - minBit + 1);
}

std::uint32_t writeBitRange(std::uint32_t word, int minBit, int maxBit, double value) noexcept
{
    if (minBit < 0 || maxBit < minBit || minBit > 31)
        return word;
    const std::uint32_t mask = bitMask(std::min(maxBit, 31) - minBit + 1);
    const double top = static_cast<double>(mask);
    // NaN has to go before the cast to an integer, which would be undefined for it. For bits 4 to
    // 7 the top is 15, so 20.0 becomes 15 and is stored as 0xF0.
    const double v = std::isnan(value) ? 0.0 : std::clamp(std::nearbyint(value), 0.0, top);
    const auto bits = static_cast<std::uint32_t>(v);
    return (word & ~(mask << minBit)) | (bits << minBit);
}

double limitToRange(double v, double lo, double hi) noexcept
{
    if (lo > hi)
        std::swap(lo, hi);
    // clamp would pass NaN through; clamping 0 instead gives 2 for the range 2 to 5.
    if (std::isnan(v))
        return std::clamp(0.0, lo, hi);
    return std::clamp(v, lo, hi);
}

} // namespace plexa
