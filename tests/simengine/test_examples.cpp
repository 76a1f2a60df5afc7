// The example plants a new user starts from: each loads with its port map,
// ties every plant signal to a port, and realises the poles its comment
// states. Those built in one of the dialog forms (TF, ZPK, the matrices)
// give, set through that form's routine, the very plant the file holds, so
// the comment's recipe and the file agree.
#include "tests/simengine/c_engine.h"

#include <Eigen/Eigenvalues>
#include <gtest/gtest.h>

#include <algorithm>
#include <complex>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <set>
#include <sstream>

using namespace enginetest;
namespace fs = std::filesystem;

namespace {

using Pole = std::complex<double>;

const fs::path Examples = fs::path(ZELK_SOURCE_DIR) / "examples";

// A missing file gives an empty string, which the load test turns into a failure through its check
// for a final newline.
std::string fileText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The poles from the comment line "# Poles: -1+5i -1-5i ..."; the list ends
// at the first word that is not a number.
std::vector<Pole> statedPoles(const std::string& text)
{
    std::istringstream lines(text);
    std::string line;
    const std::string key = "# Poles:";
    while (std::getline(lines, line)) {
        // rfind from position 0 can match at the start of the line and nowhere else, so it serves
        // as a prefix test.
        if (line.rfind(key, 0) != 0)
            continue;
        std::vector<Pole> poles;
        // The first group is the real part, the second the signed imaginary part without its i.
        // "-1+5i" gives -1 and +5; "-2" leaves the second group unmatched, which is read as 0.
        const std::regex number(R"(([+-]?[0-9.]+(?:e[+-]?[0-9]+)?)(?:([+-][0-9.]+)i)?)");
        std::istringstream words(line.substr(key.size()));
        std::string word;
        std::smatch m;
        // The whole word has to match, so "-2," with its comma ends the list. The matches point
        // into word and must be used before the next word is read.
        while (words >> word && std::regex_match(word, m, number))
            poles.emplace_back(std::stod(m[1].str()), m[2].matched ? std::stod(m[2].str()) : 0.0);
        return poles;
    }
    // Without such a line the list is empty, and the load test asserts that it is not.
    return {};
}

std::vector<Pole> realisedPoles(const zelk::StateSpacePlant& p)
{
    Eigen::MatrixXd a(p.NumStates, p.NumStates);
    for (int i = 0; i < p.NumStates; ++i)
        for (int j = 0; j < p.NumStates; ++j)
            a(i, j) = p.StateMatrix[i][j];
    // A real matrix can have complex eigenvalues, hence the complex vector. Their order is not
    // fixed, so samePoles compares without regard to it.
    const Eigen::VectorXcd values = a.eigenvalues();
    return {values.data(), values.data() + values.size()};
}

// Every stated pole matched by one realised pole, as many times as stated.
testing::AssertionResult samePoles(std::vector<Pole> stated, std::vector<Pole> realised)
{
    const auto show = [](const std::vector<Pole>& poles) {
        std::ostringstream s;
        for (const auto& p : poles)
            s << ' ' << p;
        return s.str();
    };
    // Built before the search, which erases from realised, so that a failure shows both lists in
    // full.
    const std::string message = "stated" + show(stated) + ", realised" + show(realised);
    if (stated.size() != realised.size())
        return testing::AssertionFailure() << message;
    for (const auto& want : stated) {
        const auto near = std::find_if(realised.begin(), realised.end(), [&](const Pole& got) {
            // The tolerance grows with the pole but does not fall below 1e-4: for -1+10i, of size
            // about 10.05, it is about 1e-3.
            return std::abs(got - want) <= 1e-4 * std::max(1.0, std::abs(want));
        });
        if (near == realised.end())
            return testing::AssertionFailure() << message;
        // A realised pole is used up once matched. With equal list lengths this makes the match
        // one to one, so a double pole has to be realised twice.
        realised.erase(near);
    }
    return testing::AssertionSuccess();
}

// Each cell is gain / (lag s + 1), so cell (0,0) is 2 / (4s + 1) with its pole at -0.25. NumOrder
// stays 0 from the initialisation. The result of the engine call is passed on for the test to
// check.
std::uint8_t firstOrderMatrix()
{
    zelk::TfMatrixPlant m{};
    m.NumInputs = 2;
    m.NumOutputs = 2;
    m.Frequency = 100;
    const float gain[2][2] = {{2.0f, 0.5f}, {0.4f, 1.5f}};
    const float lag[2][2] = {{4.0f, 6.0f}, {6.0f, 5.0f}};
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j) {
            auto& cell = m.Tfs[i][j];
            cell.DenomOrder = 1;
            cell.Num[0] = gain[i][j];
            cell.Denom[0] = lag[i][j];
            cell.Denom[1] = 1.0f;
        }
    setName(m.Tfs[0][0].InputName, "heat1");
    setName(m.Tfs[0][1].InputName, "heat2");
    setName(m.Tfs[0][0].OutputName, "temp1");
    setName(m.Tfs[1][0].OutputName, "temp2");
    return CallSetPlantTFMatrix(&m);
}

