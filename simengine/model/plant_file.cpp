/*
 * Writes a plant as lines of text and reads such lines back into a plant. The writer and the
 * reader follow the same fixed line order, so a change to one needs the same change in the other.
 * The reader takes the head first, because the sizes in it set how many lines follow and how many
 * tokens they hold. It fills an empty boundary record, which a conversion function then turns into
 * the stored plant. The first fault ends the reading and becomes the result.
 */
#include "simengine/model/plant_file.h"

#include "simengine/model/names.h"
#include "simengine/model/number_text.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace plexa {

namespace {

// Values of the store are floats' values, written as the floats they are.
template <class Values>
void appendRow(std::string& out, const char* key, const Values& values, int count)
{
    // With a count of 0 the line is the key alone, which is what the reader expects for a row of
    // no numbers, such as C of a plant without states.
    out += key;
    for (int i = 0; i < count; ++i) {
        out += ' ';
        // A float's 0.1 held as a double is about 0.100000001, so narrowing it back first gives
        // the short text 0.1.
        out += numberText(static_cast<float>(values[i]));
    }
    out += '\n';
}

void appendHead(std::string& out, bool nonlinear, int n, int m, int p, bool discrete, int frequency,
                const zelk::FixedName* inputs, const zelk::FixedName* outputs)
{
    out += std::string(PlantFileHeader) + " " + std::to_string(PlantFileVersion) + "\n";
    out += nonlinear ? "kind nonlinear\n" : "kind linear\n";
    out += "size " + std::to_string(n) + " " + std::to_string(m) + " " + std::to_string(p) + "\n";
    out += std::string("discrete ") + (discrete ? "1" : "0") + "\n";
    out += "frequency " + std::to_string(frequency) + "\n";
    for (int k = 0; k < m; ++k)
        out += "input " + std::to_string(k) + " " + quoted(nameOf(inputs[k])) + "\n";
    for (int k = 0; k < p; ++k)
        out += "output " + std::to_string(k) + " " + quoted(nameOf(outputs[k])) + "\n";
}

void appendTerms(std::string& out, const char* key, int e, const PlantEquation& equation, int n, int m)
{
    // The count goes on the first line because the reader uses it to know how many term lines
    // follow. A term lists all n powers and all m flags, also the zero ones, since the reader
    // finds them by position.
    out += std::string(key) + " " + std::to_string(e) + " terms " + std::to_string(equation.Count) + "\n";
    for (int t = 0; t < equation.Count; ++t) {
        const PlantTerm& term = equation.Terms[static_cast<std::size_t>(t)];
        out += "term " + numberText(static_cast<float>(term.Coefficient)) + " powers";
        for (int j = 0; j < n; ++j)
            out += " " + numberText(static_cast<float>(term.Powers[static_cast<std::size_t>(j)]));
        out += " inputs";
        for (int k = 0; k < m; ++k)
            out += term.Inputs[static_cast<std::size_t>(k)] ? " 1" : " 0";
        out += "\n";
    }
}

// Reads the lines in their fixed order; the first fault ends the reading.
class PlantReader {
public:
    explicit PlantReader(const TextFile& file) : m_cursor(file.Lines) {}

