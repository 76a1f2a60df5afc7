// FMUs as plants through the library's C routines: loaded from the .fmu or
// from a plant file of kind fmu, reported, saved, run in real time by each
// interface and method, and refused with their reasons. The runs compare
// the IO log with the response the same plant must give.
#include "tests/simengine/c_engine.h"
#include "tests/simengine/fmu_zip.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

namespace {

using namespace enginetest;
namespace fs = std::filesystem;

// A test writes a small plant file around an FMU, loads it, maps ports to its variables and lets
// it run for a stretch of real time. The engine logs each step to a CSV file, which is read back
// and compared by column name with a response computed here, with another run or with a reference
// file. Because runs follow the clock, the number of rows varies, so tests ask for a minimum and
// compare row by row. The engine is shared by the process, and each test gives it a fresh folder
// for plant files, logs and unpacked FMUs.
const fs::path FmuDir = ZELK_FMU_DIR;
const fs::path SourceDir = ZELK_SOURCE_DIR;
// The Reference FMUs sit beside the project, in ../shared/fmus.
const fs::path ReferenceDir = fs::path(ZELK_SHARED_DIR) / "fmus";

// A CSV file in memory: the header's names, and one row of numbers for each line after it.
struct Log {
    std::vector<std::string> Columns;
    std::vector<std::vector<double>> Rows;
    std::vector<double> column(const std::string& name) const
    {
        // For an unknown name this is the number of columns, one past the last cell, so at()
        // throws and the test fails instead of comparing the wrong column. With no rows the result
        // is empty.
        const auto at = std::find(Columns.begin(), Columns.end(), name) - Columns.begin();
        std::vector<double> out;
        for (const auto& r : Rows)
            out.push_back(r.at(static_cast<std::size_t>(at)));
        return out;
    }
};

// Splits at commas without any quoting. A file that cannot be opened gives an empty Log, and a
// cell below the header that is not a number throws from std::stod.
Log readCsv(const fs::path& file)
{
    Log log;
    std::ifstream in(file);
    std::string line;
    bool header = true;
    while (std::getline(in, line)) {
        std::stringstream cells(line);
        std::string cell;
        std::vector<double> row;
        while (std::getline(cells, cell, ','))
            if (header)
                log.Columns.push_back(cell);
            else
                row.push_back(std::stod(cell));
        if (!header)
            log.Rows.push_back(std::move(row));
        // Only the first line is the header; from here on cells are numbers.
        header = false;
    }
    return log;
}

class FmuPlantRoutines : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The name of a parameterised test contains a slash, as in
        // MatchTheExactDiscreteResponse/lag2_cs, so the folder may be nested and its parents have
        // to be created too.
        m_dir = fs::temp_directory_path() / ("plexa-fmu-plant-" + std::to_string(::getpid()) + "-" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // An earlier process may have had the same id; what it left would upset the count of
        // unpacked folders.
        fs::remove_all(m_dir);
        // A folder of its own for TMPDIR keeps plant files and logs, which lie in m_dir, out of
        // that count.
        fs::create_directories(m_dir / "tmp");
        // The engine unpacks under TMPDIR: here, where the tests can count the folders.
        ::setenv("TMPDIR", (m_dir / "tmp").c_str(), 1);
        resetEngine();
    }
    void TearDown() override
    {
        // Terminating unloads the FMU and removes its unpacked files, so it comes before the
        // folder is deleted and TMPDIR is unset.
        CallTerminate();
        fs::remove_all(m_dir);
        ::unsetenv("TMPDIR");
    }
    std::size_t unpacked() const
    {
        // Counts what lies directly in the folder, without looking inside, so one unpacked FMU
        // counts as 1 however many files it has.
        return static_cast<std::size_t>(std::distance(fs::directory_iterator(m_dir / "tmp"), fs::directory_iterator()));
    }

    fs::path plantFile(const std::string& name, const std::string& body)
    {
        const fs::path file = m_dir / name;
        fmutest::writeFile(file, "PLEXA-PLANT 1\nkind fmu\n" + body);
        return file;
    }
    static void port(const char* name, const char* phy, bool input)
    {
        // The range is given as maximum, then minimum: -10 to 10.
        auto spec = analogSpec(name, phy, input, 10, -10);
        ASSERT_TRUE(CallAddPort(&spec));
    }
    // Runs for about ms with the IO log on and gives the log.
    Log run(int ms, const std::string& logName = "io.csv")
    {
        // The log is switched on before the start so that it holds the first row, and it is read
        // only after the run has stopped and logging is off, when the file is complete. The time
        // is wall-clock time: 600 ms at 100 Hz gives about 60 rows, not exactly 60.
        const fs::path log = m_dir / logName;
        CallEnableIOLogging(log.c_str());
        CallStartExecution();
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        CallStopExecution();
        CallDisableIOLogging();
        return readCsv(log);
    }

