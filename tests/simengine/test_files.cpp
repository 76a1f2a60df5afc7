// Plant and port-mapping files: round trips through save, load and get,
// and malformed files that must leave the store as it was.
#include "tests/simengine/c_engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <future>
#include <fstream>
#include <sstream>
#include <thread>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace enginetest;
namespace fs = std::filesystem;

namespace {

// Each test works in a private folder that is also the current directory, so a bare name such as
// bad.txt means the same file to the write and read helpers and to the engine. The engine is
// shared by the whole process, so it is reset before each test and terminated after it. Tests take
// the plant or the port table as a plain struct before and after a call and compare the two byte
// by byte. Message queues are drained after the preparation, so that what they hold later comes
// from the calls under test.
class Files : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test processes that run side by side apart. Tests within one
        // process reuse the name, which TearDown has removed by then.
        m_dir = fs::temp_directory_path() / ("plexa_files_" + std::to_string(::getpid()));
        fs::create_directories(m_dir);
        // Taken before the change of folder, because TearDown must have somewhere to go back to.
        m_oldDir = fs::current_path();
        fs::current_path(m_dir); // relative names are taken here
        resetEngine();
    }
    void TearDown() override
    {
        // The engine ends first, while the folder it worked in still exists.
        CallTerminate();
        // The folder must be left before it is removed: with its current directory gone, the
        // process would get an exception from current_path() in the next SetUp.
        fs::current_path(m_oldDir);
        fs::remove_all(m_dir);
    }

    static void write(const std::string& name, const std::string& content)
    {
        // Binary mode keeps the bytes exactly as given. The stream is a temporary, so the file is
        // flushed and closed by the end of this statement and the engine can open it at once.
        std::ofstream(name, std::ios::binary) << content;
    }
    static std::string read(const std::string& name)
    {
        // A file that cannot be opened reads as an empty string, just like an empty one, so
        // callers that care must check for content.
        std::ifstream in(name, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    fs::path m_dir, m_oldDir;
};

// Expects the caller to have set a plant. Clearing between save and load means that a load which
// quietly did nothing would be caught, as the plant would then be empty. A failed ASSERT leaves
// only this function, not the test that called it.
void roundTrip(const std::string& file)
{
    const auto before = getPlant();
    ASSERT_TRUE(CallSavePlant(file.c_str()));
    ASSERT_TRUE(CallClearPlant());
    ASSERT_TRUE(CallLoadPlant(file.c_str()));
    const auto after = getPlant();
    // Comparing bytes is stricter than comparing values: every float must come back bit for bit,
    // -0 is not 0, and the bytes behind the end of a name count too.
    EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0) << "the loaded plant differs from the saved one";
    EXPECT_TRUE(drainCritical().empty());
}

// Builds a plant at the largest size, 12 states, 4 inputs and 12 outputs, whose values and names
// are hard to write as text and read back unchanged.
zelk::StateSpacePlant awkwardStateSpace()
{
    zelk::StateSpacePlant s{};
    s.NumStates = 12;
    s.NumInputs = 4;
    s.NumOutputs = 12;
    for (int i = 0; i < 12; ++i) {
        for (int j = 0; j < 12; ++j) {
            // Most of these have no short decimal form: i = 0, j = 0 gives -1/3. A file with too
            // few digits would return a neighbouring float.
            s.StateMatrix[i][j] = 0.1f * static_cast<float>(i) - 1.0f / static_cast<float>(j + 3);
            s.OutputMatrix[i][j] = static_cast<float>(i * j) * 1e-7f;
        }
        for (int k = 0; k < 4; ++k) {
            // k = 0 gives 3.4e38, just below the largest float, so a reader that overflows early
            // would turn it into infinity.
            s.InputMatrix[i][k] = 3.4e38f / static_cast<float>(k + 1);
            // i = 0 gives -0, whose sign a careless writer drops, and i = 1 gives the smallest
            // normal float with a minus sign.
            s.FeedThroughMatrix[i][k] = -1.17549435e-38f * static_cast<float>(i);
        }
        // Holds a space, a quote and a backslash, so the saved name must be quoted and escaped.
        // The backslash comes last, where it would swallow the closing quote if written as it is.
        setName(s.OutputNames[i], ("y \"" + std::to_string(i) + "\\").c_str());
    }
    // The four input names cover a leading space, the longest name allowed (nine characters, as
    // ten are refused), bytes that are not valid UTF-8, and no text at all.
    setName(s.InputNames[0], " lead");
    setName(s.InputNames[1], "ninechars");
    setName(s.InputNames[2], "\xe9t\xe9");
    setName(s.InputNames[3], "");
    s.IsDiscrete = 1;
    s.Frequency = 20000;
    return s;
}

} // namespace

