/*
 * Carries values between the device and the plant's signals, holding each port's value until its
 * update period is due. setup() turns the configuration into ports and links, where a link names
 * its port by index. In each step readInputs() comes first and decides which ports are due;
 * writeOutputs() then latches by those same flags, so the two must alternate. publish() passes on
 * only what has been latched.
 */
#include "simengine/run/port_bank.h"

#include "simengine/model/names.h"
#include "simengine/model/physical_port.h"

#include <algorithm>
#include <cmath>

namespace plexa {

namespace {

// A 32-bit shift of a 32-bit value is undefined, so the full width is handled apart. 4 bits give
// 15, 0 bits give 0.
std::uint32_t bitMask(int bits) noexcept
{
    return bits >= 32 ? 0xFFFFFFFFu : ((1u << bits) - 1u);
}

} // namespace

// Ports are built before the pseudo ports, whose checks need the port's kind and width. A refusal
// leaves the bank partly filled, so it must not be run.
Status PortBank::setup(const RunConfig& config)
{
    m_device = config.Io;
    m_in = PortValues{};
    m_out = PortValues{};
    m_ports.clear();
    m_links.clear();
    // The port index is also used directly as an index into the device's values, and this cap
    // bounds it.
    if (config.Ports.size() > static_cast<std::size_t>(MaxDevicePorts))
        return because("the device has more ports than a run takes");
    m_ports.reserve(config.Ports.size());
    for (const PhysicalPort& src : config.Ports) {
        Port p;
        p.Analog = src.IsAnalog;
        p.Output = src.Direction == zelk::Output;
        // A period of 0 means due at every step, and negative periods are treated the same.
        p.PeriodMs = std::max(0, src.UpdatePeriodMs);
        p.WidthBits = std::clamp(src.WidthBits, 0, 32);
        // Limits given in reverse are put in order. Equal limits, such as 0 and 0, switch off the
        // port's own limiting.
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
            // Both ends are inclusive: bits 0 to 7 need a port at least 8 bits wide.
            if (link.MinBit < 0 || link.MaxBit < link.MinBit || link.MaxBit >= port.WidthBits)
                return because("Pseudo port " + name + " has bits its physical port lacks");
        } else {
            link.Lo = std::min(pseudo.Spec.AnalogMin, pseudo.Spec.AnalogMax);
            link.Hi = std::max(pseudo.Spec.AnalogMin, pseudo.Spec.AnalogMax);
            if (!std::isfinite(link.Lo) || !std::isfinite(link.Hi))
                return because("Pseudo port " + name + " has a voltage range that is not a number");
        }
        // A pseudo port with a negative plant index is still checked, but carries no signal.
        if (link.Plant >= 0)
            m_links.push_back(link);
    }
    return {};
}

void PortBank::readInputs(std::int64_t k, int hz, InputVector& u) noexcept
{
    const double t = static_cast<double>(k) / hz;
    const std::int64_t nowMs = k * 1000 / hz;
    // One read serves all ports of the step. Without a device, m_in keeps the values setup() gave
    // it.
    if (m_device)
        m_device->readInputs(t, m_in);
    for (std::size_t i = 0; i < m_ports.size(); ++i) {
        Port& p = m_ports[i];
        // Compared in whole numbers, so no rounding shifts the due step. At 300 Hz with a 10 ms
        // period, step 3 gives 3000 >= 10 * 300 and is due.
        p.Due = p.PeriodMs == 0 || k * 1000 >= p.NextDueMs * hz;
        if (!p.Due)
            continue;
        p.NextDueMs += p.PeriodMs;
        // Adding the period keeps the port on its own grid. If that is still not in the future,
        // the grid restarts from now: at 100 Hz with a 4 ms period, step 1 moves from 4 to 8,
        // which has passed, so the next due time is 14.
        if (p.NextDueMs * hz <= k * 1000)
            p.NextDueMs = nowMs + p.PeriodMs;
        if (p.Analog) {
            const double v = m_in.Volts[i];
            p.InVolts = p.MinVolts < p.MaxVolts ? limitToRange(v, p.MinVolts, p.MaxVolts) : v;
        } else {
            p.InBits = m_in.Bits[i] & bitMask(p.WidthBits);
        }
    }
    // Plant inputs without a link stay 0. When two links feed one input, the later one wins.
    u.setZero();
    for (const Link& link : m_links) {
        if (!link.Input)
            continue;
        const Port& p = m_ports[static_cast<std::size_t>(link.Port)];
        u[link.Plant] = link.Binary ? static_cast<double>(readBitRange(p.InBits, link.MinBit, link.MaxBit))
                                    : limitToRange(p.InVolts, link.Lo, link.Hi);
    }
}

// Pending values follow y at every step, so a port that becomes due latches the newest value.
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
            // The pseudo port's range applies first, then the port's own, so the port's limits
            // have the last word.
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

// Update times and latched values are not touched here; they start over only in setup().
void PortBank::beginRun() noexcept
{
    m_out = PortValues{};
    if (m_device)
        m_device->beginRun();
}

void PortBank::publish(std::int64_t steps, double tSeconds) noexcept
{
    if (!m_device)
        return;
    // Input ports are skipped, so their places in m_out keep their initial values.
    for (std::size_t i = 0; i < m_ports.size(); ++i) {
        const Port& p = m_ports[i];
        if (!p.Output)
            continue;
        if (p.Analog)
            m_out.Volts[i] = p.OutVolts;
        else
            m_out.Bits[i] = p.OutBits;
    }
    m_device->writeOutputs(m_out, steps, tSeconds);
}

} // namespace plexa
