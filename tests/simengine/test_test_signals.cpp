// The inputs' test signals through the library's C routines: what SIMDAQ
// carries by default, each kind step by step against its formula (read
// back from the IO log of a plant that passes its input through), a change
// during a run taken at the next step, every refusal leaving the signal as
// it was, and the signals kept with the port map.
#include "tests/simengine/c_engine.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <numbers>
#include <sstream>
#include <thread>
#include <unistd.h>

using namespace enginetest;
namespace fs = std::filesystem;

namespace {

struct Held {
    std::int32_t Kind = -9;
    std::vector<float> Params;
    friend bool operator==(const Held&, const Held&) = default;
};

// What the engine holds for `port`; Kind -1 when it answers that it holds nothing.
Held held(const char* port)
{
    Held out;
    float params[zelk::TestSignalMaxParams]{};
    const std::int32_t count = CallGetTestSignal(port, &out.Kind, params, zelk::TestSignalMaxParams);
    if (count < 0)
        return {-1, {}};
    out.Params.assign(params, params + count);
    return out;
}

struct Row {
    double TimeMs = 0;
    double U = 0;
};

class TestSignals : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = fs::temp_directory_path() / ("plexa-signals-" + std::to_string(::getpid()) + "-" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        resetEngine();
    }
    void TearDown() override
    {
        CallTerminate();
        fs::remove_all(m_dir);
    }

    // y = u at `hz`, u read from AI2 at every step.
    static void passThrough(int hz)
    {
        zelk::StateSpacePlant plant{};
        plant.NumStates = 1;
        plant.NumInputs = 1;
        plant.NumOutputs = 1;
        plant.StateMatrix[0][0] = -1;
        plant.FeedThroughMatrix[0][0] = 1;
        setName(plant.InputNames[0], "u");
        setName(plant.OutputNames[0], "y");
        plant.Frequency = hz;
        ASSERT_TRUE(CallSetPlantStateSpace(&plant));
        auto u = analogSpec("u", "AI2", true, 10, -10);
        ASSERT_TRUE(CallAddPort(&u));
        ASSERT_TRUE(CallSchedulePortActivity("AI2", 1));
    }

    // Runs for about `ms` with the IO log on; the rows of u.
    std::vector<Row> run(int ms, const std::function<void()>& during = {})
    {
        const fs::path log = m_dir / "io.csv";
        CallEnableIOLogging(log.c_str());
        CallStartExecution();
        if (during) {
            std::this_thread::sleep_for(std::chrono::milliseconds(ms / 2));
            during();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(during ? ms - ms / 2 : ms));
        CallStopExecution();
        CallDisableIOLogging();
        std::vector<Row> rows;
        std::ifstream in(log);
        std::string line;
        std::getline(in, line); // run,time_ms,u,y
        while (std::getline(in, line)) {
            std::stringstream cells(line);
            std::string run, time, u;
            std::getline(cells, run, ',');
            std::getline(cells, time, ',');
            std::getline(cells, u, ',');
            rows.push_back({std::stod(time), std::stod(u)});
        }
        return rows;
    }

    fs::path m_dir;
};

} // namespace

TEST_F(TestSignals, TodaysSignalsAreTheDefaults)
{
    EXPECT_EQ(held("AI0"), (Held{3, {1, 0.5f, 0, 0}}));
    EXPECT_EQ(held("AI1"), (Held{4, {1, 0.2f, 0.5f, 0}}));
    EXPECT_EQ(held("AI2"), (Held{1, {1, 0, 1}}));
    EXPECT_EQ(held("AI3"), (Held{0, {0}}));
    EXPECT_EQ(held("DI0"), (Held{5, {}}));
    EXPECT_EQ(held("AI2      "), (Held{1, {1, 0, 1}})); // a 9-byte field's padding
    for (const char* none : {"AO0", "DO0", "DIO0", "AI9", ""})
        EXPECT_EQ(held(none), (Held{-1, {}})) << none;
    std::int32_t kind = 0;
    EXPECT_EQ(CallGetTestSignal("AI2", nullptr, nullptr, 4), -1);
    EXPECT_EQ(CallGetTestSignal("AI2", &kind, nullptr, 0), 3); // the count without the values
    EXPECT_TRUE(drainCritical().empty());
}