    Result<PlantModel> read();

private:
    // The fault, naming the line just read.
    Refusal fail(std::string why) const
    {
        const int line = m_cursor.lastNumber();
        return line > 0 ? because(std::move(why)).under("line " + std::to_string(line)) : because(std::move(why));
    }
    // The next line, which must start with key and have count tokens.
    Result<const TextLine*> expect(const std::string& key, std::size_t count, const std::string& shape)
    {
        const TextLine* line = m_cursor.next();
        if (line == nullptr)
            return fail("the file ends where \"" + shape + "\" was expected");
        // The exact token count lets callers index the tokens without a check of their own; an
        // extra token is as much a fault as a lacking one.
        if (line->Tokens.empty() || line->Tokens[0] != key || line->Tokens.size() != count)
            return fail("expected \"" + shape + "\"");
        return line;
    }
    Status intAt(const TextLine& line, std::size_t at, int low, int high, int& out, const char* what) const
    {
        const auto v = parseInt(line.Tokens[at]);
        if (!v)
            return fail(std::string(what) + " \"" + line.Tokens[at] + "\" is not a whole number");
        // Both ends are allowed, and out keeps its old value on a refusal.
        if (*v < low || *v > high)
            return fail(std::string(what) + " " + std::to_string(*v) + " is outside " + std::to_string(low) + " to " +
                        std::to_string(high));
        out = *v;
        return {};
    }
    // Writes count values to out, which must have room for them. A fault halfway leaves the
    // earlier ones written; callers then give up the whole record.
    Status floats(const TextLine& line, std::size_t from, int count, float* out) const
    {
        for (int i = 0; i < count; ++i) {
            const auto& token = line.Tokens[from + static_cast<std::size_t>(i)];
            const auto v = parseFloat(token);
            if (!v)
                return fail("\"" + token + "\" is not a finite number");
            out[i] = *v;
        }
        return {};
    }
    Status names(const char* key, int count, zelk::FixedName* out)
    {
        for (int k = 0; k < count; ++k) {
            const std::string shape = std::string(key) + " " + std::to_string(k) + " \"name\"";
            const auto line = expect(key, 3, shape);
            if (!line)
                return line.refusal();
            const auto& tokens = (*line)->Tokens;
            // The index is compared as text with the position, so lines out of order, skipped,
            // repeated or numbered 01 are refused.
            if (tokens[1] != std::to_string(k))
                return fail("expected \"" + shape + "\"");
            // writeName would cut a longer name to nine without a word, and two names could then
            // become the same.
            if (tokens[2].size() > static_cast<std::size_t>(zelk::NameWidth))
                return fail("the name \"" + tokens[2] + "\" is longer than 9 characters");
            writeName(out[k], tokens[2]);
        }
        return {};
    }
    // The callback gives the start of record row r, which lets one loop fill matrices whose rows
    // differ in declared width. The line holds the key and width numbers, hence the added 1.
    Status rows(const char* key, int rowCount, int width, const std::function<float*(int)>& row)
    {
        for (int r = 0; r < rowCount; ++r) {
            const auto line =
                expect(key, static_cast<std::size_t>(width) + 1,
                       std::string(key) + " and " + std::to_string(width) + " numbers (row " + std::to_string(r) + ")");
            if (!line)
                return line.refusal();
            if (auto read = floats(**line, 1, width, row(r)); !read)
                return read;
        }
        return {};
    }
    Status equations(const char* key, int count, std::int32_t* termCounts, zelk::NonlinearTerm (*terms)[zelk::MaxTerms],
                     int n, int m);
    // The rest of the plant after its head; a line at fault refuses, else
    // the plant as its setter makes it (perhaps refused).
    Result<Result<PlantModel>> linear(int n, int m, int p, int discrete, int frequency);
    Result<Result<PlantModel>> nonlinear(int n, int m, int p, int discrete, int frequency);

