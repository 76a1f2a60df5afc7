// The FMU's parts before any run: the archive is unpacked safely or refused
// with its reason, the model description is read as the standard means it,
// the binary is loaded with the interface's functions and the instance
// makes the standard's calls and forwards the FMU's log.
#include "simengine/fmu/fmu_archive.h"
#include "simengine/fmu/fmu_plant.h"
#include "simengine/fmu/loaded_fmu.h"
#include "simengine/fmu/model_description.h"
#include "tests/simengine/fmu_zip.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

using namespace plexa::fmu;
using fmutest::ZipEntry;
namespace fs = std::filesystem;

namespace {

// The build passes this folder in as a macro. Tests only read from it: a changed archive goes to
// the test's own work folder, so one test cannot spoil the input of another.
const fs::path FmuDir = ZELK_FMU_DIR;

// Each test unpacks under a TMPDIR of its own, so it can see that nothing
// is left behind and nothing written beside it.
class FmuTest : public ::testing::Test {
protected:
    // The order matters: the root is placed with the system's own temporary folder before TMPDIR
    // is pointed at its "tmp" subfolder. The process id keeps test programs running at the same
    // time apart, and clearing the root first removes what a crashed run with the same id left.
    void SetUp() override
    {
        m_root = fs::temp_directory_path() / ("plexa-fmu-test-" + std::to_string(::getpid()));
        fs::remove_all(m_root);
        fs::create_directories(m_tmp = m_root / "tmp");
        fs::create_directories(m_work = m_root / "work");
        // Copied into a string because the pointer from getenv may not survive the setenv below.
        // An unset variable and an empty one are both kept as "", and TearDown then unsets it in
        // either case.
        m_oldTmp = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "";
        ::setenv("TMPDIR", m_tmp.c_str(), 1);
    }
    void TearDown() override
    {
        if (m_oldTmp.empty())
            ::unsetenv("TMPDIR");
        else
            ::setenv("TMPDIR", m_oldTmp.c_str(), 1);
        fs::remove_all(m_root);
    }
    // Looks only at the folder TMPDIR names. The archives a test writes lie in m_work beside it
    // and so do not count as leftovers.
    bool nothingLeft() const { return fs::is_empty(m_tmp); }

    // A built FMU with its description changed, entries dropped or added.
    fs::path variant(const std::string& from, const std::string& name,
                     const std::function<void(std::vector<ZipEntry>&)>& change)
    {
        // The archive is changed in memory and written under a new name in m_work. Variants of one
        // test exist side by side, so each needs a name of its own.
        auto entries = fmutest::readZip(FmuDir / from);
        change(entries);
        const fs::path file = m_work / name;
        fmutest::writeZip(file, entries);
        return file;
    }
    // Gives a reference into the entries, so a change lands in the archive that variant() writes;
    // it holds only until the vector grows or shrinks. Throwing when there is no description stops
    // a test from going on with an unchanged archive.
    static std::string& description(std::vector<ZipEntry>& entries)
    {
        for (auto& e : entries)
            if (e.Name == "modelDescription.xml")
                return e.Content;
        throw std::runtime_error("no description");
    }

    fs::path m_root, m_tmp, m_work;
    std::string m_oldTmp;
};

// Keeps each message as "Status: text", for example "OK: drop 1", and drops the middle argument.
// The loader gets its address, so each test declares the log before the FMU and it is destroyed
// after it.
struct Log : FmuLog {
    void fmuMessage(FmuStatus status, const char*, const char* text) noexcept override
    {
        Lines.push_back(std::string(statusName(status)) + ": " + text);
    }
    std::vector<std::string> Lines;
};

// Patches the unpacked size of every entry but the first in both headers,
// as a crafted archive claims what it likes.
std::string claimSize(std::string zip, std::uint32_t size)
{
    // The first header found in each pass is left alone, so the model description keeps its true
    // size. The flag is set again before the second pass because both kinds of header list the
    // entries from the start.
    bool first = true;
    auto put = [&](std::size_t at) {
        if (std::exchange(first, false))
            return;
        // Zip headers store numbers with the lowest byte first: 130 MiB is 0x08200000 and is
        // written as 00 00 20 08.
        for (int i = 0; i < 4; ++i)
            zip[at + i] = static_cast<char>((size >> (8 * i)) & 0xff);
    };
    // A local file header holds the unpacked size 22 bytes after its signature, the central
    // directory's header 24 bytes after. Both are patched so that the two places agree and a
    // reader meets the same claim whichever it trusts. Stepping on by 4 moves past the signature
    // just found.
    for (std::size_t at = 0; (at = zip.find("PK\x03\x04", at)) != std::string::npos; at += 4)
        put(at + 22);
    first = true;
    for (std::size_t at = 0; (at = zip.find("PK\x01\x02", at)) != std::string::npos; at += 4)
        put(at + 24);
    return zip;
}

// Put into the archives that must be refused for some other reason, so that a missing description
// cannot be what stops them.
const char* const MinimalDescription =
    "<?xml version=\"1.0\"?>\n<fmiModelDescription fmiVersion=\"2.0\" modelName=\"m\" guid=\"g\">\n"
    "<CoSimulation modelIdentifier=\"m\"/>\n</fmiModelDescription>\n";

} // namespace