// Each kind on AI2, against its formula at every logged step.
struct KindCase {
    const char* Name;
    std::int32_t Kind;
    std::vector<float> Params;
    double (*Expected)(double t, const std::vector<float>& p);
};

class EachKind : public TestSignals, public ::testing::WithParamInterface<KindCase> {};

TEST_P(EachKind, GivesItsFormulaStepByStep)
{
    const KindCase& c = GetParam();
    passThrough(1000);
    ASSERT_EQ(CallSetTestSignal("AI2", c.Kind, c.Params.data(), std::int32_t(c.Params.size())), 1)
        << drainCritical().back();
    const std::vector<Row> rows = run(300);
    ASSERT_GT(rows.size(), 150u);
    for (const Row& row : rows) {
        const double t = row.TimeMs / 1000.0;
        ASSERT_NEAR(row.U, c.Expected(t, c.Params), 1e-5) << "t = " << t;
    }
    EXPECT_TRUE(drainCritical().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, EachKind,
    ::testing::Values(
        KindCase{"Constant", 0, {-2.5f}, [](double, const std::vector<float>& p) { return double(p[0]); }},
        KindCase{"StepAt50ms", 1, {0.05f, -1, 2},
                 [](double sec, const std::vector<float>& p) { return sec >= p[0] ? double(p[2]) : double(p[1]); }},
        KindCase{"RampUpToItsEnd", 2, {0.02f, 20, -1, 2},
                 [](double sec, const std::vector<float>& p) {
                     return sec < p[0] ? double(p[2]) : std::min(double(p[2]) + p[1] * (sec - p[0]), double(p[3]));
                 }},
        KindCase{"RampDown", 2, {0, -10, 1, -0.5f},
                 [](double sec, const std::vector<float>& p) {
                     return std::max(double(p[2]) + p[1] * (sec - p[0]), double(p[3]));
                 }},
        KindCase{"Sine", 3, {1.5f, 7, 0.25f, 0.5f},
                 [](double sec, const std::vector<float>& p) {
                     return p[3] + p[0] * std::sin(2 * std::numbers::pi * p[1] * sec + p[2]);
                 }},
        KindCase{"SquareWithDuty", 4, {2, 10, 0.3f, -1},
                 [](double sec, const std::vector<float>& p) {
                     const double cycles = p[1] * sec;
                     return cycles - std::floor(cycles) < p[2] ? double(p[3]) + p[0] : double(p[3]) - p[0];
                 }}),
    [](const ::testing::TestParamInfo<KindCase>& kind) { return std::string(kind.param.Name); });

// DI0: a constant's bits and the counter, read through a digital pseudo port.
TEST_F(TestSignals, DigitalInputTakesAConstantAndTheCounter)
{
    const float five = 5;
    EXPECT_EQ(CallSetTestSignal("DI0", 0, &five, 1), 1);
    EXPECT_EQ(held("DI0"), (Held{0, {5}}));
    EXPECT_EQ(CallSetTestSignal("DI0", 5, nullptr, 0), 1);
    EXPECT_EQ(held("DI0"), (Held{5, {}}));
    EXPECT_TRUE(drainCritical().empty());
}

// Set while the run goes on, a signal counts from the next step: every row
// before the change has the old value, every row after it the new one.
TEST_F(TestSignals, ChangeDuringARunTakesEffectAtTheNextStep)
{
    passThrough(1000);
    const float before = 1, after = -3;
    ASSERT_TRUE(CallSetTestSignal("AI2", 0, &before, 1));
    const std::vector<Row> rows = run(400, [&] { ASSERT_TRUE(CallSetTestSignal("AI2", 0, &after, 1)); });
    ASSERT_GT(rows.size(), 200u);
    std::size_t changed = 0;
    while (changed < rows.size() && rows[changed].U == before)
        ++changed;
    ASSERT_GT(changed, 50u);
    ASSERT_LT(changed, rows.size() - 50);
    for (std::size_t i = changed; i < rows.size(); ++i)
        ASSERT_EQ(rows[i].U, after) << "row " << i;
    EXPECT_EQ(rows[changed].TimeMs - rows[changed - 1].TimeMs, 1.0); // no step lost or doubled
    EXPECT_TRUE(drainCritical().empty());
}

// Every refusal says which and why, and the signal stays as it was.
TEST_F(TestSignals, RefusalsChangeNothing)
{
    passThrough(1000);
    const float nan = std::nanf("");
    const float inf = INFINITY;
    struct Case {
        const char* Port;
        std::int32_t Kind;
        std::vector<float> Params;
        std::int32_t Count;
        std::string Message;
    };
    const std::string ai2 = "Setting the test signal of AI2 refused: ";
    const Case cases[] = {
        {"AO0", 0, {1}, 1, "Setting the test signal of AO0 refused: the device SIMDAQ has no input \"AO0\" that carries a test signal"},
        {"XY", 0, {1}, 1, "Setting the test signal of XY refused: the device SIMDAQ has no input \"XY\" that carries a test signal"},
        {"", 0, {1}, 1, "Setting the test signal of an input refused: the device SIMDAQ has no input \"\" that carries a test signal"},
        {"AI2", 6, {}, 0, ai2 + "kind 6 is none of 0 constant, 1 step, 2 ramp, 3 sine, 4 square, 5 counter"},
        {"AI2", -1, {}, 0, ai2 + "kind -1 is none of 0 constant, 1 step, 2 ramp, 3 sine, 4 square, 5 counter"},
        {"AI2", 5, {}, 0, ai2 + "a counter drives a digital input only"},
        {"DI0", 3, {1, 1, 0, 0}, 4, "Setting the test signal of DI0 refused: a digital input takes a constant or a counter, not a sine"},
        {"AI2", 1, {1, 0}, 2, ai2 + "a step takes 3 parameters, not 2"},
        {"AI2", 0, {1, 2}, 2, ai2 + "a constant takes 1 parameter, not 2"},
        {"AI2", 0, {}, 1, ai2 + "no parameters given"},
        {"AI2", 1, {nan, 0, 1}, 3, ai2 + "the time is not a finite number"},
        {"AI2", 3, {1, inf, 0, 0}, 4, ai2 + "the frequency is not a finite number"},
        {"AI2", 0, {10.5f}, 1, ai2 + "the value of 10.5 V is outside the port's range of -10 V to 10 V"},
        {"AI2", 1, {1, -11, 0}, 3, ai2 + "the value before of -11 V is outside the port's range of -10 V to 10 V"},
        {"AI2", 3, {6, 1, 0, 5}, 4, ai2 + "the highest level (offset + amplitude) of 11 V is outside the port's range of -10 V to 10 V"},
        {"AI2", 4, {-6, 1, 0.5f, -5}, 4, ai2 + "the lowest level (offset - amplitude) of -11 V is outside the port's range of -10 V to 10 V"},
        {"AI2", 4, {1, 1, 1.5f, 0}, 4, ai2 + "the duty 1.5 is outside 0 to 1"},
        {"AI2", 3, {1, 0, 0, 0}, 4, ai2 + "the frequency 0 Hz is not above 0"},
        {"AI2", 3, {1, 501, 0, 0}, 4, ai2 + "the frequency 501 Hz is over half the plant's rate of 1000 Hz"},
        {"AI2", 2, {0, -1, 0, 1}, 4, ai2 + "a slope of -1 per second does not lead from 0 to 1"},
        {"DI0", 0, {256}, 1, "Setting the test signal of DI0 refused: the value 256 is not a whole number from 0 to 255 (the port's 8 bits)"},
        {"DI0", 0, {2.5f}, 1, "Setting the test signal of DI0 refused: the value 2.5 is not a whole number from 0 to 255 (the port's 8 bits)"},
    };
    const float half = 500;
    const float limits[] = {1, half, 0, 0};
    ASSERT_TRUE(CallSetTestSignal("AI2", 3, limits, 4)); // half the rate itself is taken
    drainInfo();
    const Held before = held("AI2");
    const Held digital = held("DI0");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Message);
        EXPECT_EQ(CallSetTestSignal(c.Port, c.Kind, c.Params.empty() ? nullptr : c.Params.data(), c.Count), 0);
        EXPECT_EQ(drainCritical(), std::vector<std::string>{c.Message});
        EXPECT_EQ(held("AI2"), before);
        EXPECT_EQ(held("DI0"), digital);
    }
    EXPECT_TRUE(drainInfo().empty());
}

