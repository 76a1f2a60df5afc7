/*
 * Converts between the lines of an fmu plant file and FmuPlantSettings. isFmuPlantFile looks at
 * the second line alone, so a caller can choose the reader by it. parseFmuPlantFile then checks
 * the header and takes the remaining lines in whatever order they come, refusing at the first bad
 * one with its line number. fmuPlantFileText writes settings back in a fixed order, with the same
 * header and keywords.
 */
#include "simengine/model/fmu_plant_file.h"

#include "simengine/model/limits.h"
#include "simengine/model/number_text.h"
#include "simengine/model/plant_file.h"

#include <filesystem>

namespace plexa {

namespace {

Refusal atLine(int line, std::string why)
{
    return because(std::move(why)).under("line " + std::to_string(line));
}

} // namespace

bool isFmuPlantFile(const TextFile& file)
{
    // The kind line follows the header.
    return file.Lines.size() >= 2 && file.Lines[1].Tokens.size() == 2 && file.Lines[1].Tokens[0] == "kind" &&
           file.Lines[1].Tokens[1] == "fmu";
}

Result<FmuPlantSettings> parseFmuPlantFile(const TextFile& file, const std::string& folder)
{
    FmuPlantSettings s;
    const auto& lines = file.Lines;
    if (lines.empty() || lines[0].Tokens.size() != 2 || lines[0].Tokens[0] != PlantFileHeader ||
        lines[0].Tokens[1] != std::to_string(PlantFileVersion))
        return atLine(lines.empty() ? 1 : lines[0].Number,
                      std::string("expected \"") + PlantFileHeader + " " + std::to_string(PlantFileVersion) + "\"");
    bool haveFile = false;
    // Starts after the header and the kind line. The kind is not checked again here, so
    // isFmuPlantFile must have returned true first.
    for (std::size_t i = 2; i < lines.size(); ++i) {
        const TextLine& line = lines[i];
        const auto& t = line.Tokens;
        // Relies on each entry of Lines holding at least one token.
        const std::string& key = t[0];
        if (key == "fmu") {
            if (t.size() != 2 || t[1].empty())
                return atLine(line.Number, "expected fmu \"path\"");
            if (haveFile)
                return atLine(line.Number, "a second fmu line");
            std::filesystem::path p(t[1]);
            // A relative path is joined to the plant file's folder, not the working directory:
            // ../x.fmu in /plants/a becomes /plants/x.fmu. The normalising works on the text
            // alone, so the FMU need not exist yet.
            if (p.is_relative())
                p = std::filesystem::path(folder) / p;
            s.File = p.lexically_normal().string();
            haveFile = true;
        } else if (key == "interface") {
            if (t.size() != 2 || (t[1] != "co-simulation" && t[1] != "model-exchange"))
                return atLine(line.Number, "expected interface co-simulation or interface model-exchange");
            // The optional doubles as the mark that the line was seen; frequency does the same.
            if (s.Interface)
                return atLine(line.Number, "a second interface line");
            s.Interface = t[1] == "co-simulation" ? FmuInterfaceChoice::CoSimulation : FmuInterfaceChoice::ModelExchange;
        } else if (key == "frequency") {
            if (t.size() != 2)
                return atLine(line.Number, "expected frequency and a number of Hz");
            const auto hz = parseInt(t[1]);
            if (!hz)
                return atLine(line.Number, "frequency \"" + t[1] + "\" is not a whole number");
            if (auto ok = checkFrequency(*hz); !ok)
                return ok.refusal().under("line " + std::to_string(line.Number));
            if (s.Frequency)
                return atLine(line.Number, "a second frequency line");
            s.Frequency = *hz;
        } else if (key == "parameter") {
            if (t.size() != 3 || t[1].empty())
                return atLine(line.Number, "expected parameter \"name\" value");
            for (const auto& p : s.Parameters)
                if (p.Name == t[1])
                    return atLine(line.Number, "the parameter \"" + t[1] + "\" is set twice");
            s.Parameters.push_back({t[1], t[2], line.Number});
        } else {
            return atLine(line.Number, "\"" + key + "\" is not a line of an fmu plant file");
        }
    }
    if (!haveFile)
        return because("the file names no FMU (an fmu \"path\" line)");
    return s;
}

std::string fmuPlantFileText(const FmuPlantSettings& s, const std::vector<bool>& quoteValue)
{
    std::string out = std::string(PlantFileHeader) + " " + std::to_string(PlantFileVersion) + "\n";
    out += "kind fmu\n";
    out += "fmu " + plexa::quoted(s.File) + "\n";
    // An unset choice writes no line, so reading the text back leaves it unset too.
    if (s.Interface)
        out += std::string("interface ") +
               (*s.Interface == FmuInterfaceChoice::CoSimulation ? "co-simulation" : "model-exchange") + "\n";
    if (s.Frequency)
        out += "frequency " + std::to_string(*s.Frequency) + "\n";
    for (std::size_t i = 0; i < s.Parameters.size(); ++i) {
        // Parameters beyond the end of quoteValue are written bare, so an empty vector quotes no
        // value.
        const bool text = i < quoteValue.size() && quoteValue[i];
        out += "parameter " + plexa::quoted(s.Parameters[i].Name) + " " +
               (text ? plexa::quoted(s.Parameters[i].Value) : s.Parameters[i].Value) + "\n";
    }
    return out;
}

} // namespace plexa