TEST_F(FmuTest, UnpacksIntoAPrivateFolderRemovedWithIt)
{
    // The path is copied out of the inner block because the check for removal comes after both
    // owners, the extracted FMU and the one moved from it, have been destroyed.
    fs::path folder;
    {
        auto fmu = ExtractedFmu::extract(FmuDir / "lag2.fmu");
        ASSERT_TRUE(fmu) << fmu.why();
        folder = fmu->folder();
        // Shows that the unpacking follows TMPDIR, on which every nothingLeft() check in these
        // tests rests.
        EXPECT_EQ(folder.parent_path(), m_tmp);
        struct stat st {};
        ASSERT_EQ(::stat(folder.c_str(), &st), 0);
        // Only the owner may read, write or enter the folder, so other users of the machine can
        // neither see nor replace the library loaded from it.
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        EXPECT_TRUE(fs::is_regular_file(folder / "binaries/linux64/Lag.so"));
        EXPECT_NE(fmu->modelDescription().find("fmiModelDescription"), std::string::npos);
        ExtractedFmu moved = std::move(*fmu); // the folder follows its owner
        EXPECT_TRUE(fs::exists(folder));
    }
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_TRUE(nothingLeft());
}

TEST_F(FmuTest, LooksAtTheContentNotTheName)
{
    const fs::path renamed = m_work / "plant.txt";
    fs::copy_file(FmuDir / "lag3.fmu", renamed);
    EXPECT_TRUE(looksLikeZip(renamed));
    fmutest::writeFile(m_work / "lag.fmu", "PLEXA-PLANT 1\n");
    EXPECT_FALSE(looksLikeZip(m_work / "lag.fmu"));
    EXPECT_FALSE(looksLikeZip(m_work / "absent.fmu"));
}

