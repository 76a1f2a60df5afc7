/*
 * Writes a pseudo-port map as one line per port and reads such text back. The reader checks the
 * header, then builds a record from a port line and hands it to the map together with the device's
 * ports to be checked and added. The first refusal ends the reading, so a caller gets the whole
 * map or none of it.
 */
#include "simengine/model/port_file.h"

#include "simengine/model/names.h"
#include "simengine/model/number_text.h"

namespace plexa {

std::string portFileText(const PseudoPortMap& map)
{
    std::string out = std::string(PortFileHeader) + " " + std::to_string(PortFileVersion) + "\n";
    for (const auto& p : map.ports()) {
        // The maximum comes before the minimum for both kinds; the reader takes them by position.
        out += "port " + quoted(nameOf(p.Name)) + " " + quoted(nameOf(p.PhyPortName));
        out += p.IsInput ? " input" : " output";
        if (p.IsBinary)
            out += " digital " + numberText(p.BinaryMax) + " " + numberText(p.BinaryMin) + "\n";
        else
            out += " analog " + numberText(p.AnalogMax) + " " + numberText(p.AnalogMin) + "\n";
    }
    return out;
}

Result<PseudoPortMap> parsePortFile(const TextFile& file, const PortTable& device)
{
    const auto fail = [](int line, std::string text) {
        Refusal refusal = because(std::move(text));
        return line > 0 ? refusal.under("line " + std::to_string(line)) : refusal;
    };
    const std::string shape = "port \"name\" \"physical port\" input|output digital|analog <max> <min>";
    if (file.Lines.empty())
        return fail(0, "the file is empty");
    const auto& head = file.Lines.front();
    if (head.Tokens.size() != 2 || head.Tokens[0] != PortFileHeader)
        return fail(head.Number, std::string("expected \"") + PortFileHeader + " 1\"");
    if (head.Tokens[1] != std::to_string(PortFileVersion))
        return fail(head.Number, "version " + head.Tokens[1] + " is not supported (this engine reads version 1)");

    PseudoPortMap map;
    for (std::size_t i = 1; i < file.Lines.size(); ++i) {
        const auto& line = file.Lines[i];
        const auto& tk = line.Tokens;
        // Has to come before the seven-token test, which could refuse a signal line for its own
        // layout.
        if (!tk.empty() && tk[0] == SignalLineWord)
            continue; // an input's test signal: the device reads those
        if (tk.size() != 7 || tk[0] != "port")
            return fail(line.Number, "expected \"" + shape + "\"");
        // A longer name is refused rather than cut, since a cut physical name could match another
        // port.
        if (tk[1].size() > static_cast<std::size_t>(zelk::NameWidth) ||
            tk[2].size() > static_cast<std::size_t>(zelk::NameWidth))
            return fail(line.Number, "a name is longer than 9 characters");
        if (tk[3] != "input" && tk[3] != "output")
            return fail(line.Number, "\"" + tk[3] + "\" is neither input nor output");
        if (tk[4] != "digital" && tk[4] != "analog")
            return fail(line.Number, "\"" + tk[4] + "\" is neither digital nor analog");
        zelk::PseudoPortSpec spec{};
        writeName(spec.Name, tk[1]);
        writeName(spec.PhyPortName, tk[2]);
        spec.IsInput = tk[3] == "input" ? 1 : 0;
        spec.IsBinary = tk[4] == "digital" ? 1 : 0;
        // Bits are parsed as whole numbers and volts as floats, so 3.0 is refused as a bit. Only
        // the pair of the chosen kind is set; the other keeps its initial value.
        if (spec.IsBinary) {
            const auto hi = parseInt(tk[5]), lo = parseInt(tk[6]);
            if (!hi || !lo)
                return fail(line.Number, "the bits are not whole numbers");
            spec.BinaryMax = *hi;
            spec.BinaryMin = *lo;
        } else {
            const auto hi = parseFloat(tk[5]), lo = parseFloat(tk[6]);
            if (!hi || !lo)
                return fail(line.Number, "the voltages are not finite numbers");
            spec.AnalogMax = *hi;
            spec.AnalogMin = *lo;
        }
        // The map's own reason carries no line number, so it is put under this line here.
        if (auto added = map.add(spec, device); !added)
            return fail(line.Number, added.why());
    }
    return map;
}

} // namespace plexa
