// The info and critical queues and their log files, through the C routines.
#include "tests/simengine/c_engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <unistd.h>

using namespace enginetest;
namespace fs = std::filesystem;

namespace {

// Each test gets its own folder and a reset engine. The engine is terminated before the folder is
// removed, because a log may still be open in it.
class Messages : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = fs::temp_directory_path() / ("plexa_messages_" + std::to_string(::getpid()));
        fs::create_directories(m_dir);
        resetEngine();
    }
    void TearDown() override
    {
        CallTerminate();
        fs::remove_all(m_dir);
    }
    std::string path(const char* name) const { return (m_dir / name).string(); }

    static std::vector<std::string> lines(const std::string& file)
    {
        std::ifstream in(file);
        std::vector<std::string> out;
        for (std::string line; std::getline(in, line);)
            out.push_back(line);
        return out;
    }

    fs::path m_dir;
};

// Posts exactly one critical message, and its text holds the word "nothing", the port that is not
// there. The tests count and search for it.
void refuseOnce()
{
    CallRemovePort("nothing");
}

// Tells the parameterized log test below which of the two queues and log files it works on.
enum class MessageKindCase { Info, Critical };

} // namespace

TEST_F(Messages, InitDllSaysTheEngineIsReady)
{
    // The comparison is with the whole list, so the reset in SetUp must leave no info message of
    // its own behind.
    InitDll();
    EXPECT_EQ(drainInfo(), std::vector<std::string>{"Simulated engine ready: device SIMDAQ"});
    EXPECT_TRUE(drainCritical().empty());
}

TEST_F(Messages, FetchSaysWhetherAnotherWaits)
{
    zelk::LogMessage m{};
    EXPECT_EQ(CallHasCriticalMsgs(), 0);
    // The record is filled with x so that the empty text read afterwards must have been written by
    // the call.
    std::memset(m.MsgText, 'x', sizeof m.MsgText);
    EXPECT_EQ(CallFetchCriticalMsg(&m), 0); // nothing waits: an empty text
    EXPECT_EQ(text(m), "");

    refuseOnce();
    refuseOnce();
    EXPECT_EQ(CallHasCriticalMsgs(), 1);
    // The result tells whether another message waits after the one handed over. With two queued,
    // the first fetch gives 1 and the second gives 0 although it too delivers a message, so 0 does
    // not mean that nothing was fetched.
    EXPECT_EQ(CallFetchCriticalMsg(&m), 1);
    EXPECT_NE(text(m).find("nothing"), std::string::npos);
    EXPECT_EQ(CallFetchCriticalMsg(&m), 0);
    EXPECT_FALSE(text(m).empty());
    EXPECT_EQ(CallHasCriticalMsgs(), 0);
    EXPECT_EQ(CallFetchCriticalMsg(nullptr), 0);
}

TEST_F(Messages, QueueKeepsTheNewestThousandAndSaysOnceHowManyWereDropped)
{
    for (int i = 0; i < 1005; ++i)
        refuseOnce();
    const auto all = drainCritical();
    // 1005 are posted and 1000 kept, so 5 are dropped; with the notice in front the drain gives
    // 1001.
    ASSERT_EQ(all.size(), 1001u);
    EXPECT_EQ(all[0].rfind("5 older critical messages were dropped", 0), 0u) << all[0];
    EXPECT_TRUE(drainCritical().empty());
    // One more message after the drain shows that the drop count starts again from zero.
    refuseOnce();
    EXPECT_EQ(drainCritical().size(), 1u) << "the drop notice came twice";
}

TEST_F(Messages, LongTextIsCutInsideTheRecord)
{
    // 300 characters in the name alone are more than the 256 bytes of the text, so 255 characters
    // and the ending zero remain. The x filling makes sure that the zero comes from the engine.
    const std::string longName(300, 'n');
    CallRemovePort(longName.c_str());
    zelk::LogMessage m;
    std::memset(&m, 'x', sizeof m);
    ASSERT_EQ(CallHasCriticalMsgs(), 1);
    CallFetchCriticalMsg(&m);
    EXPECT_EQ(m.MsgText[255], '\0');
    EXPECT_EQ(text(m).size(), 255u);
}