// Every refused archive: the reason, nothing left in the temporary folder
// and nothing written outside it.
TEST_F(FmuTest, RefusesUnsafeOrBrokenArchives)
{
    const std::string good = fmutest::readFile(FmuDir / "lag2.fmu");
    // Bytes inside an entry's packed data changed: whichever way the
    // unpacking notices (CRC, inflate, size), the archive is damaged.
    std::string text;
    // The numbers vary from line to line, so the text does not shrink to almost nothing and the
    // packed data is long enough for the changes made below.
    for (int i = 0; i < 4000; ++i)
        text += "line " + std::to_string(i * 7919 % 1000) + "\n";
    fmutest::writeZip(m_work / "text.zip", {{"modelDescription.xml", MinimalDescription}, {"resources/t.txt", text}});
    std::string damaged = fmutest::readFile(m_work / "text.zip");
    // The first match is the name in the entry's local header, since the central directory comes
    // later. The name is 15 characters long, so 40 bytes on lies past it and inside the packed
    // data.
    const std::size_t data = damaged.find("resources/t.txt") + 40;
    // Eight bytes, 50 apart, are changed. An exclusive or with a non-zero value alters a byte
    // whatever it was, so none of the eight can stay the same by chance.
    for (std::size_t i = 0; i < 8; ++i)
        damaged[data + 50 * i] = static_cast<char>(damaged[data + 50 * i] ^ 0x55);
    // Two incompressible MiB that claim 130 MiB each: a plausible ratio, too much in all.
    std::string noise(1 << 20, '\0');
    // A fixed seed gives the same noise in every run. The unsigned arithmetic wraps by definition,
    // and the top byte is taken because the low bits of such a generator repeat after a short
    // while.
    std::uint32_t seed = 12345;
    for (char& c : noise)
        c = static_cast<char>((seed = seed * 1664525u + 1013904223u) >> 24);
    // With claimSize each noise entry claims about 130 times its packed size, below the limit of
    // 200, and 130 MiB, below the cap of 256. Only the sum, 260 MiB, is too much, so the row fails
    // if entries are checked one by one.
    fmutest::writeZip(m_work / "big.zip", {{"modelDescription.xml", MinimalDescription}, {"a.bin", noise}, {"b.bin", noise}});
    const std::string bigZip = fmutest::readFile(m_work / "big.zip");
    // Make writes the row's archive to the path it is given, and Why is a piece of text the reason
    // must contain. Some of the functions refer to the strings built above, which therefore have
    // to outlive the loop.
    struct Case {
        const char* Row;
        std::function<void(const fs::path&)> Make;
        std::string Why;
    } cases[] = {
        {"not a zip", [](const fs::path& f) { fmutest::writeFile(f, "PLEXA-PLANT 1\nkind fmu\n"); },
         "it is not a zip archive"},
        {"cut short", [&](const fs::path& f) { fmutest::writeFile(f, good.substr(0, good.size() / 2)); },
         "it is not a zip archive"},
        {"damaged data", [&](const fs::path& f) { fmutest::writeFile(f, damaged); }, "the zip archive is damaged"},
        {"absolute path",
         [](const fs::path& f) { fmutest::writeZip(f, {{"modelDescription.xml", MinimalDescription}, {"/tmp/x", "x"}}); },
         "the entry \"/tmp/x\" has an absolute path"},
        {"dot dot",
         [](const fs::path& f) {
             // The first ".." leads back from resources to the unpacking folder and the second
             // leads out of it, so the file would land in the temporary folder itself, where the
             // loop looks for it.
             fmutest::writeZip(f, {{"modelDescription.xml", MinimalDescription}, {"resources/../../escaped", "x"}});
         },
         "the entry \"resources/../../escaped\" leads out of its folder"},
        {"backslash dot dot",
         [](const fs::path& f) { fmutest::writeZip(f, {{"modelDescription.xml", MinimalDescription}, {"..\\escaped", "x"}}); },
         "leads out of its folder"},
        {"symbolic link",
         [](const fs::path& f) {
             // The content of a link entry is its target. Once unpacked, such a link would let a
             // path inside the folder reach a file outside it.
             fmutest::writeZip(f, {{"modelDescription.xml", MinimalDescription}, {"resources/link", "/etc/passwd", true}});
         },
         "the entry \"resources/link\" is a symbolic link"},
        {"over the size cap", [&](const fs::path& f) { fmutest::writeFile(f, claimSize(bigZip, 130u << 20)); },
         "it unpacks to more than 256 MiB"},
        {"absurd ratio",
         [](const fs::path& f) {
             // Eight MiB of zeros stay far below the cap of 256 MiB but pack to roughly a
             // thousandth of their size, so only the ratio can refuse them.
             fmutest::writeZip(f, {{"modelDescription.xml", MinimalDescription},
                                   {"resources/zeros", std::string(8 << 20, '\0')}});
         },
         "more than 200 times its packed size"},
        {"no description", [](const fs::path& f) { fmutest::writeZip(f, {{"binaries/linux64/m.so", "x"}}); },
         "it holds no modelDescription.xml"},
        {"description in a folder",
         [](const fs::path& f) { fmutest::writeZip(f, {{"sub/modelDescription.xml", MinimalDescription}}); },
         "it holds no modelDescription.xml"},
        {"entry twice",
         [](const fs::path& f) {
             // As text the two names differ, but the doubled slash makes no difference to the
             // path, so the second file would overwrite the first. The comparison has to be made
             // on the cleaned path, while the reason quotes the name as written.
             fmutest::writeZip(f, {{"modelDescription.xml", MinimalDescription}, {"a/b", "1"}, {"a//b", "2"}});
         },
         "the entry \"a//b\" appears twice"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Row);
        const fs::path file = m_work / "bad.fmu";
        c.Make(file);
        auto fmu = ExtractedFmu::extract(file);
        // Has to end the test when an archive is accepted, because the next line asks for the
        // reason of a refusal.
        ASSERT_FALSE(fmu);
        EXPECT_NE(fmu.why().find(c.Why), std::string::npos) << fmu.why();
        EXPECT_TRUE(nothingLeft());
        // The unpacking folder lies directly in m_tmp, so one level out is m_tmp and two levels
        // out is m_root. Both are searched for the file.
        EXPECT_FALSE(fs::exists(m_root / "escaped"));
        EXPECT_FALSE(fs::exists(m_tmp / "escaped"));
        fs::remove(file);
    }
}