    fs::path m_dir;
};

bool contains(const std::vector<std::string>& lines, const std::string& part)
{
    return std::any_of(lines.begin(), lines.end(), [&](const auto& l) { return l.find(part) != std::string::npos; });
}

std::string joined(const std::vector<std::string>& lines)
{
    // Used for failure texts. What is streamed into an assertion is evaluated only when it fails,
    // so joined(drainCritical()) leaves the queue alone on success.
    std::string all;
    for (const auto& l : lines)
        all += l + "\n";
    return all;
}

// ---- load, report, save ----------------------------------------------------

TEST_F(FmuPlantRoutines, LoadsAnFmuWithItsDefaultsAndReportsIt)
{
    ASSERT_TRUE(CallLoadPlant((FmuDir / "lag_param2.fmu").c_str())) << joined(drainCritical());
    // Draining empties the queue, so the messages are kept here for the checks that follow.
    const auto info = drainInfo();
    EXPECT_TRUE(contains(info, "Plant loaded from " + (FmuDir / "lag_param2.fmu").string() +
                                   ": 0 states, 1 input, 2 outputs, discrete at 1000 Hz"))
        << joined(info);
    EXPECT_TRUE(contains(info, "FMU LagParameters (FMI 2.0, co-simulation, 1000 Hz, as the FMU gives no step from 1 "
                               "to 20000 Hz) carries input u as \"u\"; outputs y as \"y\", above as \"above\""))
        << joined(info);
    EXPECT_TRUE(contains(info, "FMU variables not carried (not numbers): label (String)")) << joined(info);
    EXPECT_TRUE(contains(info, "FMU linearised at its start point from central differences: co-simulation shows no "
                               "states, only D, discrete at 1000 Hz"))
        << joined(info);
    const auto p = getPlant();
    // Co-simulation hides the FMU's states, which leaves a plant of outputs and feed-through only.
    EXPECT_EQ(p.NumStates, 0);
    EXPECT_EQ(p.NumInputs, 1);
    EXPECT_EQ(p.NumOutputs, 2);
    EXPECT_EQ(p.IsDiscrete, 1);
    EXPECT_EQ(p.Frequency, 1000);
    EXPECT_EQ(nameText(p.OutputNames[1]), "above");
    EXPECT_EQ(p.FeedThroughMatrix[0][0], 0.0f);
}

TEST_F(FmuPlantRoutines, PlantFileChoosesInterfaceFrequencyAndParameters)
{
    // Sets one parameter with its name in quotes and one without, as both forms are accepted.
    const auto file = plantFile("lag.txt", "fmu \"" + (FmuDir / "lag_param3.fmu").string() +
                                               "\"\ninterface model-exchange\nfrequency 200\nparameter \"tau\" 0.25\n"
                                               "parameter gain 3\n");
    ASSERT_TRUE(CallLoadPlant(file.c_str())) << joined(drainCritical());
    const auto info = drainInfo();
    EXPECT_TRUE(contains(info, "1 state, 1 input, 2 outputs, continuous at 200 Hz")) << joined(info);
    EXPECT_TRUE(contains(info, "FMU linearised at its start point from central differences: continuous, 1 state"));
    const auto p = getPlant();
    EXPECT_EQ(p.NumStates, 1);
    EXPECT_EQ(p.IsDiscrete, 0);
    // The plant is y' = (gain u - y) / tau, so tau 0.25 and gain 3 give -1/0.25 = -4 and 3/0.25 =
    // 12. The tolerance allows for the error of central differences.
    EXPECT_NEAR(p.StateMatrix[0][0], -4.0f, 1e-4);  // -1 / tau
    EXPECT_NEAR(p.InputMatrix[0][0], 12.0f, 1e-4);  // gain / tau
    EXPECT_NEAR(p.OutputMatrix[0][0], 1.0f, 1e-6);
    // Exact, unlike the others: the output does not depend on the input, so both sides of the
    // difference are equal and cancel to zero.
    EXPECT_EQ(p.FeedThroughMatrix[0][0], 0.0f);
}