    LineCursor m_cursor;
};

// Reads count equations, each a head line followed by its own term lines, into parallel arrays:
// termCounts[e] says how many entries of terms[e] are in use. n and m must already be within the
// record's limits.
Status PlantReader::equations(const char* key, int count, std::int32_t* termCounts,
                              zelk::NonlinearTerm (*terms)[zelk::MaxTerms], int n, int m)
{
    // The four fixed tokens are term, the coefficient, powers and inputs. For n = 2 and m = 1 a
    // line has 7 tokens, with inputs at index 5 and the single flag at 6.
    const std::size_t termTokens = 4 + static_cast<std::size_t>(n + m);
    for (int e = 0; e < count; ++e) {
        const std::string shape = std::string(key) + " " + std::to_string(e) + " terms <0 to 6>";
        const auto head = expect(key, 4, shape);
        if (!head)
            return head.refusal();
        if ((*head)->Tokens[1] != std::to_string(e) || (*head)->Tokens[2] != "terms")
            return fail("expected \"" + shape + "\"");
        int termCount = 0;
        // The limit keeps t inside terms[e] below. A count of 0 is allowed and is followed by no
        // term lines.
        if (auto counted = intAt(**head, 3, 0, zelk::MaxTerms, termCount, "the number of terms"); !counted)
            return counted;
        termCounts[e] = termCount;
        for (int t = 0; t < termCount; ++t) {
            const auto line = expect("term", termTokens,
                                     "term <coefficient> powers <" + std::to_string(n) + " numbers> inputs <" +
                                         std::to_string(m) + " flags>");
            if (!line)
                return line.refusal();
            const auto& tk = (*line)->Tokens;
            const std::size_t inputsAt = 3 + static_cast<std::size_t>(n);
            if (tk[2] != "powers" || tk[inputsAt] != "inputs")
                return fail("expected \"term <coefficient> powers ... inputs ...\"");
            auto& term = terms[e][t];
            if (auto read = floats(**line, 1, 1, &term.Coefficient); !read)
                return read;
            if (auto read = floats(**line, 3, n, term.StatePowers); !read)
                return read;
            for (int k = 0; k < m; ++k) {
                const auto& flag = tk[inputsAt + 1 + static_cast<std::size_t>(k)];
                // Compared as text, so 1.0 or 01 is refused although it equals 1.
                if (flag != "0" && flag != "1")
                    return fail("the input flag \"" + flag + "\" is neither 0 nor 1");
                term.InputFlags[k] = flag == "1" ? 1.0f : 0.0f;
            }
        }
    }
    return {};
}

Result<Result<PlantModel>> PlantReader::linear(int n, int m, int p, int discrete, int frequency)
{
    // Starts from an empty record, so entries past n, m and p keep their initial values; the reads
    // below must stay in the file's order.
    zelk::StateSpacePlant r{};
    r.NumStates = n;
    r.NumInputs = m;
    r.NumOutputs = p;
    r.IsDiscrete = static_cast<std::uint8_t>(discrete);
    r.Frequency = frequency;
    if (auto read = names("input", m, r.InputNames); !read)
        return read.refusal();
    if (auto read = names("output", p, r.OutputNames); !read)
        return read.refusal();
    if (auto read = rows("A", n, n, [&](int i) { return r.StateMatrix[i]; }); !read)
        return read.refusal();
    if (auto read = rows("B", n, m, [&](int i) { return r.InputMatrix[i]; }); !read)
        return read.refusal();
    if (auto read = rows("C", p, n, [&](int i) { return r.OutputMatrix[i]; }); !read)
        return read.refusal();
    if (auto read = rows("D", p, m, [&](int i) { return r.FeedThroughMatrix[i]; }); !read)
        return read.refusal();
    return plantFromStateSpace(r, MinStatesOfGain);
}

Result<Result<PlantModel>> PlantReader::nonlinear(int n, int m, int p, int discrete, int frequency)
{
    // The record has a term table for every possible state and output, so it is held on the heap
    // rather than the stack; make_unique also value-initialises it, which leaves unused terms
    // empty.
    auto r = std::make_unique<zelk::NonlinearPlant>();
    r->NumStates = n;
    r->NumInputs = m;
    r->NumOutputs = p;
    r->IsDiscrete = static_cast<std::uint8_t>(discrete);
    r->Frequency = frequency;
    if (auto read = names("input", m, r->InputNames); !read)
        return read.refusal();
    if (auto read = names("output", p, r->OutputNames); !read)
        return read.refusal();
    const auto line = expect("eq", static_cast<std::size_t>(n) + 1, "eq and " + std::to_string(n) + " Eq Values");
    if (!line)
        return line.refusal();
    if (auto read = floats(**line, 1, n, r->EqValues); !read)
        return read.refusal();
    if (auto read = equations("state", n, r->StateTermCounts, r->StateTerms, n, m); !read)
        return read.refusal();
    if (auto read = equations("output", p, r->OutputTermCounts, r->OutputTerms, n, m); !read)
        return read.refusal();
    return plantFromNonlinear(*r);
}

Result<PlantModel> PlantReader::read()
{
    auto line = expect(PlantFileHeader, 2, std::string(PlantFileHeader) + " 1");
    if (!line)
        return line.refusal();
    if ((*line)->Tokens[1] != std::to_string(PlantFileVersion))
        return fail("version " + (*line)->Tokens[1] + " is not supported (this engine reads version 1)");
    line = expect("kind", 2, "kind linear|nonlinear");
    if (!line)
        return line.refusal();
    const std::string& kind = (*line)->Tokens[1];
    const bool isNonlinear = kind == "nonlinear";
    if (!isNonlinear && kind != "linear")
        return fail("the kind \"" + kind + "\" is neither linear nor nonlinear");
    int n = 0, m = 0, p = 0, discrete = 0, frequency = 0;
    line = expect("size", 4, "size <states> <inputs> <outputs>");
    if (!line)
        return line.refusal();
    // A pure gain has no states and is read only as a linear plant, so the lower limit depends on
    // the kind.
    const int minStates = isNonlinear ? MinStates : MinStatesOfGain;
    // These limits keep the later loops inside the record's fixed arrays, so they have to be
    // checked before a name or row is read.
    if (auto read = intAt(**line, 1, minStates, zelk::MaxStates, n, "the number of states"); !read)
        return read.refusal();
    if (auto read = intAt(**line, 2, MinInputs, zelk::MaxInputs, m, "the number of inputs"); !read)
        return read.refusal();
    if (auto read = intAt(**line, 3, MinOutputs, zelk::MaxOutputs, p, "the number of outputs"); !read)
        return read.refusal();
    line = expect("discrete", 2, "discrete 0|1");
    if (!line)
        return line.refusal();
    if (auto read = intAt(**line, 1, 0, 1, discrete, "the discrete flag"); !read)
        return read.refusal();
    line = expect("frequency", 2, "frequency <Hz>");
    if (!line)
        return line.refusal();
    // The full int range means that only the number's form is tested here; checkFrequency judges
    // the value, and fail puts the line number in front of its reason.
    if (auto read = intAt(**line, 1, INT32_MIN, INT32_MAX, frequency, "the frequency"); !read)
        return read.refusal();
    if (auto rate = checkFrequency(frequency); !rate)
        return fail(rate.why());

    // Two results are nested: the outer one refuses for a bad line, the inner one for a plant
    // whose lines read well but that the conversion turns down.
    auto plant = isNonlinear ? nonlinear(n, m, p, discrete, frequency) : linear(n, m, p, discrete, frequency);
    if (!plant)
        return plant.refusal();
    // Runs before the inner result is returned, so leftover text is reported even when the plant
    // itself is refused. The extra line is taken from the cursor first, so that the fault names it
    // and not the plant's last line.
    if (!m_cursor.atEnd()) {
        m_cursor.next();
        return fail("unexpected text after the end of the plant");
    }
    return std::move(*plant);
}

} // namespace