TEST_F(Files, StateSpaceRoundTripIsByteIdentical)
{
    auto s = awkwardStateSpace();
    ASSERT_TRUE(CallSetPlantStateSpace(&s));
    roundTrip("plant.txt");
    EXPECT_TRUE(fs::exists(m_dir / "plant.txt"));
    // Searching backwards from position 0 can match only at the start, so this asks whether the
    // file begins with the header.
    EXPECT_EQ(read("plant.txt").rfind("PLEXA-PLANT 1\n", 0), 0u);
}

TEST_F(Files, PureGainAndNonlinearRoundTrips)
{
    // Both orders stay zero, which leaves the constant 3/4 and no states: the state matrix has no
    // rows to write.
    zelk::TransferFunctionPlant gain{};
    gain.Num[0] = 3;
    gain.Denom[0] = 4;
    gain.Frequency = 5;
    ASSERT_TRUE(CallSetPlantTF(&gain));
    roundTrip("gain.txt");

    zelk::NonlinearPlant p{};
    p.NumStates = 2;
    p.NumInputs = 2;
    p.NumOutputs = 1;
    p.Frequency = 100;
    setName(p.InputNames[0], "a");
    setName(p.InputNames[1], "b");
    setName(p.OutputNames[0], "y");
    // State 0 sits at a positive value because a term below raises it to 1.5. State 1 may be
    // negative, since it is raised only to whole powers.
    p.EqValues[0] = 0.25f;
    p.EqValues[1] = -2;
    p.StateTermCounts[0] = 2;
    // Coefficient, one power per state, one flag per input: 0.3 times x0 to the 1.5, times x1
    // squared, times input 0.
    p.StateTerms[0][0] = {0.3f, {1.5f, 2}, {1, 0}};
    p.StateTerms[0][1] = {-7, {0, 0}, {1, 1}};
    // A state without terms must survive the file as well.
    p.StateTermCounts[1] = 0;
    p.OutputTermCounts[0] = 1;
    p.OutputTerms[0][0] = {1, {1, 1}, {0, 0}};
    ASSERT_TRUE(CallSetPlantNonlinear(&p));
    roundTrip("nonlinear.txt");
    // getPlant gives matrices, so roundTrip would also pass if the file had kept only the
    // linearised plant. Saving the loaded plant once more and comparing the texts shows that the
    // terms themselves came back.
    const std::string first = read("nonlinear.txt");
    ASSERT_TRUE(CallSavePlant("again.txt"));
    EXPECT_EQ(read("again.txt"), first) << "the equations were not kept as equations";
}

TEST_F(Files, SavingRefusals)
{
    EXPECT_EQ(CallSavePlant("none.txt"), 0); // no plant
    EXPECT_FALSE(fs::exists("none.txt"));
    zelk::TransferFunctionPlant t{};
    t.Num[0] = t.Denom[0] = 1;
    t.Frequency = 10;
    ASSERT_TRUE(CallSetPlantTF(&t));
    EXPECT_EQ(CallSavePlant(""), 0);
    EXPECT_EQ(CallSavePlant("no/such/folder/p.txt"), 0);
    EXPECT_EQ(CallSavePorts("no/such/folder/p.prt"), 0);
    // One message for each refusal above: no plant, an empty name, and a missing folder once for
    // the plant and once for the ports.
    EXPECT_EQ(drainCritical().size(), 4u);
}