namespace {

struct DescriptionCase {
    const char* Row;
    std::string Xml;
    std::string Why; // empty: accepted
};

std::string fmi3(const std::string& variables, const std::string& structure = "", const std::string& more = "")
{
    return "<?xml version=\"1.0\"?>\n<fmiModelDescription fmiVersion=\"3.0\" modelName=\"m\" instantiationToken=\"t\">\n"
           "<CoSimulation modelIdentifier=\"m\"/>\n" +
           more + "<ModelVariables>\n" + variables + "</ModelVariables>\n<ModelStructure>\n" + structure +
           "</ModelStructure>\n</fmiModelDescription>\n";
}

} // namespace

// Version 3.1 is the one accepted row, although it has no interface and no variables: reading does
// not ask for them, and a missing interface is refused later, on loading. The model identifier is
// checked here because it becomes the file name of the library, and "../evil" would lead to
// another folder.
TEST(ModelDescription, RefusesWhatItCannotRead)
{
    const DescriptionCase cases[] = {
        {"not well-formed", "<?xml version=\"1.0\"?>\n<fmiModelDescription fmiVersion=\"2.0\">\n<CoSimulation>\n</fmiModelDescription>\n",
         "it is not well-formed XML: line 4: "},
        {"not a description", "<model/>", "line 1: the root element is <model>"},
        {"version 1.0", "<fmiModelDescription fmiVersion=\"1.0\"/>", "fmiVersion \"1.0\" is neither 2.0 nor 3.x"},
        {"version 2.1", "<fmiModelDescription fmiVersion=\"2.1\"/>", "fmiVersion \"2.1\" is neither"},
        {"version 3.1", "<fmiModelDescription fmiVersion=\"3.1\"/>", ""},
        {"clock", fmi3("<Float64 name=\"a\" valueReference=\"1\"/>\n<Clock name=\"tick\" valueReference=\"2\" causality=\"input\"/>\n"),
         "line 6: the variable \"tick\" is a clock; FMI 3.0 clocks are not supported"},
        {"no value reference", fmi3("<Float64 name=\"a\"/>\n"), "line 5: the variable \"a\" has no valid valueReference"},
        {"unknown causality", fmi3("<Float64 name=\"a\" valueReference=\"1\" causality=\"sideways\"/>\n"),
         "unknown causality \"sideways\""},
        {"derivative of nothing", fmi3("<Float64 name=\"d\" valueReference=\"1\" derivative=\"9\"/>\n"),
         "line 5: the variable \"d\" is the derivative of a variable that does not exist"},
        {"structure names nothing", fmi3("<Float64 name=\"a\" valueReference=\"1\"/>\n", "<ContinuousStateDerivative valueReference=\"7\"/>\n"),
         "names no variable"},
        {"size from no integer", fmi3("<Float64 name=\"a\" valueReference=\"1\"><Dimension valueReference=\"5\"/></Float64>\n"),
         "takes its size from value reference 5"},
        {"library path", "<fmiModelDescription fmiVersion=\"2.0\"><CoSimulation modelIdentifier=\"../evil\"/></fmiModelDescription>",
         "is not a file name"},
        {"experiment not a number", "<fmiModelDescription fmiVersion=\"2.0\"><DefaultExperiment stepSize=\"fast\"/></fmiModelDescription>",
         "the default experiment's stepSize \"fast\" is not a number"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Row);
        auto md = readModelDescription(c.Xml);
        if (c.Why.empty()) {
            EXPECT_TRUE(md) << md.why();
            continue;
        }
        ASSERT_FALSE(md);
        EXPECT_NE(md.why().find(c.Why), std::string::npos) << md.why();
    }
}

