// The pseudo-port mapping: named bit ranges and voltage ranges on the
// device's physical ports, checked against the device as they are added.
#pragma once

#include "abi/records.h"
#include "simengine/model/physical_port.h"
#include "simengine/model/result.h"

#include <string>
#include <string_view>
#include <vector>

namespace plexa {

class PseudoPortMap {
public:
    // Adds a tidy copy (names terminated, the physical port's own name,
    // flags 0 or 1, the unused pair zeroed), or refuses it.
    Status add(const zelk::PseudoPortSpec& spec, const PortTable& device);
    Status remove(std::string_view name);
    void clear() noexcept { m_ports.clear(); }

    const std::vector<zelk::PseudoPortSpec>& ports() const noexcept { return m_ports; }
    bool contains(std::string_view name) const;
    void fill(zelk::PseudoPortTable& table) const noexcept;

private:
    std::vector<zelk::PseudoPortSpec> m_ports;
};

} // namespace plexa