// Name becomes part of the test's name, so it may hold only letters and digits. Line counts from 1
// and includes blank and comment lines.
struct BadFile {
    const char* Name;
    const char* Content;
    int Line; // the line the message must name, 0 for none
};

class MalformedPlantFiles : public Files, public ::testing::WithParamInterface<BadFile> {};

TEST_P(MalformedPlantFiles, LeaveThePlantAsItWas)
{
    zelk::TransferFunctionPlant t{};
    t.Num[0] = 2;
    t.Denom[0] = 1;
    t.Denom[1] = 3;
    t.DenomOrder = 1;
    t.Frequency = 10;
    ASSERT_TRUE(CallSetPlantTF(&t));
    const auto before = getPlant();
    drainInfo();

    write("bad.txt", GetParam().Content);
    EXPECT_EQ(CallLoadPlant("bad.txt"), 0);
    const auto critical = drainCritical();
    // Exactly one message, and an ASSERT because the lines below read critical[0].
    ASSERT_EQ(critical.size(), 1u);
    EXPECT_NE(critical[0].find("bad.txt"), std::string::npos) << critical[0];
    if (GetParam().Line > 0) {
        EXPECT_NE(critical[0].find("line " + std::to_string(GetParam().Line) + ":"), std::string::npos)
            << critical[0];
    }
    const auto after = getPlant();
    EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
}

#define PLEXA_HEAD "PLEXA-PLANT 1\nkind linear\nsize 1 1 1\ndiscrete 0\nfrequency 10\ninput 0 \"u\"\noutput 0 \"y\"\n"

// Each file is sound up to its one fault, and the number is the line of that fault. The last case
// has none: all its lines read well, but a state of -1 to the power 0.5 has no real derivative,
// which shows only when the whole plant is linearised.
INSTANTIATE_TEST_SUITE_P(
    Cases, MalformedPlantFiles,
    ::testing::Values(
        BadFile{"Empty", "", 0},
        BadFile{"WrongHeader", "PLANT 1\n", 1},
        BadFile{"FutureVersion", "PLEXA-PLANT 2\n", 1},
        BadFile{"UnknownKind", "PLEXA-PLANT 1\nkind fuzzy\n", 2},
        BadFile{"TooManyStates", "PLEXA-PLANT 1\nkind linear\nsize 13 1 1\n", 3},
        BadFile{"FrequencyZero", "PLEXA-PLANT 1\nkind linear\nsize 1 1 1\ndiscrete 0\nfrequency 0\n", 5},
        BadFile{"UnclosedName", "PLEXA-PLANT 1\nkind linear\nsize 1 1 1\ndiscrete 0\nfrequency 10\ninput 0 \"u\n", 6},
        BadFile{"NameTooLong",
                "PLEXA-PLANT 1\nkind linear\nsize 1 1 1\ndiscrete 0\nfrequency 10\ninput 0 \"tenletters\"\n", 6},
        BadFile{"ShortRow", PLEXA_HEAD "A\nB 1\nC 1\nD 0\n", 8},
        BadFile{"NotANumber", PLEXA_HEAD "A -1\nB one\nC 1\nD 0\n", 9},
        BadFile{"InfiniteNumber", PLEXA_HEAD "A -1\nB 1\nC inf\nD 0\n", 10},
        BadFile{"MissingRow", PLEXA_HEAD "A -1\nB 1\nC 1\n", 10},
        BadFile{"TrailingText", PLEXA_HEAD "A -1\nB 1\nC 1\nD 0\nE 5\n", 12},
        BadFile{"CommentsAreFineButTheRowIsNot", PLEXA_HEAD "# the A row\n\nA -1 2\nB 1\nC 1\nD 0\n", 10},
        BadFile{"NonlinearBadFlag",
                "PLEXA-PLANT 1\nkind nonlinear\nsize 1 1 1\ndiscrete 0\nfrequency 10\ninput 0 \"u\"\n"
                "output 0 \"y\"\neq 0\nstate 0 terms 1\nterm 1 powers 1 inputs 2\n",
                10},
        BadFile{"NonlinearTooManyTerms",
                "PLEXA-PLANT 1\nkind nonlinear\nsize 1 1 1\ndiscrete 0\nfrequency 10\ninput 0 \"u\"\n"
                "output 0 \"y\"\neq 0\nstate 0 terms 7\n",
                9},
        BadFile{"NonlinearNotLinearisable",
                "PLEXA-PLANT 1\nkind nonlinear\nsize 1 1 1\ndiscrete 0\nfrequency 10\ninput 0 \"u\"\n"
                "output 0 \"y\"\neq -1\nstate 0 terms 1\nterm 1 powers 0.5 inputs 0\noutput 0 terms 1\n"
                "term 1 powers 1 inputs 0\n",
                0}),
    [](const auto& row) { return std::string(row.param.Name); });