TEST_F(FmuPlantRoutines, DirectionalDerivativesGiveTheLinearisation)
{
    const auto file = plantFile("dc.txt", "fmu \"" + (FmuDir / "dc_motor.fmu").string() + "\"\ninterface model-exchange\n");
    ASSERT_TRUE(CallLoadPlant(file.c_str())) << joined(drainCritical());
    EXPECT_TRUE(contains(drainInfo(), "from directional derivatives: continuous, 2 states"));
    const auto p = getPlant();
    // Compared without tolerance, because the FMU supplies these derivatives itself and no
    // differences are taken.
    const float a[2][2] = {{-10, 50}, {-1, -2}};
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j)
            EXPECT_EQ(p.StateMatrix[i][j], a[i][j]);
    EXPECT_EQ(p.InputMatrix[1][0], 2.0f);
    EXPECT_EQ(p.OutputMatrix[0][0], 1.0f);
    EXPECT_EQ(p.Frequency, 100); // the default experiment's 0.01 s
}

// Save writes a plant file of kind fmu with every choice, which loads as
// the same plant; its text is the golden file's, but for the FMU's path.
TEST_F(FmuPlantRoutines, SaveThenLoadGivesTheSamePlant)
{
    const auto file = plantFile("lag.txt", "fmu \"" + (FmuDir / "lag_param2.fmu").string() +
                                               "\"\nparameter \"tau\" 0.25\n");
    ASSERT_TRUE(CallLoadPlant(file.c_str())) << joined(drainCritical());
    const auto before = getPlant();
    const fs::path saved = m_dir / "saved.txt";
    ASSERT_TRUE(CallSavePlant(saved.c_str())) << joined(drainCritical());
    std::string text = fmutest::readFile(saved);
    // The path depends on where the project was built, so it is replaced by a fixed word before
    // the comparison with the golden file.
    fmutest::replaceAll(text, FmuDir.string(), "FMUS");
    EXPECT_EQ(text, fmutest::readFile(SourceDir / "tests/simengine/golden/fmu_plant.txt"));
    // Without this, a load that did nothing would leave the old plant and pass.
    ASSERT_TRUE(CallClearPlant());
    ASSERT_TRUE(CallLoadPlant(saved.c_str())) << joined(drainCritical());
    const auto after = getPlant();
    EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
}

// One private folder per loaded FMU, gone when the plant is replaced or
// cleared and at terminate, never left by a refused one.
TEST_F(FmuPlantRoutines, UnpackedFolderLivesAsLongAsTheFmu)
{
    const std::string lag = (FmuDir / "lag2.fmu").string();
    ASSERT_TRUE(CallLoadPlant(lag.c_str()));
    EXPECT_EQ(unpacked(), 1u);
    // Still one folder: the new FMU has brought its own and the replaced one's is gone.
    ASSERT_TRUE(CallLoadPlant((FmuDir / "lag3.fmu").c_str()));
    EXPECT_EQ(unpacked(), 1u);
    // This FMU has no parameter tau, so the load is refused after the plant file has named a real
    // FMU. The one folder left belongs to the plant still in place.
    EXPECT_FALSE(CallLoadPlant(plantFile("bad.txt", "fmu \"" + lag + "\"\nparameter tau 1\n").c_str()));
    EXPECT_EQ(unpacked(), 1u);
    ASSERT_TRUE(CallClearPlant());
    EXPECT_EQ(unpacked(), 0u);
    ASSERT_TRUE(CallLoadPlant(lag.c_str()));
    // A plant without an FMU takes over, so no folder may remain.
    ASSERT_TRUE(CallLoadPlant((SourceDir / "examples/dc_motor.txt").c_str()));
    EXPECT_EQ(unpacked(), 0u);
    ASSERT_TRUE(CallLoadPlant(lag.c_str()));
    drainInfo();
    CallTerminate();
    EXPECT_EQ(unpacked(), 0u);
    // Messages outlive the engine's end and can still be drained.
    EXPECT_TRUE(contains(drainInfo(), "FMU unloaded: the plant is cleared"));
    EXPECT_EQ(getPlant().NumOutputs, 0);
}

