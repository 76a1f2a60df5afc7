// CallWriteCsv through the library's C export: the file's bytes, names that
// need quoting, gaps, and refusals that name the file and the reason and
// leave no file behind.
#include "tests/simengine/c_engine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

using namespace enginetest;
namespace fs = std::filesystem;

namespace {

// The process id in the folder name keeps test processes running at the same time apart. Teardown
// removes the folder with whatever a test left in it; a symbolic link is removed itself, not its
// target.
class Csv : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = fs::temp_directory_path() / ("plexa_csv_" + std::to_string(::getpid()));
        fs::create_directories(m_dir);
        resetEngine();
    }
    void TearDown() override { fs::remove_all(m_dir); }

    std::string path(const char* name) const { return (m_dir / name).string(); }
    // Binary mode keeps line endings as they are on disk. A file that can't be opened reads as an
    // empty string.
    static std::string read(const std::string& name)
    {
        std::ifstream in(name, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    fs::path m_dir;
};

} // namespace

// The names are one more than the signals, as the time column comes first. Values lie row by row,
// so the second row is {2, NAN, 3} and its NaN becomes the empty field in "1.5,2,,3". A name
// holding a comma or a quote is put in quotes, with inner quotes doubled.
TEST_F(Csv, WritesTheHeaderAndRowsExactly)
{
    const char* names[] = {"time_s", "u", "speed, rad/s", "say \"hi\""};
    const double times[] = {0.001, 1.5, 2};
    const float values[] = {0.1f, -7.25f, 1e-8f, //
                            2, NAN, 3,          //
                            0, 0.5f, -0.f};
    const std::string file = path("span.csv");
    ASSERT_EQ(CallWriteCsv(file.c_str(), names, times, values, 3, 3), 1);
    EXPECT_EQ(read(file), "time_s,u,\"speed, rad/s\",\"say \"\"hi\"\"\"\n"
                          "0.001,0.1,-7.25,1e-08\n"
                          "1.5,2,,3\n"
                          "2,0,0.5,-0\n");
    EXPECT_TRUE(drainCritical().empty());
    EXPECT_EQ(drainInfo(), std::vector<std::string>{"CSV written to " + file + " (3 rows of 3 signals)"});
}

TEST_F(Csv, NoRowsIsTheHeaderAlone)
{
    const char* names[] = {"time_s", "y"};
    const std::string file = path("empty.csv");
    // With no rows, null pointers for times and values are accepted; with one row, a null pointer
    // for times is refused in the next test.
    ASSERT_EQ(CallWriteCsv(file.c_str(), names, nullptr, nullptr, 0, 1), 1);
    EXPECT_EQ(read(file), "time_s,y\n");
}

TEST_F(Csv, RefusalsNameTheFileAndTheReason)
{
    const char* names[] = {"time_s", "y"};
    const char* noName[] = {"time_s", nullptr};
    const double times[] = {0};
    const float values[] = {1};
    const std::string file = path("bad.csv");
    const std::string gone = path("no/such/folder/x.csv");
    struct Case {
        std::string Name;
        std::uint8_t Result;
        std::string Message;
    };
    // The calls run while this array is built, in the order written, as a braced list guarantees.
    // Their messages therefore queue up in the same order and can be compared in one go below.
    const Case cases[] = {
        {"no file name", CallWriteCsv("", names, times, values, 1, 1),
         "Cannot write CSV to a file: no file name given"},
        {"no column", CallWriteCsv(file.c_str(), names, times, values, 1, 0),
         "Cannot write CSV to " + file + ": the column count 0 is outside 1 to 64"},
        {"negative rows", CallWriteCsv(file.c_str(), names, times, values, -1, 1),
         "Cannot write CSV to " + file + ": the row count -1 is outside 0 to 10000000"},
        {"no values", CallWriteCsv(file.c_str(), names, nullptr, values, 1, 1),
         "Cannot write CSV to " + file + ": no names or values given"},
        {"a name missing", CallWriteCsv(file.c_str(), noName, times, values, 1, 1),
         "Cannot write CSV to " + file + ": column 1 has no name"},
        {"folder missing", CallWriteCsv(gone.c_str(), names, times, values, 1, 1),
         "Cannot write CSV to " + gone + ": No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(c.Result, 0);
    }
    std::vector<std::string> expected;
    for (const Case& c : cases)
        expected.push_back(c.Message);
    EXPECT_EQ(drainCritical(), expected);
    EXPECT_FALSE(fs::exists(file));
    // The empty folder also rules out a side file left over under another name.
    EXPECT_TRUE(fs::is_empty(m_dir));
}

// A full disk: the write fails, the critical message says so, and no file
// (nor its side file) is left.
TEST_F(Csv, FullDiskIsRefused)
{
    // The device exists on Linux but not on every system, so the test is skipped where it is
    // absent.
    if (!fs::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    const fs::path link = m_dir / "full.csv.part";
    // Writes through the link reach a device that fails them with "No space left on device", so no
    // disk has to be filled. The link must have the exact name of the side file, the target name
    // plus ".part", and exist before the call.
    fs::create_symlink("/dev/full", link); // the side file the engine writes first
    const char* names[] = {"time_s", "y"};
    const double times[] = {0};
    const float values[] = {1};
    const std::string file = path("full.csv");
    EXPECT_EQ(CallWriteCsv(file.c_str(), names, times, values, 1, 1), 0);
    const auto critical = drainCritical();
    ASSERT_EQ(critical.size(), 1u);
    EXPECT_EQ(critical[0], "Cannot write CSV to " + file + ": the file could not be written: No space left on device");
    EXPECT_FALSE(fs::exists(file));
}