TEST_F(Messages, LogFilesGetOneStampedLinePerMessageAndAppend)
{
    const std::string info = path("info.txt"), critical = path("critical.txt");
    // The info log is opened first, so it also catches the note that the critical log was opened,
    // which is itself an info message.
    CallEnableInfoLogging(info.c_str());
    CallEnableCriticalLogging(critical.c_str());
    refuseOnce();
    CallClearPorts();
    CallDisableInfoLogging();
    CallDisableCriticalLogging();
    refuseOnce(); // after the log is off: not written

    // Date, time to the millisecond, two spaces, then at least one character of text.
    const std::regex stamped(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{3}  .+)");
    const auto infoLines = lines(info);
    // Both opening notes and the clear; the closing notes come after the file is shut.
    ASSERT_EQ(infoLines.size(), 3u);
    for (const auto& line : infoLines)
        EXPECT_TRUE(std::regex_match(line, stamped)) << line;
    EXPECT_NE(infoLines[0].find("Logging info messages to"), std::string::npos);
    EXPECT_NE(infoLines[1].find("Logging critical messages to"), std::string::npos);
    EXPECT_NE(infoLines[2].find("Pseudo ports cleared"), std::string::npos);
    // One line only: the refusal made before the log was switched off. The one made afterwards
    // must not appear.
    ASSERT_EQ(lines(critical).size(), 1u);
    EXPECT_NE(lines(critical)[0].find("nothing"), std::string::npos);

    // Opening the same file again has to keep its old line, so one more refusal makes two.
    CallEnableCriticalLogging(critical.c_str());
    refuseOnce();
    CallTerminate(); // closes the logs too
    EXPECT_EQ(lines(critical).size(), 2u);
}

// The message logs: the first failed write is one critical message, the
// log is closed, and its stop message counts the lines that did not reach
// the file (the three posted while it was on). A removed folder leaves
// the open file writable but deleted, which counts as the failure.
struct BrokenMessageLog {
    const char* Name;
    MessageKindCase Kind;
    bool RemoveFolder; // else /dev/full
    const char* Why;
};

// Takes the folder and reset from Messages and adds only the parameter.
class MessageLogFailure : public Messages, public ::testing::WithParamInterface<BrokenMessageLog> {};

TEST_P(MessageLogFailure, IsSaidAtOnceAndTheStopMessageCountsTheLostLines)
{
    const bool info = GetParam().Kind == MessageKindCase::Info;
    const std::string kind = info ? "info" : "critical";
    const fs::path folder = m_dir / "logs";
    fs::create_directories(folder);
    // /dev/full can be opened like a normal file, but each write to it fails with "No space left
    // on device".
    const std::string file = GetParam().RemoveFolder ? (folder / "log.txt").string() : "/dev/full";
    const auto postOne = [&] { info ? static_cast<void>(CallClearPorts()) : refuseOnce(); };
    // Asking whether messages wait is the call this test uses to get posted lines to the file; the
    // answer itself is not used.
    const auto writeLogs = [&] { info ? CallHasInfoMsgs() : CallHasCriticalMsgs(); };

    (info ? CallEnableInfoLogging : CallEnableCriticalLogging)(file.c_str());
    postOne();
    writeLogs();
    // The folder goes only after the first line has been written, so the failure is met by the
    // second one.
    if (GetParam().RemoveFolder)
        fs::remove_all(folder);
    postOne();
    writeLogs();
    const std::string failure = "Cannot write the " + kind + " log file " + file + ": " + GetParam().Why +
                                "; the log is closed";
    auto critical = drainCritical();
    // The queue may hold the refusals as well, so the failure is counted among them rather than
    // compared with the whole list. Exactly one means that the second lost line does not report it
    // again.
    EXPECT_EQ(std::count(critical.begin(), critical.end(), failure), 1) << ::testing::PrintToString(critical);
    (info ? CallDisableInfoLogging : CallDisableCriticalLogging)();
    critical = drainCritical();
    // The queue was emptied just above, so this is the stop message alone. For the info log the
    // three lines are the opening note and the two clears.
    EXPECT_EQ(critical, std::vector<std::string>{"Stopped logging " + kind + " messages: 3 lines did not reach " +
                                                 file});
    // The ordinary stop message is an info message; it must not appear next to the critical one.
    for (const auto& text : drainInfo())
        EXPECT_EQ(text.rfind("Stopped logging", 0), std::string::npos) << "reported as complete: " << text;
}

// Both kinds of log meet both kinds of failure. The full disk gives the system's error text, the
// removed folder a text of the engine's own.
INSTANTIATE_TEST_SUITE_P(
    Files, MessageLogFailure,
    ::testing::Values(BrokenMessageLog{"InfoFullDisk", MessageKindCase::Info, false, "No space left on device"},
                      BrokenMessageLog{"CriticalFullDisk", MessageKindCase::Critical, false, "No space left on device"},
                      BrokenMessageLog{"InfoFolderRemoved", MessageKindCase::Info, true,
                                       "the file was deleted while the log was on"},
                      BrokenMessageLog{"CriticalFolderRemoved", MessageKindCase::Critical, true,
                                       "the file was deleted while the log was on"}),
    [](const auto& row) { return std::string(row.param.Name); });

TEST_F(Messages, LogThatCannotBeOpenedIsACriticalMessage)
{
    // Discards what is waiting, so the count below belongs to the three calls alone. Each of them
    // gives one critical message and no opening note.
    drainCritical();
    CallEnableInfoLogging((m_dir / "no" / "such" / "dir.txt").c_str());
    CallEnableCriticalLogging("");
    CallEnableIOLogging(nullptr);
    EXPECT_EQ(drainCritical().size(), 3u);
    EXPECT_TRUE(drainInfo().empty());
}