TEST_F(Files, MissingFileIsRefused)
{
    EXPECT_EQ(CallLoadPlant("absent.txt"), 0);
    EXPECT_EQ(CallLoadPorts("absent.prt"), 0);
    EXPECT_EQ(CallLoadPlant(""), 0);
    EXPECT_EQ(drainCritical().size(), 3u);
}

// A FIFO with no writer blocks a plain open for good, and the engine with
// it: loads refuse anything but a regular file before reading, at once.
TEST_F(Files, LoadingRefusesWhatIsNotARegularFile)
{
    ASSERT_EQ(::mkfifo("pipe", 0600), 0);
    fs::create_directory("folder");
    const struct {
        std::string Path;
        const char* Why;
    } cases[] = {
        {"pipe", "it is a FIFO, not a regular file"},
        {"folder", "it is a folder, not a regular file"},
        {"/dev/null", "it is a device, not a regular file"},
    };
    zelk::TransferFunctionPlant t{};
    t.Num[0] = 2;
    t.Denom[0] = 1;
    t.Frequency = 10;
    ASSERT_TRUE(CallSetPlantTF(&t));
    const auto before = getPlant();
    drainInfo();
    for (const auto& c : cases) {
        for (const bool plant : {true, false}) {
            SCOPED_TRACE(c.Path + (plant ? " as a plant" : " as a port map"));
            // The load runs on a second thread so that a blocked one can be timed. The lambda
            // holds c and plant by reference, which is sound because load.get() below ends the
            // thread's work within the same pass.
            auto load = std::async(std::launch::async, [&] {
                return plant ? CallLoadPlant(c.Path.c_str()) : CallLoadPorts(c.Path.c_str());
            });
            // On a timeout the blocked open has to be released, not just reported: both get() and
            // the destructor of a future from std::async wait for the thread, so the test would
            // hang.
            if (load.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
                ADD_FAILURE() << "the load is still waiting for the file";
                // A writer that comes and goes lets the blocked open finish.
                ::close(::open(c.Path.c_str(), O_WRONLY | O_NONBLOCK));
            }
            EXPECT_EQ(load.get(), 0);
            // Compares the whole list, which checks the text and also that there is one message
            // and no more.
            EXPECT_EQ(drainCritical(), std::vector<std::string>{std::string("Cannot load a ") +
                                                                 (plant ? "plant" : "port mapping") + " from " +
                                                                 c.Path + ": " + c.Why});
        }
    }
    const auto after = getPlant();
    EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
    EXPECT_TRUE(drainInfo().empty());
}

TEST_F(Files, PortMapRoundTrip)
{
    // 9.99 and -0.1 have no exact binary form, and the second port's name contains quotes, so both
    // numbers and names are put to the test.
    zelk::PseudoPortSpec a = analogSpec("u", "AI0", true, 9.99f, -0.1f);
    zelk::PseudoPortSpec d = digitalSpec("bits \"x\"", "DIO0", false, 15, 4);
    ASSERT_TRUE(CallAddPort(&a));
    ASSERT_TRUE(CallAddPort(&d));
    // Both tables start zeroed, so bytes that the call may leave alone, such as unused entries,
    // compare equal.
    zelk::PseudoPortTable before{};
    ASSERT_TRUE(CallGetPorts(&before));
    ASSERT_TRUE(CallSavePorts("map.prt"));
    ASSERT_TRUE(CallClearPorts());
    ASSERT_TRUE(CallLoadPorts("map.prt"));
    zelk::PseudoPortTable after{};
    ASSERT_TRUE(CallGetPorts(&after));
    EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
    EXPECT_TRUE(drainCritical().empty());
}