std::string plantFileText(const PlantModel& plant)
{
    std::string out;
    const int n = plant.NumStates, m = plant.NumInputs, p = plant.NumOutputs;
    appendHead(out, plant.IsNonlinear, n, m, p, plant.IsDiscrete, plant.Frequency, plant.InputNames.data(),
               plant.OutputNames.data());
    // A nonlinear plant's matrices are left out: they hold its linearisation, and its equations
    // are what the file describes. The blocks come in the order the reader takes them.
    if (!plant.IsNonlinear) {
        for (int i = 0; i < n; ++i)
            appendRow(out, "A", plant.A.row(i), n);
        for (int i = 0; i < n; ++i)
            appendRow(out, "B", plant.B.row(i), m);
        for (int i = 0; i < p; ++i)
            appendRow(out, "C", plant.C.row(i), n);
        for (int i = 0; i < p; ++i)
            appendRow(out, "D", plant.D.row(i), m);
        return out;
    }
    appendRow(out, "eq", plant.EqValues, n);
    for (int e = 0; e < n; ++e)
        appendTerms(out, "state", e, plant.State[static_cast<std::size_t>(e)], n, m);
    for (int e = 0; e < p; ++e)
        appendTerms(out, "output", e, plant.Output[static_cast<std::size_t>(e)], n, m);
    return out;
}

Result<PlantModel> parsePlantFile(const TextFile& file)
{
    return PlantReader(file).read();
}

} // namespace plexa