// Every bad input: a critical message naming the file and the reason, and
// the plant as it was.
TEST_F(FmuPlantRoutines, RefusesBadInputAndKeepsThePlant)
{
    ASSERT_TRUE(CallLoadPlant((SourceDir / "examples/dc_motor.txt").c_str()));
    // Every refusal below is measured against this linear plant, which must not change by a single
    // byte.
    const auto kept = getPlant();
    drainInfo();
    const std::string lag = (FmuDir / "lag_param2.fmu").string();
    // The end record of a ZIP archive, 4 bytes of signature and 18 of zeros: a well-formed archive
    // with no entries, so the refusal has to come from the missing description.
    fmutest::writeFile(m_dir / "empty.fmu", "PK\x05\x06" + std::string(18, '\0'));
    std::vector<fmutest::ZipEntry> five;
    {
        auto entries = fmutest::readZip(FmuDir / "lag2.fmu");
        for (auto& e : entries)
            if (e.Name == "modelDescription.xml") {
                // Five more inputs go in front of the existing variables, which makes six with the
                // FMU's own, as the expected message says.
                std::string inputs;
                for (int i = 0; i < 5; ++i)
                    inputs += "<ScalarVariable name=\"in" + std::to_string(i) + "\" valueReference=\"" +
                              std::to_string(10 + i) + "\" causality=\"input\"><Real start=\"0\"/></ScalarVariable>";
                fmutest::replaceAll(e.Content, "<ModelVariables>", "<ModelVariables>" + inputs);
                // FMI 2.0 refers to variables by position, counted from 1. Five new ones in front
                // move 2 to 7 and 3 to 8, and the derivative's reference to its state moves with
                // them; otherwise the description would be broken in a second way.
                fmutest::replaceAll(e.Content, "index=\"2\"", "index=\"7\"");
                fmutest::replaceAll(e.Content, "index=\"3\"", "index=\"8\"");
                fmutest::replaceAll(e.Content, "derivative=\"2\"", "derivative=\"7\"");
            }
        fmutest::writeZip(m_dir / "five.fmu", entries);
    }
    {
        // The lag's binary behind a description of 13 states.
        auto entries = fmutest::readZip(FmuDir / "lag2.fmu");
        for (auto& e : entries)
            if (e.Name == "modelDescription.xml") {
                // Positions in the new list: u is 1, y is 2, the states are 3 to 15 and their
                // derivatives 16 to 28. Each derivative points to 3 + i, and the structure lists
                // 16 + i, so d0 at 16 belongs to x0 at 3.
                std::string vars = "<ModelVariables><ScalarVariable name=\"u\" valueReference=\"1\" causality=\"input\"><Real/></ScalarVariable>"
                                   "<ScalarVariable name=\"y\" valueReference=\"2\" causality=\"output\"><Real/></ScalarVariable>";
                std::string derivatives = "<Derivatives>";
                for (int i = 0; i < 13; ++i) {
                    vars += "<ScalarVariable name=\"x" + std::to_string(i) + "\" valueReference=\"" + std::to_string(3 + i) +
                            "\"><Real/></ScalarVariable>";
                }
                for (int i = 0; i < 13; ++i) {
                    vars += "<ScalarVariable name=\"d" + std::to_string(i) + "\" valueReference=\"" + std::to_string(16 + i) +
                            "\"><Real derivative=\"" + std::to_string(3 + i) + "\"/></ScalarVariable>";
                    derivatives += "<Unknown index=\"" + std::to_string(16 + i) + "\"/>";
                }
                // Everything from the variables to the closing tag is replaced, so the old
                // structure goes too and no index refers to the old list.
                const auto from = e.Content.find("<ModelVariables>");
                const auto to = e.Content.find("</fmiModelDescription>");
                e.Content.replace(from, to - from,
                                  vars + "</ModelVariables><ModelStructure>" + derivatives +
                                      "</Derivatives></ModelStructure>");
            }
        fmutest::writeZip(m_dir / "thirteen.fmu", entries);
    }
    struct Case {
        const char* Row;
        fs::path File;
        std::string Why;
    } cases[] = {
        {"more states than model exchange steps",
         plantFile("s.txt", "fmu \"" + (m_dir / "thirteen.fmu").string() + "\"\ninterface model-exchange\n"),
         "it has 13 continuous states; model exchange steps at most 12"},
        {"no binary for a zip that is empty", m_dir / "empty.fmu", "it holds no modelDescription.xml"},
        {"not a parameter", plantFile("a.txt", "fmu \"" + lag + "\"\nparameter \"y\" 1\n"),
         "the FMU " + lag + ": line 4: \"y\" is not a parameter of the FMU"},
        {"value does not read", plantFile("b.txt", "fmu \"" + lag + "\"\n\nparameter \"tau\" fast\n"),
         "line 5: the value \"fast\" of \"tau\" is not a number"},
        {"interface absent", plantFile("c.txt", "fmu \"" + (FmuDir / "lag2.fmu").string() + "\"\ninterface model\n"),
         "line 4: expected interface co-simulation or interface model-exchange"},
        {"no such FMU", plantFile("d.txt", "fmu \"missing.fmu\"\n"), "the FMU " + (m_dir / "missing.fmu").string()},
        {"relative to the file", plantFile("e.txt", "fmu \"../nowhere/x.fmu\"\n"),
         "the FMU " + (m_dir.parent_path() / "nowhere/x.fmu").string()},
        {"initialisation refused", plantFile("f.txt", "fmu \"" + lag + "\"\nparameter tau -1\n"),
         "the FMU refused to be initialised: fmi2ExitInitializationMode returned Error: tau must be positive"},
        {"too many inputs", m_dir / "five.fmu", "it has 6 inputs and 1 output; a plant has at most 4 inputs and 12 outputs"},
        {"frequency", plantFile("g.txt", "fmu \"" + lag + "\"\nfrequency 30000\n"),
         "line 4: the plant frequency must lie between 1 and 20000 Hz"},
        {"no fmu line", plantFile("h.txt", "interface co-simulation\n"), "the file names no FMU"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Row);
        EXPECT_FALSE(CallLoadPlant(c.File.c_str()));
        const auto critical = drainCritical();
        ASSERT_FALSE(critical.empty());
        // Looks at the last message, since words from the FMU itself can come before the engine's
        // refusal.
        EXPECT_NE(critical.back().find("Cannot load a plant from " + c.File.string() + ": "), std::string::npos)
            << critical.back();
        EXPECT_NE(critical.back().find(c.Why), std::string::npos) << critical.back();
        const auto now = getPlant();
        EXPECT_EQ(std::memcmp(&kept, &now, sizeof kept), 0);
    }
}