// The array x takes its size from the start value of n, which is 3, and dx names x as its state by
// value reference 1. The enumeration's declared type "E" is defined nowhere in this text, which
// does not stop the reading.
TEST(ModelDescription, ReadsFmi3TypesArraysStatesAndIndicators)
{
    const std::string xml = fmi3(
        "<UInt64 name=\"n\" valueReference=\"10\" causality=\"structuralParameter\" variability=\"fixed\" start=\"3\"/>\n"
        "<Float64 name=\"x\" valueReference=\"1\" causality=\"output\" start=\"1 2 3\"><Dimension valueReference=\"10\"/></Float64>\n"
        "<Float64 name=\"dx\" valueReference=\"2\" derivative=\"1\"><Dimension start=\"3\"/></Float64>\n"
        "<Int8 name=\"i\" valueReference=\"3\" causality=\"input\"/>\n"
        "<Boolean name=\"b\" valueReference=\"4\" causality=\"output\"/>\n"
        "<Enumeration name=\"e\" valueReference=\"5\" declaredType=\"E\" causality=\"input\"/>\n"
        "<Binary name=\"blob\" valueReference=\"6\" causality=\"output\"/>\n"
        "<Float32 name=\"z\" valueReference=\"7\"><Dimension start=\"2\"/></Float32>\n",
        "<Output valueReference=\"1\"/>\n<ContinuousStateDerivative valueReference=\"2\"/>\n<EventIndicator valueReference=\"7\"/>\n",
        "<ModelExchange modelIdentifier=\"me\" providesDirectionalDerivatives=\"true\"/>\n"
        "<DefaultExperiment startTime=\"0\" stopTime=\"20\" stepSize=\"1e-2\"/>\n");
    auto md = readModelDescription(xml);
    ASSERT_TRUE(md) << md.why();
    EXPECT_EQ(md->Version, FmiVersion::V3);
    EXPECT_TRUE(md->CoSimulation.Offered);
    // Each interface has its own capabilities: the flag is given for model exchange only, and must
    // not show up for co-simulation, where a missing attribute means false.
    EXPECT_FALSE(md->CoSimulation.ProvidesDirectionalDerivatives);
    EXPECT_EQ(md->ModelExchange.ModelIdentifier, "me");
    EXPECT_TRUE(md->ModelExchange.ProvidesDirectionalDerivatives);
    EXPECT_EQ(md->Experiment.StepSize, 0.01);
    EXPECT_EQ(md->Experiment.StopTime, 20.0);
    EXPECT_FALSE(md->Experiment.Tolerance);
    // Counts elements, not variables: x is a single state variable with three elements, so there
    // are three states and one entry in States. The indicator z counts as two in the same way.
    EXPECT_EQ(md->NumStates, 3u);
    EXPECT_EQ(md->NumEventIndicators, 2u);
    ASSERT_EQ(md->States.size(), 1u);
    EXPECT_EQ(md->Variables[md->States[0]].Name, "x");
    EXPECT_EQ(md->find("x")->Elements, 3u);
    EXPECT_EQ(md->find("i")->Type, ValueType::Int8);
    // FMI 3.0 passes enumerations as 64-bit integers, so they share that type here.
    EXPECT_EQ(md->find("e")->Type, ValueType::Int64);
    EXPECT_EQ(md->find("blob")->Type, ValueType::Binary);
    EXPECT_EQ(md->find("z")->Type, ValueType::Float32);
    EXPECT_EQ(md->find("n")->Cause, Causality::StructuralParameter);
}

// States and Derivatives run in parallel: entry 1 is "current" in one and "der(current)" in the
// other. Token holds what version 2.0 calls the guid, and start values stay text until they are
// set on an instance.
TEST(ModelDescription, ReadsFmi2StatesFromTheStructure)
{
    auto md = readModelDescription(fmutest::readFile(ZELK_SOURCE_DIR "/examples/fmu/dc_motor.xml"));
    ASSERT_TRUE(md) << md.why();
    EXPECT_EQ(md->Version, FmiVersion::V2);
    EXPECT_EQ(md->Token, "{plexa-example-dc-motor}");
    EXPECT_EQ(md->NumStates, 2u);
    EXPECT_EQ(md->Variables[md->States[0]].Name, "y");
    EXPECT_EQ(md->Variables[md->States[1]].Name, "current");
    EXPECT_EQ(md->Variables[md->Derivatives[1]].Name, "der(current)");
    EXPECT_TRUE(md->ModelExchange.ProvidesDirectionalDerivatives);
    EXPECT_EQ(md->find("u")->Cause, Causality::Input);
    EXPECT_EQ(md->find("u")->Start, "0");
    auto events = readModelDescription(fmutest::readFile(ZELK_SOURCE_DIR "/tests/simengine/fmus/sawtooth2.xml"));
    ASSERT_TRUE(events) << events.why();
    EXPECT_EQ(events->NumEventIndicators, 1u);
    EXPECT_EQ(events->find("count")->Type, ValueType::Int32);
}