std::uint8_t motorMatrix()
{
    zelk::ZpkMatrixPlant m{};
    m.NumInputs = 1;
    m.NumOutputs = 2;
    m.Frequency = 1000;
    auto& speed = m.Zpks[0][0];
    speed.Gain = 20.0f;
    speed.NumPoles = 2;
    speed.Poles[0] = {-2, 0};
    speed.Poles[1] = {-10, 0};
    auto& current = m.Zpks[1][0];
    // Copies the poles before any name is set. The second cell is then 2 (s + 1) / ((s + 2)(s +
    // 10)) against 20 / ((s + 2)(s + 10)) for the first, and its input name stays empty because
    // the input is named by the first row.
    current = speed;
    current.Gain = 2.0f;
    current.NumZeros = 1;
    current.Zeros[0] = {-1, 0};
    setName(speed.InputName, "volts");
    setName(speed.OutputName, "speed");
    setName(current.OutputName, "current");
    return CallSetPlantZPKMatrix(&m);
}

// Kept by hand. The folder test at the end compares it with the plant files present, so a new
// example must be added here too.
const std::vector<std::string> AllExamples = {"dc_motor",        "mass_spring_damper",  "heated_tank",
                                             "lightly_damped",  "coupled_process",     "motor_speed_current",
                                             "draining_tank",   "smoothing_filter"};

// An example built in one of the dialog forms that the file holds realised.
struct Recipe {
    const char* Name;
    // The form's routine called with the values the comment gives.
    std::function<std::uint8_t()> Build;
};

// The list is built on the first call, so it is ready whenever the test registration below asks
// for it.
const std::vector<Recipe>& recipes()
{
    static const std::vector<Recipe> all = {
        {"heated_tank",
         [] {
             zelk::TransferFunctionPlant t{};
             t.DenomOrder = 1;
             t.Num[0] = 2.0f;
             t.Denom[0] = 5.0f;
             t.Denom[1] = 1.0f;
             t.Frequency = 100;
             setName(t.InputName, "heater");
             setName(t.OutputName, "temp");
             return CallSetPlantTF(&t);
         }},
        {"lightly_damped",
         [] {
             // 10.1 (s + 10) / (s^2 + 2s + 101), since (s + 1)^2 + 100 = s^2 + 2s + 101. At s = 0
             // this is 101 / 101, a steady gain of 1.
             zelk::ZpkPlant z{};
             z.Gain = 10.1f;
             z.NumPoles = 2;
             z.Poles[0] = {-1, 10};
             z.Poles[1] = {-1, -10};
             z.NumZeros = 1;
             z.Zeros[0] = {-10, 0};
             z.Frequency = 1000;
             setName(z.InputName, "u");
             setName(z.OutputName, "y");
             return CallSetPlantZPK(&z);
         }},
        {"coupled_process", firstOrderMatrix},
        {"motor_speed_current", motorMatrix},
    };
    return all;
}