// ---- runs -------------------------------------------------------------------

struct LagRun {
    // Method is an integration rule for model exchange; the expected response of co-simulation
    // does not depend on it.
    const char* Fmu;
    const char* Interface;
    int Method;
};

class LagRuns : public FmuPlantRoutines, public ::testing::WithParamInterface<LagRun> {};

// The lag y' = 2 (u - y) at 100 Hz, fed the sine on AI0: each step of the
// IO log against the exact discrete response to the inputs the log shows.
TEST_P(LagRuns, MatchTheExactDiscreteResponse)
{
    const LagRun& c = GetParam();
    const auto file = plantFile("lag.txt", "fmu \"" + (FmuDir / c.Fmu).string() + "\"\ninterface " + c.Interface +
                                               "\nfrequency 100\n");
    ASSERT_TRUE(CallLoadPlant(file.c_str())) << joined(drainCritical());
    ASSERT_TRUE(CallSetDiscretizationMethod(c.Method));
    port("u", "AI0", true);
    port("y", "AO0", false);
    const Log log = run(600);
    EXPECT_TRUE(drainCritical().empty());
    const auto u = log.column("u"), y = log.column("y");
    // Half of the 60 or so rows expected, which leaves room for a slow machine.
    ASSERT_GT(y.size(), 30u);
    // h is the step at 100 Hz, and a and b are the lag written as x' = a x + b u.
    const double h = 0.01, a = -2.0, b = 2.0;
    double x = 0.0;
    double worst = 0.0;
    for (std::size_t k = 0; k < y.size(); ++k) {
        // Row 0 is the start, before any step, so there y must be 0. Row k follows from the inputs
        // at k - 1 and k. From x = 0 with a steady input of 1, forward Euler gives 0.02, backward
        // 0.02/1.02 = 0.0196, and both bilinear and the exact response about 0.0198.
        if (k > 0) {
            const double up = u[k - 1], uk = u[k];
            if (std::string(c.Interface) == "co-simulation")
                x = up + (x - up) * std::exp(a * h);
            else if (c.Method == zelk::Forward)
                x = x + h * (a * x + b * up);
            else if (c.Method == zelk::Backward)
                x = (x + h * b * uk) / (1 - h * a);
            else
                x = ((1 + h * a / 2) * x + h * b / 2 * (up + uk)) / (1 - h * a / 2);
        }
        worst = std::max(worst, std::abs(y[k] - x));
        // x is computed from the logged inputs alone and never corrected from y, so an error in
        // one step would carry on into the next rows and show there.
        ASSERT_NEAR(y[k], x, 1e-6) << "step " << k;
    }
    EXPECT_GT(*std::max_element(y.begin(), y.end()), 0.05); // the lag did move
}