TEST_F(FmuTest, RefusesWhatCannotBeLoadedOrInstantiated)
{
    // A library that does load but does not have all the functions, so this row gets further than
    // the one whose binary is plain text.
    const std::string incomplete = fmutest::readFile(FmuDir / "fmu_incomplete.so");
    struct Case {
        const char* Row;
        fs::path File;
        // Left empty, the choice of interface is up to the loader; a value asks for that interface
        // and no other.
        std::optional<FmuInterface> Wanted;
        std::string Why;
    } cases[] = {
        {"no binary", variant("lag2.fmu", "nobin.fmu", [](auto& e) { std::erase_if(e, [](auto& x) { return x.Name.find("binaries") == 0; }); }),
         {}, "it has no binary for this platform: binaries/linux64/Lag.so is missing"},
        {"no FMI 3.0 binary", variant("lag3.fmu", "nobin3.fmu", [](auto& e) { std::erase_if(e, [](auto& x) { return x.Name.find("binaries") == 0; }); }),
         {}, "binaries/x86_64-linux/Lag.so is missing"},
        {"binary does not load",
         variant("lag2.fmu", "junk.fmu", [](auto& e) { for (auto& x : e) if (x.Name == "binaries/linux64/Lag.so") x.Content = "not an ELF file"; }),
         {}, "its binary does not load: "},
        {"missing function",
         variant("lag2.fmu", "incomplete.fmu", [&](auto& e) { for (auto& x : e) if (x.Name == "binaries/linux64/Lag.so") x.Content = incomplete; }),
         {}, "its binary lacks the function fmi2FreeInstance that the co-simulation interface needs"},
        {"interface absent",
         variant("lag3.fmu", "cs_only.fmu", [](auto& e) { fmutest::replaceAll(description(e), "<ModelExchange", "<Ignored"); }),
         FmuInterface::ModelExchange, "it offers no model exchange interface"},
        {"scheduled execution only",
         variant("lag3.fmu", "se.fmu", [](auto& e) {
             // Model exchange is turned into scheduled execution and co-simulation into an element
             // the reader does not know, which leaves scheduled execution as the only interface on
             // offer.
             fmutest::replaceAll(description(e), "<ModelExchange", "<ScheduledExecution");
             fmutest::replaceAll(description(e), "<CoSimulation", "<Ignored");
         }),
         {}, "it offers only scheduled execution, which the engine does not run"},
        {"wrong guid",
         variant("lag2.fmu", "guid.fmu", [](auto& e) { fmutest::replaceAll(description(e), "{plexa-test-lag}", "{other}"); }),
         {}, "the FMU refused to be instantiated: fmi2Instantiate returned no instance: the guid {other} is not this model's"},
        {"wrong token",
         variant("lag3.fmu", "token.fmu", [](auto& e) { fmutest::replaceAll(description(e), "{plexa-test-lag}", "{other}"); }),
         FmuInterface::ModelExchange, "fmi3InstantiateModelExchange returned no instance: the instantiation token is not this model's"},
        {"bad description",
         variant("lag2.fmu", "xml.fmu", [](auto& e) { fmutest::replaceAll(description(e), "</ModelVariables>", ""); }),
         {}, "modelDescription.xml: it is not well-formed XML: line "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Row);
        Log log;
        auto fmu = LoadedFmu::load(c.File, c.Wanted, &log);
        ASSERT_FALSE(fmu);
        EXPECT_NE(fmu.why().find(c.Why), std::string::npos) << fmu.why();
        // The rows fail at different stages, from reading the description to creating the
        // instance, and each has to take the unpacked folder away again.
        EXPECT_TRUE(nothingLeft());
    }
}

