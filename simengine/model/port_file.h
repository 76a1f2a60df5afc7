// Port-mapping files: one pseudo port a line.
//
//   PLEXA-PORTS 1
//   port "<name>" "<physical port>" input|output digital <max bit> <min bit>
//   port "<name>" "<physical port>" input|output analog <max V> <min V>
//   signal "<physical port>" <kind> <parameters>    (devices/test_signal.h)
//
// A file without signal lines, as older engines wrote them, leaves every
// input with the signal it is made with.
// Blank lines and lines starting with # are ignored.
#pragma once

#include "simengine/model/pseudo_port_map.h"
#include "simengine/model/text_file.h"

#include <string>

namespace plexa {

inline constexpr const char* PortFileHeader = "PLEXA-PORTS";
inline constexpr int PortFileVersion = 1;
inline constexpr const char* SignalLineWord = "signal";

std::string portFileText(const PseudoPortMap& map);
// Every port line is checked as CallAddPort checks it; a refusal names the
// line. Signal lines are passed over here.
Result<PseudoPortMap> parsePortFile(const TextFile& file, const PortTable& device);

} // namespace plexa