// The two co-simulation rows carry different methods on purpose or not at all to the result: both
// are held to the same exponential response.
const LagRun LagCases[] = {
    {"lag2.fmu", "co-simulation", zelk::Bilinear}, {"lag3.fmu", "co-simulation", zelk::Forward},
    {"lag2.fmu", "model-exchange", zelk::Forward}, {"lag2.fmu", "model-exchange", zelk::Backward},
    {"lag2.fmu", "model-exchange", zelk::Bilinear}, {"lag3.fmu", "model-exchange", zelk::Forward},
    {"lag3.fmu", "model-exchange", zelk::Backward}, {"lag3.fmu", "model-exchange", zelk::Bilinear},
};

// Gives names such as lag2_cs and lag3_me_backward. Names must be unique, and co-simulation leaves
// out the method, so a second co-simulation row for the same FMU would clash.
std::string lagRunName(const ::testing::TestParamInfo<LagRun>& run)
{
    // Indexed by the method's value, so the order must be that of the constants in zelk.
    static const char* const methodNames[] = {"forward", "backward", "bilinear"};
    const bool cs = std::string(run.param.Interface) == "co-simulation";
    return std::string(run.param.Fmu).substr(0, 4) + (cs ? "_cs" : std::string("_me_") + methodNames[run.param.Method]);
}

INSTANTIATE_TEST_SUITE_P(Methods, LagRuns, ::testing::ValuesIn(LagCases), lagRunName);

// A state event at the end of its step, the FMU's log during the run, the
// initial conditions replacing its start state, and its request to stop.
TEST_F(FmuPlantRoutines, EventsLogAndTerminateRequestDuringARun)
{
    for (const char* fmu : {"sawtooth2.fmu", "sawtooth3.fmu"}) {
        SCOPED_TRACE(fmu);
        const auto file = plantFile("saw.txt", "fmu \"" + (FmuDir / fmu).string() +
                                                   "\"\ninterface model-exchange\nfrequency 100\nparameter stopAfter 2\n");
        ASSERT_TRUE(CallLoadPlant(file.c_str())) << joined(drainCritical());
        // Lies half a step off, so that no step lands on the limit of 1: step 9 gives 0.995 and
        // step 10 would give 1.005. From 0.9 the tenth step would hit 1 itself and rounding would
        // decide.
        float initial[zelk::MaxInitialConditions] = {0.905f};
        ASSERT_TRUE(CallSetInitialConditions(initial));
        CallClearPorts();
        port("rate", "AI1", true); // 1 V for the first 2.5 s: x rises by 0.01 a step
        port("x", "AO0", false);
        drainInfo();
        // Asks for 2 s, but the FMU ends the run sooner. After the first drop x is 0.005 at step
        // 10 and reaches 0.995 at step 109, so step 110 brings the second drop and, with stopAfter
        // 2, the request at 1.100 s.
        const Log log = run(2000);
        const auto info = drainInfo();
        EXPECT_TRUE(contains(info, "FMU states start from the initial conditions")) << joined(info);
        EXPECT_TRUE(contains(info, "FMU message (OK): drop 1")) << joined(info);
        EXPECT_TRUE(contains(info, "The FMU asked to stop the simulation (terminate) at t = 1.100 s; the run stops"))
            << joined(info);
        EXPECT_TRUE(drainCritical().empty());
        const auto x = log.column("x"), count = log.column("count"), t = log.column("time_ms");
        ASSERT_GE(x.size(), 100u);
        EXPECT_EQ(t.back(), 1090.0); // the step that asked to stop is not logged
        // The drop comes at the end of the step that passes 1: x = 0.905 + k/100 - 1.
        EXPECT_NEAR(x[9], 0.995, 1e-6);
        EXPECT_NEAR(x[10], 0.005, 1e-6);
        EXPECT_EQ(count[9], 0.0);
        EXPECT_EQ(count[10], 1.0);
        // The second FMU must start from the same state that SetUp gave the first.
        CallTerminate();
        resetEngine();
    }
}