// The instance's calls, through both versions and both interfaces: the lag
// stepped by co-simulation follows its exact response, model exchange
// gives its derivative and directional derivatives, a parameter that the
// model refuses stops initialisation with the model's own message.
TEST_F(FmuTest, InstanceMakesTheStandardsCalls)
{
    for (const char* name : {"lag2.fmu", "lag3.fmu"}) {
        SCOPED_TRACE(name);
        Log log;
        {
            auto fmu = LoadedFmu::load(FmuDir / name, std::nullopt, &log);
            ASSERT_TRUE(fmu) << fmu.why();
            // These FMUs offer both interfaces, and without a wish the loader takes co-simulation.
            EXPECT_EQ((*fmu)->kind(), FmuInterface::CoSimulation);
            FmuInstance& in = (*fmu)->instance();
            // A binding names the type and value reference of what is passed: 1 is the input u and
            // 2 the output y in both FMU versions.
            auto inputs = in.bind({{ValueType::Float64, 1, 1}});
            auto outputs = in.bind({{ValueType::Float64, 2, 1}});
            ASSERT_TRUE(inputs && outputs);
            ASSERT_TRUE(in.enterInitialization(0.0, std::nullopt));
            ASSERT_TRUE(in.exitInitialization());
            // The output starts at a value the model cannot give, so a read that stores nothing is
            // noticed. For the same reason stop is true before each step and has to be cleared by
            // it.
            double u = 1.0, y = -1.0;
            ASSERT_TRUE(in.write(*inputs, &u));
            for (int k = 0; k < 10; ++k) {
                bool stop = true;
                ASSERT_TRUE(in.doStep(k * 0.01, 0.01, stop));
                EXPECT_FALSE(stop);
            }
            ASSERT_TRUE(in.read(*outputs, &y));
            // Ten steps of 0.01 s reach 0.1 s, where a lag of 0.5 s answers a unit step with 1 -
            // exp(-0.2), about 0.1813. Simple Euler steps would give about 0.1829, far outside the
            // tolerance.
            EXPECT_NEAR(y, 1.0 - std::exp(-0.1 / 0.5), 1e-12);
            ASSERT_TRUE(in.terminate());
            // Resetting brings the output back to its start value, which is read before any new
            // initialisation.
            ASSERT_TRUE(in.reset());
            ASSERT_TRUE(in.read(*outputs, &y));
            EXPECT_EQ(y, 0.0);
        }
        auto me = LoadedFmu::load(FmuDir / name, FmuInterface::ModelExchange, &log);
        ASSERT_TRUE(me) << me.why();
        FmuInstance& in = (*me)->instance();
        ASSERT_TRUE(in.enterInitialization(0.0, 2.0));
        ASSERT_TRUE(in.exitInitialization());
        EventUpdate update;
        // Model exchange is in event mode after initialisation. The discrete states have to
        // settle, with no further iteration asked for, before continuous time may begin and states
        // be set.
        ASSERT_TRUE(in.updateDiscreteStates(update));
        EXPECT_FALSE(update.NeedsAnotherIteration);
        ASSERT_TRUE(in.enterContinuousTimeMode());
        const double x = 0.25;
        double dx = 0.0;
        ASSERT_TRUE(in.setStates(&x, 1));
        ASSERT_TRUE(in.getDerivatives(&dx, 1));
        // With the input at 0 and the state at 0.25 the derivative is (0 - 0.25) / 0.5 = -0.5.
        EXPECT_DOUBLE_EQ(dx, -0.5);
        ASSERT_TRUE(in.hasDirectionalDerivatives());
        // The unknown is der(y), with value reference 3; the knowns are y and u, in that order.
        // The seed of 0 for y and 1 for u leaves only the effect of u in the result.
        const std::uint32_t unknown = 3, knowns[] = {2, 1};
        const double seed[] = {0.0, 1.0};
        double sensitivity = 0.0;
        ASSERT_TRUE(in.directionalDerivative(&unknown, 1, knowns, 2, seed, &sensitivity));
        EXPECT_DOUBLE_EQ(sensitivity, 2.0); // d der(y) / d u = gain / tau
        EXPECT_TRUE(log.Lines.empty());
    }
    for (const char* name : {"lag_param2.fmu", "lag_param3.fmu"}) {
        SCOPED_TRACE(name);
        Log log;
        auto fmu = LoadedFmu::load(FmuDir / name, std::nullopt, &log);
        ASSERT_TRUE(fmu) << fmu.why();
        FmuInstance& in = (*fmu)->instance();
        const ModelDescription& md = (*fmu)->description();
        // The text is refused before initialisation and the instance stays usable, as the next
        // valid value is accepted. Zero is a proper number, so only the model itself can object to
        // it, and it does so on leaving initialisation.
        EXPECT_FALSE(in.setStart(*md.find("tau"), "fast"));
        EXPECT_NE(in.setStart(*md.find("tau"), "fast").why().find("the value \"fast\" of \"tau\" is not a number"),
                  std::string::npos);
        ASSERT_TRUE(in.setStart(*md.find("tau"), "0"));
        ASSERT_TRUE(in.enterInitialization(0.0, std::nullopt));
        ASSERT_FALSE(in.exitInitialization());
        const std::string v = md.Version == FmiVersion::V2 ? "fmi2" : "fmi3";
        // The failure joins the function's name for the FMU's version, the status it returned and
        // the message the model logged. The same message also reaches the log, once.
        EXPECT_EQ(in.failure(), v + "ExitInitializationMode returned Error: tau must be positive");
        ASSERT_EQ(log.Lines.size(), 1u);
        EXPECT_EQ(log.Lines[0], "Error: tau must be positive");
    }
}