// One fixture for both parameter types. Its teardown does not stop execution, as the tests built
// on it start no run.
template <typename Param>
class EngineTest : public testing::TestWithParam<Param> {
protected:
    void SetUp() override { resetEngine(); }
    void TearDown() override { CallTerminate(); }
};

using ExampleFiles = EngineTest<std::string>;
using ExampleRecipes = EngineTest<Recipe>;

TEST_P(ExampleFiles, LoadsWithItsPortMapAndHasTheStatedPoles)
{
    const fs::path plantFile = Examples / (GetParam() + ".txt");
    const fs::path portFile = Examples / (GetParam() + ".prt");
    const std::string text = fileText(plantFile);
    // The text is checked before loading, so a missing file is reported here too, since its text
    // is empty.
    for (const auto& file : {text, fileText(portFile)})
        ASSERT_TRUE(!file.empty() && file.back() == '\n') << "an example must end with a newline";

    // The messages after << are drained only when the assertion fails, so a successful load leaves
    // the queue as it is for the check below.
    ASSERT_TRUE(CallLoadPlant(plantFile.c_str())) << testing::PrintToString(drainCritical());
    ASSERT_TRUE(CallLoadPorts(portFile.c_str())) << testing::PrintToString(drainCritical());
    EXPECT_TRUE(CallIsReadyForExecution());
    EXPECT_TRUE(drainCritical().empty());

    const auto plant = getPlant();
    const auto stated = statedPoles(text);
    ASSERT_FALSE(stated.empty()) << "no \"# Poles:\" line";
    EXPECT_TRUE(samePoles(stated, realisedPoles(plant)));

    // Every plant signal has a pseudo port of its name, so a run moves them all.
    zelk::PseudoPortTable table{};
    ASSERT_TRUE(CallGetPorts(&table));
    // Multisets keep duplicates, so two ports tied to one signal do not pass for a full map, and a
    // port without a signal fails as well.
    std::multiset<std::string> ported, signals;
    for (int k = 0; k < table.PortCount; ++k)
        ported.insert(nameText(table.Ports[k].Name));
    for (int k = 0; k < plant.NumInputs; ++k)
        signals.insert(nameText(plant.InputNames[k]));
    for (int k = 0; k < plant.NumOutputs; ++k)
        signals.insert(nameText(plant.OutputNames[k]));
    EXPECT_EQ(ported, signals);
}

INSTANTIATE_TEST_SUITE_P(Examples, ExampleFiles, testing::ValuesIn(AllExamples),
                         [](const testing::TestParamInfo<std::string>& row) { return row.param; });

TEST_P(ExampleRecipes, GiveTheFilesPlant)
{
    ASSERT_TRUE(CallLoadPlant((Examples / (std::string(GetParam().Name) + ".txt")).c_str()));
    const auto loaded = getPlant();
    // Emptying the store first means the second read can't return the loaded plant again if the
    // recipe stored nothing.
    ASSERT_TRUE(CallClearPlant());
    ASSERT_TRUE(GetParam().Build()) << testing::PrintToString(drainCritical());
    const auto built = getPlant();
    // Equality is byte for byte, names and frequency included, so the recipe must give the very
    // same floats as the file and not just close ones.
    EXPECT_EQ(std::memcmp(&loaded, &built, sizeof loaded), 0);
}

INSTANTIATE_TEST_SUITE_P(Examples, ExampleRecipes, testing::ValuesIn(recipes()),
                         [](const testing::TestParamInfo<Recipe>& row) { return std::string(row.param.Name); });

// Looks at the folder alone and needs no engine. The sets are compared both ways: a plant file
// that is not listed fails, and so does a listed name without its file.
TEST(ExampleFolder, EveryPlantHasAPortMapAndATest)
{
    const std::set<std::string> listed(AllExamples.begin(), AllExamples.end());
    std::set<std::string> found;
    for (const auto& entry : fs::directory_iterator(Examples)) {
        if (entry.path().extension() != ".txt")
            continue;
        found.insert(entry.path().stem().string());
        EXPECT_TRUE(fs::exists(fs::path(entry.path()).replace_extension(".prt"))) << entry.path();
    }
    EXPECT_EQ(found, listed);
}

} // namespace