// An FMU that fails mid-run stops it with a critical message naming the
// call, the status and the FMU's own words.
TEST_F(FmuPlantRoutines, AnFmuErrorStopsTheRun)
{
    const auto file = plantFile("lag.txt", "fmu \"" + (FmuDir / "lag_param2.fmu").string() +
                                               "\"\ninterface co-simulation\nfrequency 100\nparameter limit 0.02\n");
    ASSERT_TRUE(CallLoadPlant(file.c_str())) << joined(drainCritical());
    port("u", "AI0", true);
    // run() sleeps for the full 800 ms even when the FMU fails early; only the log is shorter.
    const Log log = run(800);
    const auto critical = drainCritical();
    // Two messages are expected, the FMU's own and the engine's, which adds the failed call and
    // the end of the run.
    EXPECT_TRUE(contains(critical, "FMU message (Error): y passed its limit")) << joined(critical);
    EXPECT_TRUE(contains(critical, "fmi2DoStep returned Error: y passed its limit; the run stops")) << joined(critical);
    ASSERT_FALSE(log.Rows.empty());
    // A full 800 ms would give about 80 rows, so fewer than 60 shows that the run ended early.
    EXPECT_LT(log.Rows.size(), 60u);
    // The next start begins afresh.
    drainInfo();
    const Log again = run(100, "again.csv");
    EXPECT_FALSE(again.Rows.empty());
    // Ended by the FMU and never stopped: the plant can still be replaced,
    // the run's end reported first.
    drainInfo();
    drainCritical();
    CallStartExecution();
    std::vector<std::string> failure;
    // Waits up to 5 s, 100 times 50 ms. Each drain empties the queue, so the lines are gathered in
    // failure; the one looked for may not come first.
    for (int i = 0; i < 100 && !contains(failure, "the run stops"); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        for (const auto& line : drainCritical())
            failure.push_back(line);
    }
    ASSERT_TRUE(contains(failure, "the run stops")) << joined(failure);
    ASSERT_TRUE(CallLoadPlant((SourceDir / "examples/dc_motor.txt").c_str())) << joined(drainCritical());
    const auto info = drainInfo();
    EXPECT_TRUE(contains(info, "Run stopped at t = ")) << joined(info);
    EXPECT_TRUE(contains(info, "Plant loaded from")) << joined(info);
}

// ---- the DC motor example ----------------------------------------------------

TEST_F(FmuPlantRoutines, DcMotorFmuMatchesTheLinearExample)
{
    // Gives both plants the same ports and the same input, so that any difference in the logs
    // comes from the plant. The ports are cleared first because both runs map the same names.
    auto motor = [&](const fs::path& plant, const std::string& name) {
        CallClearPorts();
        EXPECT_TRUE(CallLoadPlant(plant.c_str())) << joined(drainCritical());
        port("u", "AI2", true);
        port("y", "AO0", false);
        return run(1400, name);
    };
    const Log linear = motor(SourceDir / "examples/dc_motor.txt", "linear.csv");
    const Log fmu = motor(plantFile("dc.txt", "fmu \"" + (FmuDir / "dc_motor.fmu").string() +
                                                  "\"\ninterface model-exchange\n"),
                          "fmu.csv");
    const auto a = linear.column("y"), b = fmu.column("y");
    // Two runs of the same length in real time can differ by some rows; only the common part is
    // compared.
    const std::size_t n = std::min(a.size(), b.size());
    ASSERT_GT(n, 120u); // past the step at 1 s
    for (std::size_t k = 0; k < n; ++k)
        ASSERT_NEAR(b[k], a[k], 1e-5 * std::max(1.0, std::abs(a[k]))) << "step " << k;
    // Without this, two outputs that never moved would agree perfectly.
    EXPECT_GT(a[n - 1], 0.5);
}

// ---- the Reference FMUs -------------------------------------------------------