TEST_F(FmuTest, ForwardsTheLogAndTheTerminateRequest)
{
    for (const char* name : {"sawtooth2.fmu", "sawtooth3.fmu"}) {
        SCOPED_TRACE(name);
        Log log;
        auto fmu = LoadedFmu::load(FmuDir / name, std::nullopt, &log);
        ASSERT_TRUE(fmu) << fmu.why();
        FmuInstance& in = (*fmu)->instance();
        ASSERT_TRUE(in.setStart(*(*fmu)->description().find("stopAfter"), "2"));
        // The parameter is an integer, so 1.5 is refused and not rounded. The value 2 set before
        // stays in force, as the stop after the second drop shows.
        EXPECT_FALSE(in.setStart(*(*fmu)->description().find("stopAfter"), "1.5"));
        // One array of doubles carries both values in the order bound, the rate first and the drop
        // count second. The integer is converted on the way in and out.
        auto io = in.bind({{ValueType::Float64, 1, 1}, {ValueType::Int32, 4, 1}});
        ASSERT_TRUE(io);
        ASSERT_TRUE(in.enterInitialization(0.0, std::nullopt));
        ASSERT_TRUE(in.exitInitialization());
        double values[2] = {4.0, 0.0};
        ASSERT_TRUE(in.write(*io, values));
        bool stop = false;
        int steps = 0;
        // The limit of 100 steps ends the loop if the FMU never asks to stop. The counter is
        // raised inside the call, after its old value has given the step's start time.
        while (!stop && steps < 100)
            ASSERT_TRUE(in.doStep(steps++ * 0.1, 0.1, stop));
        EXPECT_TRUE(stop);
        // The first drop comes at 0.25 s, within the third step, and the second at 0.5 s, the end
        // of the step that starts at 0.4 s.
        EXPECT_EQ(steps, 5); // 4 per second: the second drop at 0.5 s
        ASSERT_TRUE(in.read(*io, values));
        EXPECT_EQ(values[1], 2.0);
        EXPECT_EQ(log.Lines, (std::vector<std::string>{"OK: drop 1", "OK: drop 2"}));
    }
}

// Names as the panel shows them: cut to 9 characters, each unique.
TEST(ShownNames, CutToNineAndMadeUnique)
{
    // The limit counts bytes: the two-byte degree sign would be split at nine, so it is left out
    // whole. Names that are equal once cut keep seven characters and get "~" and a number, which
    // skips one already in use: "abcdefg~1" exists, so numbering goes on from 2. A space at the
    // cut is dropped before names are compared.
    const struct {
        const char* Row;
        std::vector<std::string> Names, Shown;
    } cases[] = {
        {"short names stay", {"u", "y", "x[1]"}, {"u", "y", "x[1]"}},
        {"long name cut", {"temperature"}, {"temperatu"}},
        {"cuts that collide", {"temperature_in", "temperature_out", "y"}, {"tempera~1", "tempera~2", "y"}},
        {"numbered name taken", {"abcdefghij", "abcdefghik", "abcdefg~1"}, {"abcdefg~2", "abcdefg~3", "abcdefg~1"}},
        {"no space at the cut", {"speed of motor"}, {"speed of"}},
        {"collide after the space goes", {"speed of motor", "speed of pump"}, {"speed o~1", "speed o~2"}},
        {"not inside a character", {"abcdefgh\xc2\xb0"}, {"abcdefgh"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Row);
        EXPECT_EQ(shownNames(c.Names), c.Shown);
    }
}