// A plant whose rate is too low for a signal set before it cannot start.
TEST_F(TestSignals, StartChecksTheSignalsAgainstThePlantsRate)
{
    const float fast[] = {1, 80, 0, 0};
    ASSERT_TRUE(CallSetTestSignal("AI0", 3, fast, 4)); // no plant yet: checked at the start
    passThrough(100);
    EXPECT_EQ(CallIsReadyForExecution(), 0);
    const auto critical = drainCritical();
    ASSERT_FALSE(critical.empty());
    EXPECT_EQ(critical.back(), "Not ready for execution: the test signal of AI0: the frequency 80 Hz is over half "
                               "the plant's rate of 100 Hz");
}

// The port map keeps the signals that differ from the device's own; a file
// without signal lines leaves every input with its own; clearing the map
// brings them back; a bad signal line refuses the whole file.
TEST_F(TestSignals, KeptWithThePortMap)
{
    passThrough(1000);
    const float step[] = {1, 0, 2};
    ASSERT_TRUE(CallSetTestSignal("AI2", 1, step, 3));
    const fs::path file = m_dir / "ports.prt";
    ASSERT_TRUE(CallSavePorts(file.c_str()));
    std::stringstream text;
    text << std::ifstream(file).rdbuf();
    EXPECT_EQ(text.str(), "PLEXA-PORTS 1\n"
                          "port \"u\" \"AI2\" input analog 10 -10\n"
                          "signal \"AI2\" step 1 0 2\n");
    ASSERT_TRUE(CallClearPorts());
    EXPECT_EQ(held("AI2"), (Held{1, {1, 0, 1}}));
    ASSERT_TRUE(CallLoadPorts(file.c_str()));
    EXPECT_EQ(held("AI2"), (Held{1, {1, 0, 2}}));

    const fs::path old = m_dir / "old.prt";
    std::ofstream(old) << "PLEXA-PORTS 1\nport \"u\" \"AI2\" input analog 10 -10\n";
    ASSERT_TRUE(CallLoadPorts(old.c_str()));
    EXPECT_EQ(held("AI2"), (Held{1, {1, 0, 1}}));

    ASSERT_TRUE(CallLoadPorts(file.c_str()));
    drainInfo();
    const fs::path bad = m_dir / "bad.prt";
    std::ofstream(bad) << "PLEXA-PORTS 1\nport \"v\" \"AI3\" input analog 10 -10\nsignal \"AI0\" ramp 0 1 0\n";
    EXPECT_EQ(CallLoadPorts(bad.c_str()), 0);
    EXPECT_EQ(drainCritical(), std::vector<std::string>{"Cannot load a port mapping from " + bad.string() +
                                                        ": line 3: a ramp takes 4 parameters, not 3"});
    EXPECT_EQ(held("AI2"), (Held{1, {1, 0, 2}}));
    zelk::PseudoPortTable table{};
    ASSERT_TRUE(CallGetPorts(&table));
    EXPECT_EQ(table.PortCount, 1); // the mapping as it was too
}