struct ReferenceRun {
    // Version is the name of a folder below the Reference FMUs, such as fmi2, and Model also names
    // the CSV with the expected output.
    const char* Model;
    const char* Version;
    const char* Interface;
    int Frequency; // 0: the default experiment's
    int Ms;
};

class ReferenceRuns : public FmuPlantRoutines, public ::testing::WithParamInterface<ReferenceRun> {};

// Each of the Reference FMUs reproduces its reference output: the IO log's
// rows against the CSV's at the same times, within 2e-6 (the log's float
// precision on values near 1, and the reference's 8 digits).
TEST_P(ReferenceRuns, ReproduceTheReferenceOutput)
{
    if (!fs::is_directory(ReferenceDir))
        GTEST_SKIP() << "no Reference FMUs: " << ReferenceDir << " is absent (a clone of the project on its own)";
    const ReferenceRun& c = GetParam();
    std::string body = "fmu \"" + (ReferenceDir / c.Version / (std::string(c.Model) + ".fmu")).string() +
                       "\"\ninterface " + c.Interface + "\n";
    // With no frequency line the FMU's own default step decides.
    if (c.Frequency)
        body += "frequency " + std::to_string(c.Frequency) + "\n";
    ASSERT_TRUE(CallLoadPlant(plantFile("ref.txt", body).c_str())) << joined(drainCritical());
    ASSERT_TRUE(CallSetDiscretizationMethod(zelk::Forward));
    const Log log = run(c.Ms);
    EXPECT_TRUE(drainCritical().empty());
    const Log reference = readCsv(ReferenceDir / (std::string(c.Model) + "_out.csv"));
    std::map<long long, std::size_t> at; // reference rows by time in microseconds
    // Times become whole microseconds because 0.1 s and 100 ms are not sure to be equal as
    // floating-point numbers, while both give 100000 here. If a time occurs twice, the later row
    // wins, which at an event is the one after it.
    for (std::size_t r = 0; r < reference.Rows.size(); ++r)
        at[std::llround(reference.Rows[r][0] * 1e6)] = r;
    const auto times = log.column("time_ms");
    std::size_t compared = 0;
    for (std::size_t k = 0; k < times.size(); ++k) {
        const auto found = at.find(std::llround(times[k] * 1e3));
        // A run with smaller steps than the reference has rows in between, which have nothing to
        // be compared with.
        if (found == at.end())
            continue;
        // Column 0 is the time. Every other column of the reference must exist in the log, or
        // column() throws.
        for (std::size_t col = 1; col < reference.Columns.size(); ++col) {
            const double want = reference.Rows[found->second][col];
            const double got = log.column(reference.Columns[col])[k];
            ASSERT_NEAR(got, want, 2e-6 * std::max(1.0, std::abs(want)))
                << reference.Columns[col] << " at t = " << times[k] << " ms";
        }
        ++compared;
    }
    // If the times never met, nothing would be compared and the test would pass empty; this
    // prevents that.
    EXPECT_GE(compared, 10u);
}

// Co-simulation at the default experiment's step; model exchange with
// forward Euler at the step the reference was made with.
const ReferenceRun ReferenceCases[] = {
    {"VanDerPol", "fmi2", "co-simulation", 0, 1200},    {"VanDerPol", "fmi3", "co-simulation", 0, 1200},
    {"VanDerPol", "fmi2", "model-exchange", 0, 1200},   {"VanDerPol", "fmi3", "model-exchange", 0, 1200},
    {"Dahlquist", "fmi2", "co-simulation", 0, 1500},    {"Dahlquist", "fmi3", "model-exchange", 0, 1500},
    {"BouncingBall", "fmi2", "co-simulation", 0, 1200}, {"BouncingBall", "fmi3", "co-simulation", 0, 1200},
    {"BouncingBall", "fmi2", "model-exchange", 1000, 1200}, {"BouncingBall", "fmi3", "model-exchange", 1000, 1200},
};

// Gives names such as BouncingBall_fmi3_me. The frequency is not part of them, so two rows may not
// differ in that alone.
std::string referenceRunName(const ::testing::TestParamInfo<ReferenceRun>& run)
{
    const bool cs = std::string(run.param.Interface) == "co-simulation";
    return std::string(run.param.Model) + "_" + run.param.Version + (cs ? "_cs" : "_me");
}

INSTANTIATE_TEST_SUITE_P(Models, ReferenceRuns, ::testing::ValuesIn(ReferenceCases), referenceRunName);

} // namespace