TEST_F(Files, MalformedPortMapsChangeNothing)
{
    zelk::PseudoPortSpec a{};
    setName(a.Name, "keep");
    setName(a.PhyPortName, "AO0");
    a.AnalogMax = 1;
    ASSERT_TRUE(CallAddPort(&a));
    drainInfo();
    const std::vector<std::pair<std::string, int>> cases = {
        {"PLEXA-PLANT 1\n", 1},
        {"PLEXA-PORTS 1\nport \"a\" \"AI0\" input analog 1 0\nport \"b\" \"AI9\" input analog 1 0\n", 3},
        {"PLEXA-PORTS 1\nport \"a\" \"AI0\" input analog 1 0\nport \"a\" \"AI1\" input analog 1 0\n", 3},
        {"PLEXA-PORTS 1\nport \"a\" \"DO0\" output digital 8 0\n", 2},
        {"PLEXA-PORTS 1\nport \"a\" \"AO0\" sideways analog 1 0\n", 2},
        {"PLEXA-PORTS 1\nport \"a\" \"AO0\" output analog 1\n", 2},
    };
    for (const auto& [content, line] : cases) {
        SCOPED_TRACE(content);
        write("bad.prt", content);
        EXPECT_EQ(CallLoadPorts("bad.prt"), 0);
        const auto critical = drainCritical();
        ASSERT_EQ(critical.size(), 1u);
        EXPECT_NE(critical[0].find("bad.prt"), std::string::npos);
        EXPECT_NE(critical[0].find("line " + std::to_string(line) + ":"), std::string::npos) << critical[0];
        zelk::PseudoPortTable t{};
        ASSERT_TRUE(CallGetPorts(&t));
        // One port still named "keep" shows both that the old table was not cleared and that no
        // port from the file was added.
        ASSERT_EQ(t.PortCount, 1);
        EXPECT_EQ(nameText(t.Ports[0].Name), "keep");
    }
}

TEST_F(Files, ExamplesLoad)
{
    // An absolute path, because the current directory is the test's temporary folder.
    const fs::path examples = fs::path(ZELK_SOURCE_DIR) / "examples";
    ASSERT_TRUE(CallLoadPlant((examples / "dc_motor.txt").c_str()));
    ASSERT_TRUE(CallLoadPorts((examples / "dc_motor.prt").c_str()));
    const auto p = getPlant();
    EXPECT_EQ(p.NumStates, 2);
    EXPECT_EQ(nameText(p.InputNames[0]), "u");
    EXPECT_EQ(nameText(p.OutputNames[0]), "y");
    zelk::PseudoPortTable t{};
    ASSERT_TRUE(CallGetPorts(&t));
    EXPECT_EQ(t.PortCount, 2);
    EXPECT_TRUE(CallIsReadyForExecution());
    EXPECT_TRUE(drainCritical().empty());
}

