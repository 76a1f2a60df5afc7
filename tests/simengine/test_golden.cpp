// Saved plants and port maps against golden files holding the exact bytes
// of the documented formats: a change of layout, number text or name
// quoting shows here as a diff, and each golden file loads back to the
// record it was saved from.
#include "tests/simengine/c_engine.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

using namespace enginetest;
namespace fs = std::filesystem;

namespace {

// Binary mode hands the bytes over as stored, so a changed line end is not hidden. A path that
// cannot be opened gives an empty string, not an error; the caller has to check for it, as the
// golden test does.
std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// getline drops the newline, so "a\nb\n" and "a\nb" both give {a, b}. lineDiff has to compare the
// whole texts as well to notice such a difference.
std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

// The lines that differ, numbered from 1, golden (-) before saved (+).
std::string lineDiff(const std::string& golden, const std::string& saved)
{
    const auto want = lines(golden), got = lines(saved);
    std::string out;
    for (std::size_t i = 0; i < std::max(want.size(), got.size()); ++i) {
        const std::string* w = i < want.size() ? &want[i] : nullptr;
        const std::string* g = i < got.size() ? &got[i] : nullptr;
        if (w && g && *w == *g)
            continue;
        out += "line " + std::to_string(i + 1) + ":\n";
        if (w)
            out += "  - " + *w + "\n";
        if (g)
            out += "  + " + *g + "\n";
    }
    if (out.empty() && golden != saved)
        out = "the same lines, but the bytes differ (line ends or the last newline)\n";
    return out;
}

// The values strain the number text: 1e-7 and 12345.678, a third with no finite decimal form,
// 3.4e38 close to the largest float and the smallest normal float with a minus sign. The names
// strain the quoting with a quote, a backslash and bytes above 127. Entries not set here stay
// zero.
zelk::StateSpacePlant linearPlant()
{
    zelk::StateSpacePlant s{};
    s.NumStates = 2;
    s.NumInputs = 2;
    s.NumOutputs = 3;
    s.Frequency = 250;
    s.StateMatrix[0][0] = -0.5f;
    s.StateMatrix[0][1] = 1.0f;
    s.StateMatrix[1][0] = -40.0f;
    s.StateMatrix[1][1] = -0.1f;
    s.InputMatrix[0][1] = 1e-7f;
    s.InputMatrix[1][0] = 3.4e38f;
    s.OutputMatrix[0][0] = 1.0f;
    s.OutputMatrix[1][1] = 1.0f / 3.0f;
    s.OutputMatrix[2][0] = -1.17549435e-38f;
    s.FeedThroughMatrix[2][1] = 12345.678f;
    setName(s.InputNames[0], "force");
    setName(s.InputNames[1], "say \"hi\"");
    setName(s.OutputNames[0], "back\\sl");
    setName(s.OutputNames[1], "\xe9t\xe9");
    setName(s.OutputNames[2], "");
    return s;
}

// The counts have to match the terms filled in: two for state 0, one for state 1 and one for the
// output. The rest of the term tables stays zero and is still part of the compared bytes.
zelk::NonlinearPlant nonlinearPlant()
{
    zelk::NonlinearPlant p{};
    p.NumStates = 2;
    p.NumInputs = 1;
    p.NumOutputs = 1;
    p.IsDiscrete = 1;
    p.Frequency = 20000;
    setName(p.InputNames[0], "valve");
    setName(p.OutputNames[0], "level");
    p.EqValues[0] = 0.25f;
    p.EqValues[1] = 2.0f;
    p.StateTermCounts[0] = 2;
    p.StateTerms[0][0] = {0.3f, {1.5f, 2}, {1}};
    p.StateTerms[0][1] = {-7, {0, 0}, {0}};
    p.StateTermCounts[1] = 1;
    p.StateTerms[1][0] = {1, {1, 0}, {0}};
    p.OutputTermCounts[0] = 1;
    p.OutputTerms[0][0] = {0.5f, {0, 1}, {0}};
    return p;
}

// ASSERT_TRUE needs a function that returns void. A refused port ends this function at once and
// marks the test as failed, but does not end the caller.
void addPorts()
{
    zelk::PseudoPortSpec a = analogSpec("valve", "AI0", true, 9.99f, -0.1f);
    zelk::PseudoPortSpec d = digitalSpec("bits \"x\"", "DIO0", false, 15, 4);
    zelk::PseudoPortSpec o = analogSpec("level", "AO1", false, 5.0f, 0.0f);
    for (auto* spec : {&a, &d, &o})
        ASSERT_TRUE(CallAddPort(spec));
}

// One row of the table. Plants and port maps have C routines of the same shape, so plain function
// pointers let one test body serve both; save, load and clear in a row must belong to the same
// kind of record as set and record.
struct GoldenCase {
    const char* file;
    std::function<void()> set;           // puts the record in the engine
    std::function<std::string()> record; // the engine's record, as bytes
    std::uint8_t (*save)(const char*);
    std::uint8_t (*load)(const char*);
    std::uint8_t (*clear)();
};

// GoogleTest finds this by argument lookup, so it has to stay in the namespace of GoldenCase.
// Without it a failing case would be shown as a dump of the struct's bytes.
void PrintTo(const GoldenCase& c, std::ostream* out)
{
    *out << c.file;
}

// The whole struct is taken, entries beyond the counts included, so a loaded plant has to equal
// the saved one in the unused entries too.
std::string plantBytes()
{
    const auto plant = getPlant();
    return std::string(reinterpret_cast<const char*>(&plant), sizeof plant);
}

// The table starts zeroed, so whatever the call leaves untouched compares equal between two
// snapshots.
std::string portBytes()
{
    zelk::PseudoPortTable table{};
    CallGetPorts(&table);
    return std::string(reinterpret_cast<const char*>(&table), sizeof table);
}

// The pseudo ports and what every input carries, as bytes.
std::string portAndSignalBytes()
{
    std::string bytes = portBytes();
    // kind and params are set afresh for each input, so nothing carries over from the one before.
    // The whole params array is appended, not just count values, which gives each input's array
    // the same length.
    for (const char* input : {"AI0", "AI1", "AI2", "AI3", "DI0"}) {
        std::int32_t kind = -1;
        float params[zelk::TestSignalMaxParams]{};
        const std::int32_t count = CallGetTestSignal(input, &kind, params, zelk::TestSignalMaxParams);
        bytes += std::to_string(count) + ":" + std::to_string(kind) + ":";
        bytes.append(reinterpret_cast<const char*>(params), sizeof params);
    }
    return bytes;
}

// The ports come first, then the signals. Only AI0 also has a pseudo port here (valve); AI2 and
// DI0 carry a signal without one, so the file has to keep signals apart from the port list.
void addPortsAndSignals()
{
    addPorts();
    const float ramp[] = {0.5f, -0.25f, 1, -2};
    const float step[] = {1, 0, 2};
    const float bits = 5;
    ASSERT_TRUE(CallSetTestSignal("AI0", 2, ramp, 4));
    ASSERT_TRUE(CallSetTestSignal("AI2", 1, step, 3));
    ASSERT_TRUE(CallSetTestSignal("DI0", 0, &bits, 1));
}

// The two port rows use the same save, load and clear routines and differ in what they set and
// compare: the first looks at the ports alone, the second at the signals as well.
const GoldenCase cases[] = {
    {"linear_plant.txt",
     [] {
         auto s = linearPlant();
         ASSERT_TRUE(CallSetPlantStateSpace(&s));
     },
     plantBytes, CallSavePlant, CallLoadPlant, CallClearPlant},
    {"nonlinear_plant.txt",
     [] {
         auto p = nonlinearPlant();
         ASSERT_TRUE(CallSetPlantNonlinear(&p));
     },
     plantBytes, CallSavePlant, CallLoadPlant, CallClearPlant},
    {"port_map.prt", addPorts, portBytes, CallSavePorts, CallLoadPorts, CallClearPorts},
    {"port_map_signals.prt", addPortsAndSignals, portAndSignalBytes, CallSavePorts, CallLoadPorts, CallClearPorts},
};

class Golden : public ::testing::TestWithParam<GoldenCase> {
protected:
    void SetUp() override
    {
        // The process id keeps test processes that run side by side out of each other's folder.
        m_dir = fs::temp_directory_path() / ("plexa_golden_" + std::to_string(::getpid()));
        fs::create_directories(m_dir);
        resetEngine();
    }
    void TearDown() override
    {
        CallTerminate();
        fs::remove_all(m_dir);
    }
    fs::path m_dir;
};

// The record is taken before the save and compared after the load. The load reads the golden file,
// not the one just saved, so each golden file is proven loadable by itself.
TEST_P(Golden, SavedBytesMatchAndLoadBack)
{
    const GoldenCase& c = GetParam();
    const fs::path golden = fs::path(ZELK_SOURCE_DIR) / "tests/simengine/golden" / c.file;
    const std::string goldenText = readFile(golden);
    // readFile gives an empty text for a missing file, so this stops the test with the path
    // instead of a diff in which every line is new.
    ASSERT_FALSE(goldenText.empty()) << "cannot read " << golden;

    c.set();
    const std::string record = c.record();
    const std::string saved = (m_dir / c.file).string();
    ASSERT_TRUE(c.save(saved.c_str()));
    const std::string savedText = readFile(saved);
    // EXPECT, not ASSERT: when the bytes differ, the load below still runs and tells whether the
    // golden file itself is readable.
    EXPECT_EQ(savedText, goldenText) << "saved " << c.file << " differs from " << golden << ":\n"
                                     << lineDiff(goldenText, savedText);

    // Clearing first means that a load which changes nothing cannot pass on the record left over
    // from set.
    ASSERT_TRUE(c.clear());
    // The streamed text is evaluated only when the load fails, so the queue is left alone on
    // success and the check for no critical messages below sees everything.
    ASSERT_TRUE(c.load(golden.c_str())) << drainCritical().back();
    // The comparison sits inside EXPECT_TRUE because EXPECT_EQ would print both records as raw
    // bytes.
    EXPECT_TRUE(c.record() == record) << "the golden " << c.file << " loads as another record";
    EXPECT_TRUE(drainCritical().empty());
}

INSTANTIATE_TEST_SUITE_P(Files, Golden, ::testing::ValuesIn(cases), [](const auto& row) {
    std::string name = row.param.file;
    for (char& ch : name)
        if (ch == '.')
            ch = '_';
    return name;
});

} // namespace
