/*
 * Keeps an ordered list of named slices of a device's physical ports and refuses those the device
 * cannot carry. A spec enters through add(), which checks it against the device's port table and
 * appends a rebuilt copy only after the last check, so a refusal leaves the list as it was. Names
 * are compared in the form nameOf() gives, so padding and terminators do not matter. fill() copies
 * the list into the fixed-size table.
 */
#include "simengine/model/pseudo_port_map.h"

#include "simengine/model/names.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace plexa {

namespace {

std::string volts(double v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g V", v);
    return text;
}

} // namespace

// The text is trimmed but not cut to nine characters, so a longer one matches nothing; add()
// passes a name that nameOf() has already bounded.
bool PseudoPortMap::contains(std::string_view name) const
{
    const auto wanted = trimTrailingSpaces(name);
    return std::any_of(m_ports.begin(), m_ports.end(),
                       [&](const zelk::PseudoPortSpec& p) { return nameOf(p.Name) == wanted; });
}

Status PseudoPortMap::add(const zelk::PseudoPortSpec& spec, const PortTable& device)
{
    const std::string name = nameOf(spec.Name);
    const std::string phyName = nameOf(spec.PhyPortName);
    if (name.empty())
        return because("the pseudo port has no name");
    if (contains(name))
        return because("a pseudo port named " + name + " exists already");
    if (m_ports.size() >= static_cast<std::size_t>(zelk::MaxPorts))
        return because("the mapping holds " + std::to_string(zelk::MaxPorts) + " pseudo ports already");
    const auto index = device.find(phyName);
    if (!index)
        return because("the device has no physical port named \"" + phyName + "\"");
    const PhysicalPort& phy = device.ports()[static_cast<std::size_t>(*index)];
    const bool binary = spec.IsBinary != 0;
    const bool input = spec.IsInput != 0;
    // Refused when both flags are true or both are false: a binary spec on an analog port, or an
    // analog spec on a digital one.
    if (binary == phy.IsAnalog)
        return because(phy.Name + " is " + (phy.IsAnalog ? "an analog" : "a digital") + " port, but " + name +
                       " is " + (binary ? "digital" : "analog"));
    const bool fits = phy.Direction == zelk::Bidirectional ||
                      phy.Direction == (input ? zelk::Input : zelk::Output);
    if (!fits)
        return because(phy.Name + " is " + (phy.Direction == zelk::Input ? "an input" : "an output") +
                       " port and cannot carry " + (input ? "an input" : "an output") + " pseudo port");
    zelk::PseudoPortSpec tidy{};
    writeName(tidy.Name, name);
    writeName(tidy.PhyPortName, phy.Name);
    tidy.IsBinary = binary ? 1 : 0;
    tidy.IsInput = input ? 1 : 0;
    if (binary) {
        // Both ends are inclusive bit numbers, so a port 8 bits wide takes 7 down to 0 and refuses
        // a BinaryMax of 8.
        if (spec.BinaryMin < 0 || spec.BinaryMin > spec.BinaryMax || spec.BinaryMax >= phy.WidthBits)
            return because("bits " + std::to_string(spec.BinaryMax) + " down to " + std::to_string(spec.BinaryMin) +
                           " do not fit " + phy.Name + " (bits " + std::to_string(phy.WidthBits - 1) +
                           " down to 0, max >= min)");
        tidy.BinaryMax = spec.BinaryMax;
        tidy.BinaryMin = spec.BinaryMin;
    } else {
        const double lo = spec.AnalogMin, hi = spec.AnalogMax;
        // NaN makes every ordering test false and would pass the range checks, hence the explicit
        // finite tests. Equal ends are accepted.
        if (!std::isfinite(lo) || !std::isfinite(hi) || lo > hi || lo < phy.MinVoltage || hi > phy.MaxVoltage)
            return because("the range " + volts(lo) + " to " + volts(hi) + " does not fit " + phy.Name + " (" +
                           volts(phy.MinVoltage) + " to " + volts(phy.MaxVoltage) + ", min <= max)");
        tidy.AnalogMax = spec.AnalogMax;
        tidy.AnalogMin = spec.AnalogMin;
    }
    m_ports.push_back(tidy);
    return {};
}

Status PseudoPortMap::remove(std::string_view name)
{
    // The record holds nine characters; a longer name names what it holds.
    const auto wanted = trimTrailingSpaces(name.substr(0, std::min<std::size_t>(name.size(), zelk::NameWidth)));
    const auto it = std::find_if(m_ports.begin(), m_ports.end(),
                                 [&](const zelk::PseudoPortSpec& p) { return nameOf(p.Name) == wanted; });
    if (it == m_ports.end())
        return because("there is no pseudo port of that name");
    m_ports.erase(it);
    return {};
}

void PseudoPortMap::fill(zelk::PseudoPortTable& table) const noexcept
{
    // Reset first so that nothing of an earlier, longer list survives past the new count.
    table = zelk::PseudoPortTable{};
    const std::size_t n = std::min<std::size_t>(m_ports.size(), zelk::MaxPorts);
    table.PortCount = static_cast<std::int16_t>(n);
    std::copy_n(m_ports.begin(), n, table.Ports);
}

} // namespace plexa