// A cut number still reads as a number ("-10" cut to "-1"), so a file cut
// inside its last line must not load: every such cut of the examples is
// refused with one message and leaves plant and mapping as they were. Cuts
// that fall just after a newline are not told apart from a whole file.
TEST_F(Files, ExamplesCutInsideALineAreRefused)
{
    zelk::TransferFunctionPlant t{};
    t.Num[0] = 2;
    t.Denom[0] = 1;
    t.Frequency = 10;
    ASSERT_TRUE(CallSetPlantTF(&t));
    zelk::PseudoPortSpec keep{};
    setName(keep.Name, "keep");
    setName(keep.PhyPortName, "AO1");
    keep.AnalogMax = 1;
    ASSERT_TRUE(CallAddPort(&keep));
    const auto plantBefore = getPlant();
    zelk::PseudoPortTable portsBefore{};
    ASSERT_TRUE(CallGetPorts(&portsBefore));
    // Drops the messages of the preparation, so that an empty queue at the end proves that no cut
    // was loaded.
    drainInfo();

    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(fs::path(ZELK_SOURCE_DIR) / "examples"))
        if (entry.path().extension() == ".txt" || entry.path().extension() == ".prt")
            files.push_back(entry.path());
    // A directory is listed in no fixed order; sorting makes each run go through the files alike.
    std::sort(files.begin(), files.end());
    ASSERT_GE(files.size(), 2u);
    for (const fs::path& file : files) {
        const std::string name = file.filename().string();
        const std::string whole = read(file.string());
        ASSERT_FALSE(whole.empty());
        ASSERT_EQ(whole.back(), '\n') << name << " itself must end with a newline";
        const bool isPlant = file.extension() == ".txt";
        int cuts = 0;
        // The full length is left out, since the whole file would load. For "a 1\nb 2\n", 8 bytes,
        // the lengths are 1 to 7 without 4, which ends in a newline: six cuts.
        for (std::size_t length = 1; length < whole.size(); ++length) {
            if (whole[length - 1] == '\n')
                continue;
            ++cuts;
            const std::string cut = whole.substr(0, length);
            SCOPED_TRACE(name + " cut to " + std::to_string(length) + " bytes");
            write("cut", cut);
            EXPECT_EQ(isPlant ? CallLoadPlant("cut") : CallLoadPorts("cut"), 0);
            const auto critical = drainCritical();
            ASSERT_EQ(critical.size(), 1u);
            const std::string lastLine = std::to_string(std::count(cut.begin(), cut.end(), '\n') + 1);
            // The exact text matters: a cut such as "PLEX" is also a wrong header, yet the message
            // must speak of the file's end.
            EXPECT_EQ(critical[0], std::string("Cannot load a ") + (isPlant ? "plant" : "port mapping") +
                                       " from cut: line " + lastLine +
                                       ": the file ends inside this line and may be incomplete; a hand-written "
                                       "file needs a newline after its last line");
            const auto plantAfter = getPlant();
            ASSERT_EQ(std::memcmp(&plantBefore, &plantAfter, sizeof plantBefore), 0);
            zelk::PseudoPortTable portsAfter{};
            ASSERT_TRUE(CallGetPorts(&portsAfter));
            ASSERT_EQ(std::memcmp(&portsBefore, &portsAfter, sizeof portsBefore), 0);
        }
        // Keeps the test from passing on a file too short to be cut in many places.
        EXPECT_GT(cuts, 20) << name;
    }
    EXPECT_TRUE(drainInfo().empty()) << "a cut file was taken";
}

TEST_F(Files, ExamplesRunAndReportTheirValues)
{
    const fs::path examples = fs::path(ZELK_SOURCE_DIR) / "examples";
    ASSERT_TRUE(CallLoadPlant((examples / "dc_motor.txt").c_str()));
    ASSERT_TRUE(CallLoadPorts((examples / "dc_motor.prt").c_str()));
    CallStartExecution();
    bool seen = false;
    zelk::IoSnapshot s{};
    // Polled as the panel polls, with store calls in between; up to 5 s.
    for (int i = 0; i < 500 && !seen; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        zelk::StateSpacePlant p{};
        EXPECT_TRUE(CallGetPlant(&p));
        drainInfo();
        if (CallHasIOMsgs()) {
            CallFetchIOMsg(&s);
            // A snapshot from time 0 would show only the start, so the loop waits for a later one.
            seen = s.TimeMs > 0;
        }
    }
    // Stopped before the first ASSERT, so a failure below does not leave the run going.
    CallStopExecution();
    ASSERT_TRUE(seen);
    ASSERT_EQ(s.NumIoInputs, 1);
    ASSERT_EQ(s.NumIoOutputs, 1);
    EXPECT_EQ(nameText(s.IoInputNames[0]), "u");
    EXPECT_EQ(nameText(s.IoOutputNames[0]), "y");
    // The value depends on when the snapshot was taken, so only its being a finite number can be
    // asked.
    EXPECT_TRUE(std::isfinite(s.IoOutputValues[0]));
}
