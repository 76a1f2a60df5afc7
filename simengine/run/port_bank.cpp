#include "simengine/run/port_bank.h"

#include "simengine/names.h"

#include <algorithm>
#include <cmath>

namespace plexa {

namespace {

std::uint32_t bitMask(int bits) noexcept
{
    return bits >= 32 ? 0xFFFFFFFFu : ((1u << bits) - 1u);
}

template <class Array>
auto channel(const Array& values, int signal) noexcept -> typename Array::value_type
{
    return signal >= 0 && signal < static_cast<int>(values.size()) ? values[static_cast<std::size_t>(signal)]
                                                                  : typename Array::value_type{};
}

} // namespace

std::uint32_t readBitRange(std::uint32_t word, int minBit, int maxBit) noexcept
{
    if (minBit < 0 || maxBit < minBit || minBit > 31)
        return 0;
    return (word >> minBit) & bitMask(std::min(maxBit, 31) - minBit + 1);
}

std::uint32_t writeBitRange(std::uint32_t word, int minBit, int maxBit, double value) noexcept
{
    if (minBit < 0 || maxBit < minBit || minBit > 31)
        return word;
    const std::uint32_t mask = bitMask(std::min(maxBit, 31) - minBit + 1);
    const double top = static_cast<double>(mask);
    const double v = std::isnan(value) ? 0.0 : std::clamp(std::nearbyint(value), 0.0, top);
    const auto bits = static_cast<std::uint32_t>(v);
    return (word & ~(mask << minBit)) | (bits << minBit);
}

double limitToRange(double v, double lo, double hi) noexcept
{
    if (lo > hi)
        std::swap(lo, hi);
    if (std::isnan(v))
        return std::clamp(0.0, lo, hi);
    return std::clamp(v, lo, hi);
}

Status PortBank::setup(const RunConfig& config, const SignalSources& signals)
{
    m_signals = signals;
    m_io = config.Io;
    m_linkIn = LinkInputs{};
    m_linkOut = LinkOutputs{};
    m_ports.clear();
    m_links.clear();
    m_ports.reserve(config.Ports.size());
    for (const RunPhysicalPort& src : config.Ports) {
        Port p;
        p.Analog = src.IsAnalog;
        p.Output = src.Direction == zelk::Output;
        p.Signal = src.SignalIndex;
        p.PeriodMs = std::max(0, src.UpdatePeriodMs);
        p.WidthBits = std::clamp(src.WidthBits, 0, 32);
        p.MinVolts = std::min(src.MinVoltage, src.MaxVoltage);
        p.MaxVolts = std::max(src.MinVoltage, src.MaxVoltage);
        m_ports.push_back(p);
    }
    const int numInputs = std::clamp(config.Plant.NumInputs, 0, zelk::MaxInputs);
    const int numOutputs = std::clamp(config.Plant.NumOutputs, 0, zelk::MaxOutputs);
    for (const RunPseudoPort& pseudo : config.PseudoPorts) {
        const std::string name = nameOf(pseudo.Spec.Name);
        Link link;
        link.Input = pseudo.Spec.IsInput != 0;
        link.Binary = pseudo.Spec.IsBinary != 0;
        link.Port = pseudo.PhysicalIndex;
        link.Plant = pseudo.PlantIndex;
        if (link.Port < 0 || link.Port >= static_cast<int>(m_ports.size()))
            return because("Pseudo port " + name + " is tied to no physical port");
        const Port& port = m_ports[static_cast<std::size_t>(link.Port)];
        if (link.Binary == port.Analog)
            return because("Pseudo port " + name + " does not match the kind of its physical port");
        if (link.Plant >= (link.Input ? numInputs : numOutputs))
            return because("Pseudo port " + name + " names a plant signal the plant lacks");
        if (link.Binary) {
            link.MinBit = pseudo.Spec.BinaryMin;
            link.MaxBit = pseudo.Spec.BinaryMax;
            if (link.MinBit < 0 || link.MaxBit < link.MinBit || link.MaxBit >= port.WidthBits)
                return because("Pseudo port " + name + " has bits its physical port lacks");
        } else {
            link.Lo = std::min(pseudo.Spec.AnalogMin, pseudo.Spec.AnalogMax);
            link.Hi = std::max(pseudo.Spec.AnalogMin, pseudo.Spec.AnalogMax);
            if (!std::isfinite(link.Lo) || !std::isfinite(link.Hi))
                return because("Pseudo port " + name + " has a voltage range that is not a number");
        }
        if (link.Plant >= 0)
            m_links.push_back(link);
    }
    return {};
}

void PortBank::readInputs(std::int64_t k, int hz, InputVector& u) noexcept
{
    const double t = static_cast<double>(k) / hz;
    const std::int64_t nowMs = k * 1000 / hz;
    if (m_io)
        m_io->takeInputs(m_linkIn);
    for (Port& p : m_ports) {
        p.Due = p.PeriodMs == 0 || k * 1000 >= p.NextDueMs * hz;
        if (!p.Due)
            continue;
        p.NextDueMs += p.PeriodMs;
        if (p.NextDueMs * hz <= k * 1000)
            p.NextDueMs = nowMs + p.PeriodMs;
        if (p.Analog) {
            const double v = m_io ? channel(m_linkIn.Volts, p.Signal)
                             : m_signals.Analog ? m_signals.Analog(p.Signal, t)
                                                : 0.0;
            p.InVolts = p.MinVolts < p.MaxVolts ? limitToRange(v, p.MinVolts, p.MaxVolts) : v;
        } else {
            const std::uint32_t bits = m_io ? channel(m_linkIn.Bits, p.Signal)
                                       : m_signals.Digital ? m_signals.Digital(p.Signal, t)
                                                           : 0u;
            p.InBits = bits & bitMask(p.WidthBits);
        }
    }
    u.setZero();
    for (const Link& link : m_links) {
        if (!link.Input)
            continue;
        const Port& p = m_ports[static_cast<std::size_t>(link.Port)];
        u[link.Plant] = link.Binary ? static_cast<double>(readBitRange(p.InBits, link.MinBit, link.MaxBit))
                                    : limitToRange(p.InVolts, link.Lo, link.Hi);
    }
}

void PortBank::writeOutputs(const OutputVector& y) noexcept
{
    for (const Link& link : m_links) {
        if (link.Input)
            continue;
        Port& p = m_ports[static_cast<std::size_t>(link.Port)];
        const double v = y[link.Plant];
        if (link.Binary) {
            p.PendingBits = writeBitRange(p.PendingBits, link.MinBit, link.MaxBit, v);
        } else {
            const double limited = limitToRange(v, link.Lo, link.Hi);
            p.PendingVolts = p.MinVolts < p.MaxVolts ? limitToRange(limited, p.MinVolts, p.MaxVolts) : limited;
        }
    }
    for (Port& p : m_ports) {
        if (!p.Due)
            continue;
        p.OutVolts = p.PendingVolts;
        p.OutBits = p.PendingBits;
    }
}

void PortBank::beginRun() noexcept
{
    m_linkOut = LinkOutputs{};
    if (m_io)
        m_io->beginRun();
}

void PortBank::publish(std::int64_t steps, double tSeconds) noexcept
{
    if (!m_io)
        return;
    for (const Port& p : m_ports) {
        if (!p.Output || p.Signal < 0)
            continue;
        const auto ch = static_cast<std::size_t>(p.Signal);
        if (p.Analog && ch < m_linkOut.Volts.size())
            m_linkOut.Volts[ch] = p.OutVolts;
        else if (!p.Analog && ch < m_linkOut.Bits.size())
            m_linkOut.Bits[ch] = p.OutBits;
    }
    m_linkOut.Steps = steps;
    m_linkOut.TimeSeconds = tSeconds;
    m_io->publish(m_linkOut);
}

} // namespace plexa
