// CallFetchIOHistory through the library's C export: the example motor's
// every step, beside the snapshots the monitor fetches, and its refusals.
#include "tests/simengine/c_engine.h"

#include <gtest/gtest.h>

#include <chrono>
#include <dlfcn.h>
#include <filesystem>
#include <thread>
#include <vector>

namespace {

using namespace enginetest;
namespace fs = std::filesystem;

// TearDown runs even when an ASSERT ends a test early, so a run that was started does not go on
// into the next test.
class IoHistoryRoutine : public ::testing::Test {
protected:
    void SetUp() override { resetEngine(); }
    void TearDown() override { CallTerminate(); }
};

TEST_F(IoHistoryRoutine, IsExportedBesideTheFortyUnderItsName)
{
    // A null name gives a handle for the program itself together with the libraries loaded with
    // it. dlsym looks for the exact string, so a C++ mangled name would not be found, and the
    // address must be that of the function linked here.
    void* self = dlopen(nullptr, RTLD_NOW);
    ASSERT_NE(self, nullptr);
    EXPECT_EQ(dlsym(self, "CallFetchIOHistory"), reinterpret_cast<void*>(&CallFetchIOHistory));
    dlclose(self);
}

TEST_F(IoHistoryRoutine, NothingBeforeARunAndNoRecordsIsRefused)
{
    zelk::IoSnapshot rows[8]{};
    EXPECT_EQ(CallFetchIOHistory(rows, 8), 0);
    EXPECT_EQ(CallFetchIOHistory(rows, 0), 0);
    EXPECT_EQ(CallFetchIOHistory(rows, -3), 0);
    // A count of zero or less gives 0 without a message; only the null pointer is reported.
    // Draining here also makes the exact comparison below see the null call's message alone.
    EXPECT_TRUE(drainCritical().empty());
    EXPECT_EQ(CallFetchIOHistory(nullptr, 8), 0);
    EXPECT_EQ(drainCritical(), std::vector<std::string>{"Cannot hand over the IO history: no records given"});
}

// The motor runs at 100 Hz: every step is a row, 10 ms apart, while the
// monitor's snapshots come as before.
TEST_F(IoHistoryRoutine, ExampleMotorGivesEveryStepWhileSnapshotsGoOn)
{
    const fs::path examples = fs::path(ZELK_SOURCE_DIR) / "examples";
    ASSERT_TRUE(CallLoadPlant((examples / "dc_motor.txt").c_str()));
    ASSERT_TRUE(CallLoadPorts((examples / "dc_motor.prt").c_str()));
    CallStartExecution();
    std::vector<zelk::IoSnapshot> rows;
    int snapshots = 0;
    zelk::IoSnapshot batch[64];
    for (int tick = 0; tick < 8; ++tick) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (CallHasIOMsgs()) {
            zelk::IoSnapshot s{};
            CallFetchIOMsg(&s);
            ++snapshots;
        }
        // Each call hands over at most 64 rows, so it is repeated until it gives 0. The batch is
        // overwritten each time, which is why the rows are copied out first.
        for (std::int32_t n; (n = CallFetchIOHistory(batch, 64)) > 0;) {
            ASSERT_LE(n, 64);
            rows.insert(rows.end(), batch, batch + n);
        }
    }
    CallStopExecution();
    // Picks up the steps made between the last tick and the stop.
    for (std::int32_t n; (n = CallFetchIOHistory(batch, 64)) > 0;)
        rows.insert(rows.end(), batch, batch + n);
    EXPECT_GT(snapshots, 0);
    // Eight waits of 50 ms come to about 40 steps at 100 Hz. Asking for more than 10 leaves room
    // for a slow machine.
    ASSERT_GT(rows.size(), 10u);
    for (std::size_t r = 0; r < rows.size(); ++r) {
        // Row 0 is at 0 ms and row 7 at 70 ms. A lost, doubled or swapped row shifts the times and
        // fails at the first row concerned.
        ASSERT_EQ(rows[r].TimeMs, static_cast<std::int32_t>(r) * 10) << "row " << r;
        ASSERT_EQ(rows[r].NumIoInputs, 1);
        ASSERT_EQ(rows[r].NumIoOutputs, 1);
        ASSERT_EQ(nameText(rows[r].IoInputNames[0]), "u");
        ASSERT_EQ(nameText(rows[r].IoOutputNames[0]), "y");
    }
}

} // namespace
