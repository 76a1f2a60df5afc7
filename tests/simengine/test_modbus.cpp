// The Modbus device through the C routines, with libmodbus clients and raw
// sockets on loopback: the device's choice at InitDll, the register map
// against a running plant, the standard exceptions, and clients that
// misbehave.
#include "tests/simengine/modbus_engine.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

using namespace enginetest;
using namespace mbtest;
using namespace std::chrono_literals;

namespace {

// u (AI0) and d (DI0 bits 7..0) in; y = 2 u (AO0) and b = d (DO0 bits 7..0)
// out; 1 kHz.
void setGainPlantAndPorts()
{
    // Only the feedthrough matrix links inputs to outputs; the input and output matrices stay
    // zero, so the state plays no part. An output therefore follows its input within the same
    // step: 1.5 V on u gives 3 on y.
    zelk::StateSpacePlant p{};
    p.NumStates = 1;
    p.NumInputs = 2;
    p.NumOutputs = 2;
    p.StateMatrix[0][0] = -1.0f;
    p.FeedThroughMatrix[0][0] = 2.0f;
    p.FeedThroughMatrix[1][1] = 1.0f;
    setName(p.InputNames[0], "u");
    setName(p.InputNames[1], "d");
    setName(p.OutputNames[0], "y");
    setName(p.OutputNames[1], "b");
    p.Frequency = 1000;
    ASSERT_TRUE(CallSetPlantStateSpace(&p));
    // A port belongs to the plant's input or output of the same name, so these names must match
    // the ones set above.
    auto u = analogPort("u", "AI0", true);
    auto d = digitalPort("d", "DI0", true, 7, 0);
    auto y = analogPort("y", "AO0", false);
    auto b = digitalPort("b", "DO0", false, 7, 0);
    for (auto* port : {&u, &d, &y, &b})
        ASSERT_TRUE(CallAddPort(port));
    // Drops the messages of the setup, so that a test reads only what it causes itself.
    drainInfo();
}

// Polls until pred holds for what the client reads, for at most 5 s.
template <class Pred>
bool waitFor(Client& client, Pred pred)
{
    const auto end = std::chrono::steady_clock::now() + 5s;
    while (std::chrono::steady_clock::now() < end) {
        // A failed read is not an error here, just another try. The predicate gets the values of
        // one read, so it can compare several of them with each other.
        const auto out = client.readOutputs();
        if (out.Ok && pred(out))
            return true;
        std::this_thread::sleep_for(1ms);
    }
    return false;
}

// Reads the whole table of 16 holding registers, so that two results can be compared to show that
// nothing was written. A failed read is reported but does not end the test.
std::vector<std::uint16_t> holding(Client& c)
{
    std::vector<std::uint16_t> r(16);
    EXPECT_EQ(modbus_read_registers(c.get(), 0, 16, r.data()), 16);
    return r;
}

// The library stores one coil per byte, as 0 or 1, so 16 coils take 16 bytes.
std::vector<std::uint8_t> coils(Client& c)
{
    std::vector<std::uint8_t> r(16);
    EXPECT_EQ(modbus_read_bits(c.get(), 0, 16, r.data()), 16);
    return r;
}

// Each test starts the engine anew with the Modbus device and connects its clients to m_port. The
// suite puts the SIMDAQ device back only at its end, for the suites that run after it.
class ModbusEngine : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_port = initWithModbus();
        ASSERT_GT(m_port, 0) << "no free port from " << basePort();
    }
    // The run is stopped before the queues are drained, so its stop message does not reach the
    // next test.
    void TearDown() override
    {
        CallStopExecution();
        drainInfo();
        drainCritical();
    }
    static void TearDownTestSuite() { initWithSimdaq(); }

    int m_port = -1;
};

} // namespace

TEST_F(ModbusEngine, InitDllNamesTheDeviceWhereItListensAndItsPorts)
{
    // This second InitDll must come up on the port the fixture already uses, as the expected text
    // shows.
    InitDll();
    EXPECT_EQ(drainInfo(), std::vector<std::string>{"Simulated engine ready: device MBTCP, Modbus TCP server on "
                                                    "127.0.0.1:" + std::to_string(m_port) +
                                                    ", floats high word first"});
    EXPECT_TRUE(drainCritical().empty());

    zelk::PhysicalPortInfo info{};
    ASSERT_TRUE(CallGetPhysicalPortInfo(&info));
    EXPECT_EQ(nameText(info.DeviceName), "MBTCP");
    ASSERT_EQ(info.AnalogPortCount, 16);
    for (int i = 0; i < 16; ++i) {
        const auto& p = info.AnalogPorts[i];
        // Inputs come first: i = 3 is AI3 and i = 11 is AO3.
        EXPECT_EQ(nameText(p.Name), (i < 8 ? "AI" : "AO") + std::to_string(i % 8));
        EXPECT_EQ(p.Direction, i < 8 ? zelk::Input : zelk::Output);
        EXPECT_EQ(p.MinVoltage, -10.0f);
        EXPECT_EQ(p.MaxVoltage, 10.0f);
        EXPECT_EQ(p.UpdatePeriodMs, 0);
    }
    ASSERT_EQ(info.DigitalPortCount, 2);
    EXPECT_EQ(nameText(info.DigitalPorts[0].Name), "DI0");
    EXPECT_EQ(info.DigitalPorts[0].Direction, zelk::Input);
    EXPECT_EQ(info.DigitalPorts[0].WidthBits, 16);
    EXPECT_EQ(nameText(info.DigitalPorts[1].Name), "DO0");
    EXPECT_EQ(info.DigitalPorts[1].Direction, zelk::Output);
    EXPECT_EQ(info.DigitalPorts[1].WidthBits, 16);

    // A port the other device has is not there.
    auto dio = digitalPort("x", "DIO0", true, 0, 0);
    EXPECT_FALSE(CallAddPort(&dio));
    // Removes the refusal just caused.
    drainCritical();
}

TEST_F(ModbusEngine, AnAddressBeyondLoopbackIsTakenWithAWarning)
{
    setenv("PLEXA_MODBUS_LISTEN", ("0.0.0.0:" + std::to_string(m_port)).c_str(), 1);
    setenv("PLEXA_MODBUS_WORDS", "swapped", 1);
    InitDll();
    EXPECT_EQ(drainInfo(), std::vector<std::string>{
                               "Simulated engine ready: device MBTCP, Modbus TCP server on 0.0.0.0:" +
                               std::to_string(m_port) +
                               ", floats low word first. Warning: 0.0.0.0 is not a loopback address and Modbus "
                               "has no authentication: any host on that network can drive the plant"});
    Client client(m_port);
    ASSERT_TRUE(client);
    // The variable belongs to the process and would otherwise turn the word order round for later
    // tests.
    unsetenv("PLEXA_MODBUS_WORDS");
}

TEST_F(ModbusEngine, AnAddressInUseKeepsSimdaq)
{
    // The engine's own server holds m_port; a second engine would fail the
    // same way, so a plain socket stands in for it on the next port.
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int taken = -1;
    // Tries the 63 ports above m_port on the same socket until one can be bound and listened on.
    // taken stays negative if none is free, and the assertion after the loop catches that.
    for (int port = m_port + 1; port < m_port + 64 && taken < 0; ++port) {
        addr.sin_port = htons(static_cast<std::uint16_t>(port));
        if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 && listen(fd, 1) == 0)
            taken = port;
    }
    ASSERT_GT(taken, 0);
    setenv("PLEXA_MODBUS_LISTEN", ("127.0.0.1:" + std::to_string(taken)).c_str(), 1);
    InitDll();
    // The socket is closed only after InitDll, since the port must be occupied at the moment the
    // engine tries to listen.
    close(fd);
    EXPECT_EQ(drainCritical(), std::vector<std::string>{"Cannot listen on 127.0.0.1:" + std::to_string(taken) +
                                                        " for the Modbus device: Address already in use: the "
                                                        "engine keeps SIMDAQ"});
    EXPECT_EQ(drainInfo(), std::vector<std::string>{"Simulated engine ready: device SIMDAQ"});
    zelk::PhysicalPortInfo info{};
    // The ready message alone could be wrong, so the port table is asked as well.
    ASSERT_TRUE(CallGetPhysicalPortInfo(&info));
    EXPECT_EQ(nameText(info.DeviceName), "SIMDAQ");
}

// A null pointer in one of the three settings means that the variable is not set. Critical is the
// one message expected, word for word.
struct EnvironmentCase {
    const char* Name;
    const char* Device;
    const char* Listen;
    const char* Words;
    const char* Critical;
};

// Not built on ModbusEngine, because here the Modbus device must not come up; each case calls
// InitDll itself. The end of the suite puts SIMDAQ back.
class ModbusEnvironment : public ::testing::TestWithParam<EnvironmentCase> {
protected:
    static void TearDownTestSuite() { initWithSimdaq(); }
};

TEST_P(ModbusEnvironment, AFaultyValueIsNamedAndSimdaqKept)
{
    const EnvironmentCase& c = GetParam();
    // Unsetting matters as much as setting: the variables outlive a case, and a bad value left by
    // one case would be reported in the next.
    const auto set = [](const char* name, const char* value) {
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    };
    set("PLEXA_DEVICE", c.Device);
    set("PLEXA_MODBUS_LISTEN", c.Listen);
    set("PLEXA_MODBUS_WORDS", c.Words);
    InitDll();
    // Exactly one message is expected, so a faulty setting must not cause further complaints about
    // the others.
    EXPECT_EQ(drainCritical(), std::vector<std::string>{c.Critical});
    EXPECT_EQ(drainInfo(), std::vector<std::string>{"Simulated engine ready: device SIMDAQ"});
}

// Each row holds a single fault. Ports 0 and 65536 lie just outside the accepted 1 to 65535, and
// 15o2 has a letter among its digits, so a parser that stops at the first non-digit would wrongly
// take it as 15.
INSTANTIATE_TEST_SUITE_P(
    Values, ModbusEnvironment,
    ::testing::Values(
        EnvironmentCase{"unknown_device", "modbus-tcp", nullptr, nullptr,
                        "PLEXA_DEVICE \"modbus-tcp\" names no device (simdaq or modbus): the engine keeps SIMDAQ"},
        EnvironmentCase{"no_port", "modbus", "127.0.0.1", nullptr,
                        "PLEXA_MODBUS_LISTEN \"127.0.0.1\" is not ADDRESS:PORT with an IPv4 address and a port "
                        "from 1 to 65535: the engine keeps SIMDAQ"},
        EnvironmentCase{"host_name", "modbus", "localhost:1502", nullptr,
                        "PLEXA_MODBUS_LISTEN \"localhost:1502\" is not ADDRESS:PORT with an IPv4 address and a "
                        "port from 1 to 65535: the engine keeps SIMDAQ"},
        EnvironmentCase{"port_zero", "modbus", "127.0.0.1:0", nullptr,
                        "PLEXA_MODBUS_LISTEN \"127.0.0.1:0\" is not ADDRESS:PORT with an IPv4 address and a port "
                        "from 1 to 65535: the engine keeps SIMDAQ"},
        EnvironmentCase{"port_too_big", "modbus", "127.0.0.1:65536", nullptr,
                        "PLEXA_MODBUS_LISTEN \"127.0.0.1:65536\" is not ADDRESS:PORT with an IPv4 address and a "
                        "port from 1 to 65535: the engine keeps SIMDAQ"},
        EnvironmentCase{"port_not_a_number", "modbus", "127.0.0.1:15o2", nullptr,
                        "PLEXA_MODBUS_LISTEN \"127.0.0.1:15o2\" is not ADDRESS:PORT with an IPv4 address and a "
                        "port from 1 to 65535: the engine keeps SIMDAQ"},
        EnvironmentCase{"unknown_word_order", "modbus", nullptr, "little",
                        "PLEXA_MODBUS_WORDS \"little\" is neither normal nor swapped: the engine keeps SIMDAQ"}),
    [](const auto& row) { return std::string(row.param.Name); });

TEST_F(ModbusEngine, ClientWritesReachThePlantAndItsOutputsComeBack)
{
    setGainPlantAndPorts();
    const std::string log = (std::filesystem::temp_directory_path() /
                             ("zelk_modbus_" + std::to_string(getpid()) + ".csv")).string();
    // The log is opened before the run, so it holds the first step too. It is the second witness
    // of this test, as the registers do not show what the plant received.
    CallEnableIOLogging(log.c_str());
    Client client(m_port);
    ASSERT_TRUE(client);
    CallStartExecution();

    ASSERT_TRUE(client.writeFloat(0, 1.5f));
    // Bits 0, 2, 5 and 7 are set: 1 + 4 + 32 + 128 = 165, the number that the log lines below
    // carry for d and b.
    const std::uint8_t pattern[8] = {1, 0, 1, 0, 0, 1, 0, 1}; // 165, bit n at n
    ASSERT_EQ(modbus_write_bits(client.get(), 0, 8, pattern), 8);
    // A step may be under way as the writes land; the one after it has them.
    const std::uint32_t done = client.readOutputs().Steps;
    // With done = 40, step 41 may have read its inputs before the writes, but step 42 starts after
    // them. Waiting for two more steps makes the exact comparison below reliable.
    ASSERT_TRUE(waitFor(client, [done](const auto& out) { return out.Steps >= done + 2; }));
    EXPECT_EQ(client.readOutputs().Ao[0], 3.0f);
    std::uint8_t dout[16]{};
    // DO0 has 16 bits but port b covers only bits 7 to 0, so the upper eight have to read 0.
    ASSERT_EQ(modbus_read_input_bits(client.get(), 0, 16, dout), 16);
    EXPECT_EQ(std::vector<std::uint8_t>(dout, dout + 16),
              std::vector<std::uint8_t>({1, 0, 1, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0}));
    const auto out = client.readOutputs();
    // The first step is at t = 0, so the time is one step behind the count: after 500 steps it is
    // 0.499 s. Both values come from one read and belong together.
    EXPECT_NEAR(out.Time, static_cast<float>(out.Steps - 1) / 1000.0f, 1e-3f);

    // Out of the port's range: the plant sees 10 V (the log shows it), the
    // register keeps 25, and y = 20 is limited to AO0's 10 V.
    ASSERT_TRUE(client.writeFloat(0, 25.0f));
    ASSERT_TRUE(waitFor(client, [](const auto& o) { return o.Ao[0] == 10.0f; }));
    std::uint16_t back[2];
    ASSERT_EQ(modbus_read_registers(client.get(), 0, 2, back), 2);
    // High word first: back[0] holds the upper 16 bits of the float. The register gives back what
    // the client wrote, not the limited value.
    EXPECT_EQ(std::bit_cast<float>((std::uint32_t{back[0]} << 16) | back[1]), 25.0f);

    CallStopExecution();
    CallDisableIOLogging();
    const auto info = drainInfo();
    // The out-of-range write of 25 V has to show in the stop message. The text is matched at both
    // ends because the stop time in between varies.
    EXPECT_TRUE(std::any_of(info.begin(), info.end(), [](const std::string& t) {
        return t.rfind("Run stopped at t = ", 0) == 0 && t.ends_with(", 1 written inputs clamped");
    })) << ::testing::PrintToString(info);

    // Without a run the registers hold their last values.
    const auto held = client.readOutputs();
    // 20 ms would be about 20 steps at 1 kHz, so an unchanged step count shows that the run has
    // really ended.
    std::this_thread::sleep_for(20ms);
    const auto later = client.readOutputs();
    EXPECT_EQ(held.Steps, later.Steps);
    EXPECT_EQ(later.Ao[0], 10.0f);

    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    std::filesystem::remove(log);
    // Checks that the heading is the very first line: the run, the time, then the inputs and the
    // outputs by name.
    EXPECT_EQ(text.str().rfind("run,time_ms,u,d,y,b\n", 0), 0u);
    // The rows are searched without run and time, which vary. The second search shows u after its
    // limit (10, not 25) and y before its own (20, not 10).
    EXPECT_NE(text.str().find(",1.5,165,3,165\n"), std::string::npos);
    EXPECT_NE(text.str().find(",10,165,20,165\n"), std::string::npos);
}

TEST_F(ModbusEngine, SwappedWordsPutTheLowHalfFirst)
{
    // The device is started again with the other word order. It has to return on the same port,
    // because setGainPlantAndPorts and the client follow on m_port.
    ASSERT_EQ(initWithModbus("swapped"), m_port);
    setGainPlantAndPorts();
    Client client(m_port);
    ASSERT_TRUE(client);
    CallStartExecution();
    const auto bits = std::bit_cast<std::uint32_t>(1.25f);
    // 1.25 is 0x3FA00000, so the registers get 0x0000 and then 0x3FA0. The words are placed by
    // hand, so the test does not depend on the client helper's own order.
    const std::uint16_t regs[2] = {static_cast<std::uint16_t>(bits), static_cast<std::uint16_t>(bits >> 16)};
    ASSERT_EQ(modbus_write_registers(client.get(), 0, 2, regs), 2);
    std::uint16_t r[2]{};
    const auto end = std::chrono::steady_clock::now() + 5s;
    // Polls until y = 2 u = 2.5 arrives. That is 0x40200000, read here as r[0] = 0x0000 and r[1] =
    // 0x4020. The check after the loop repeats the comparison, since the loop may also end by
    // time.
    while (std::chrono::steady_clock::now() < end &&
           std::bit_cast<float>((std::uint32_t{r[1]} << 16) | r[0]) != 2.5f) {
        ASSERT_EQ(modbus_read_input_registers(client.get(), 0, 2, r), 2);
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_EQ(std::bit_cast<float>((std::uint32_t{r[1]} << 16) | r[0]), 2.5f);
    // Gives later tests the default word order again.
    unsetenv("PLEXA_MODBUS_WORDS");
}

// Pdu starts with the function code and has neither the frame header nor the unit id. Exception is
// the code expected in the reply.
struct BadRequest {
    const char* Name;
    std::vector<std::uint8_t> Pdu;
    std::uint8_t Exception;
};

// Each case gets a freshly started server from ModbusEngine, so the registers and outputs it
// compares are its own.
class ModbusBadRequests : public ModbusEngine, public ::testing::WithParamInterface<BadRequest> {};

TEST_P(ModbusBadRequests, GetTheStandardExceptionAndChangeNothing)
{
    Client client(m_port);
    ASSERT_TRUE(client);
    // Values other than zero are written first, so that a refused request which cleared something
    // would show as well.
    ASSERT_TRUE(client.writeFloat(2, 3.0f));
    ASSERT_EQ(modbus_write_bit(client.get(), 3, 1), 1);
    const auto registersBefore = holding(client);
    const auto coilsBefore = coils(client);

    const BadRequest& bad = GetParam();
    const auto reply = client.raw(bad.Pdu);
    ASSERT_EQ(reply.size(), 2u);
    // An exception reply is the function code with its top bit set, then the code: a refused 0x06
    // comes back as 0x86.
    EXPECT_EQ(reply[0], bad.Pdu[0] | 0x80);
    EXPECT_EQ(reply[1], bad.Exception);

    EXPECT_EQ(holding(client), registersBefore);
    EXPECT_EQ(coils(client), coilsBefore);
    const auto out = client.readOutputs();
    ASSERT_TRUE(out.Ok);
    // No run was started here, so the outputs and the step count still have to be zero.
    EXPECT_EQ(out.Ao[0], 0.0f);
    EXPECT_EQ(out.Steps, 0u);
}

// The standard's codes 1, 2 and 3, under names that keep the table below readable.
constexpr std::uint8_t IllegalFunction = MODBUS_EXCEPTION_ILLEGAL_FUNCTION;
constexpr std::uint8_t IllegalAddress = MODBUS_EXCEPTION_ILLEGAL_DATA_ADDRESS;
constexpr std::uint8_t IllegalValue = MODBUS_EXCEPTION_ILLEGAL_DATA_VALUE;

// The tables end at 16 holding registers, 16 coils and 20 input registers, so address 16 or 20 is
// the first one outside. A block may also start inside and run over: start 15 with count 2 reaches
// 16. For the value errors the address is valid and the count, byte count or coil value is wrong:
// two registers need 4 data bytes, not 2, and a coil takes only 0xFF00 or 0x0000.
INSTANTIATE_TEST_SUITE_P(
    Table, ModbusBadRequests,
    ::testing::Values(
        BadRequest{"write_holding_16", {0x06, 0, 16, 0x41, 0x20}, IllegalAddress},
        BadRequest{"write_holdings_across_the_end", {0x10, 0, 15, 0, 2, 4, 0x41, 0x20, 0, 0}, IllegalAddress},
        BadRequest{"mask_write_holding_16", {0x16, 0, 16, 0xFF, 0xFF, 0, 1}, IllegalAddress},
        BadRequest{"read_input_20", {0x04, 0, 20, 0, 1}, IllegalAddress},
        BadRequest{"read_inputs_across_the_end", {0x04, 0, 18, 0, 4}, IllegalAddress},
        BadRequest{"read_coil_16", {0x01, 0, 16, 0, 1}, IllegalAddress},
        BadRequest{"write_coil_16", {0x05, 0, 16, 0xFF, 0}, IllegalAddress},
        BadRequest{"read_holding_count_0", {0x03, 0, 0, 0, 0}, IllegalValue},
        BadRequest{"read_holding_count_126", {0x03, 0, 0, 0, 126}, IllegalValue},
        BadRequest{"read_inputs_count_0", {0x04, 0, 0, 0, 0}, IllegalValue},
        BadRequest{"read_discrete_count_0", {0x02, 0, 0, 0, 0}, IllegalValue},
        BadRequest{"write_coil_value_neither_on_nor_off", {0x05, 0, 0, 0x12, 0x34}, IllegalValue},
        BadRequest{"write_registers_count_0", {0x10, 0, 0, 0, 0, 0}, IllegalValue},
        BadRequest{"write_registers_byte_count_short", {0x10, 0, 0, 0, 2, 2, 0x41, 0x20}, IllegalValue},
        BadRequest{"write_coils_byte_count_wrong", {0x0F, 0, 0, 0, 16, 1, 0xFF}, IllegalValue},
        BadRequest{"write_read_byte_count_wrong", {0x17, 0, 0, 0, 1, 0, 0, 0, 2, 2, 0x41, 0x20}, IllegalValue},
        BadRequest{"read_exception_status", {0x07}, IllegalFunction},
        BadRequest{"diagnostics", {0x08, 0, 0, 0x12, 0x34}, IllegalFunction},
        BadRequest{"report_server_id", {0x11}, IllegalFunction},
        BadRequest{"device_identification", {0x2B, 0x0E, 1, 0}, IllegalFunction}),
    [](const auto& row) { return std::string(row.param.Name); });

// A bad item count behind which the client has already sent its next
// request: both are answered at once, in order (the library on its own
// sleeps half a second over the bad count, then drops what follows it).
struct PipelinedBadCount {
    const char* Name;
    std::vector<std::uint8_t> Pdu;
};

// As with the other bad requests, each case has its own server start. These go over a raw socket,
// because two requests have to leave in one piece.
class ModbusBadCounts : public ModbusEngine, public ::testing::WithParamInterface<PipelinedBadCount> {};

namespace {

// Builds a full Modbus TCP frame: transaction number, protocol 0, length, unit 1, then the PDU.
// The length counts the unit id as well, so a 5-byte read request gives 6. Numbers go high byte
// first.
std::vector<std::uint8_t> frame(std::uint16_t transaction, const std::vector<std::uint8_t>& pdu)
{
    const auto length = static_cast<std::uint16_t>(pdu.size() + 1);
    std::vector<std::uint8_t> bytes{static_cast<std::uint8_t>(transaction >> 8), static_cast<std::uint8_t>(transaction),
                                    0, 0, static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length), 1};
    bytes.insert(bytes.end(), pdu.begin(), pdu.end());
    return bytes;
}

// One coil more than the 1968 the standard allows in a write. 1969 is 0x07B1 and needs 247 bytes,
// since 246 bytes hold just 1968 coils. The byte count is correct, so only the item count can be
// the reason for the refusal.
std::vector<std::uint8_t> writeCoils1969()
{
    std::vector<std::uint8_t> pdu{0x0F, 0, 0, 0x07, 0xB1, 247};
    pdu.resize(pdu.size() + 247, 0);
    return pdu;
}

} // namespace

TEST_P(ModbusBadCounts, AreRefusedAtOnceAndTheNextRequestIsAnswered)
{
    const int fd = rawSocket(m_port);
    ASSERT_GE(fd, 0);
    const PipelinedBadCount& bad = GetParam();
    // Both frames go into one buffer and one send, so the second request is already waiting when
    // the server works on the first.
    std::vector<std::uint8_t> bytes = frame(1, bad.Pdu);
    const std::vector<std::uint8_t> next = frame(2, {0x03, 0, 0, 0, 2}); // AI0's registers
    bytes.insert(bytes.end(), next.begin(), next.end());
    // The first reply has length 3: unit, function with the top bit set, exception code. The
    // second has length 7: unit, function, byte count 4 and AI0's two registers, which are zero as
    // nobody has written them. The transaction numbers 1 and 2 show the order.
    const std::vector<std::uint8_t> expected{0, 1, 0, 0, 0, 3, 1, static_cast<std::uint8_t>(bad.Pdu[0] | 0x80),
                                             MODBUS_EXCEPTION_ILLEGAL_DATA_VALUE,
                                             0, 2, 0, 0, 0, 7, 1, 0x03, 4, 0, 0, 0, 0};

    const auto sent = std::chrono::steady_clock::now();
    ASSERT_EQ(send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
    std::vector<std::uint8_t> got;
    // TCP may deliver the two replies together or in pieces, so bytes are gathered until the
    // expected number is there. The loop also ends when the server closes the connection or after
    // 2 s.
    while (got.size() < expected.size() && std::chrono::steady_clock::now() - sent < 2s) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0)
            continue;
        std::uint8_t buf[64];
        const ssize_t n = recv(fd, buf, sizeof buf, 0);
        if (n <= 0)
            break;
        got.insert(got.end(), buf, buf + n);
    }
    // Taken before the checks, so that printing a failure does not count as reply time.
    const auto took = std::chrono::steady_clock::now() - sent;
    close(fd);
    EXPECT_EQ(got, expected);
    // A few ms on loopback; the bound leaves room for the sanitizers.
    EXPECT_LT(took, 100ms);
}

// Each count is either 0 or one above the standard's limit: 2000 bits (0x07D1 is 2001), 125
// registers for a read and 1968 coils for a write. For function 0x17 the read count and the write
// count are tried separately, with the other one valid.
INSTANTIATE_TEST_SUITE_P(
    Table, ModbusBadCounts,
    ::testing::Values(
        PipelinedBadCount{"read_coils_0", {0x01, 0, 0, 0, 0}},
        PipelinedBadCount{"read_coils_2001", {0x01, 0, 0, 0x07, 0xD1}},
        PipelinedBadCount{"read_discrete_0", {0x02, 0, 0, 0, 0}},
        PipelinedBadCount{"read_discrete_2001", {0x02, 0, 0, 0x07, 0xD1}},
        PipelinedBadCount{"read_holding_0", {0x03, 0, 0, 0, 0}},
        PipelinedBadCount{"read_holding_126", {0x03, 0, 0, 0, 126}},
        PipelinedBadCount{"read_inputs_0", {0x04, 0, 0, 0, 0}},
        PipelinedBadCount{"read_inputs_126", {0x04, 0, 0, 0, 126}},
        PipelinedBadCount{"write_coils_0", {0x0F, 0, 0, 0, 0, 0}},
        PipelinedBadCount{"write_coils_1969", writeCoils1969()},
        PipelinedBadCount{"write_registers_0", {0x10, 0, 0, 0, 0, 0}},
        PipelinedBadCount{"write_read_reading_0", {0x17, 0, 0, 0, 0, 0, 0, 0, 1, 2, 0x41, 0x20}},
        PipelinedBadCount{"write_read_reading_126", {0x17, 0, 0, 0, 126, 0, 0, 0, 1, 2, 0x41, 0x20}},
        PipelinedBadCount{"write_read_writing_0", {0x17, 0, 0, 0, 1, 0, 0, 0, 0, 0}}),
    [](const auto& row) { return std::string(row.param.Name); });

// The library applies a mask write to the shared registers before its
// reply goes out; a client that resets the connection at once makes that
// reply fail, and the plant must still see what the registers now hold.
TEST_F(ModbusEngine, AMaskWriteWhoseReplyCannotBeSentStillReachesThePlant)
{
    setGainPlantAndPorts();
    CallStartExecution();
    // A second connection that stays open; it watches the registers and outputs while the raw
    // sockets are reset.
    Client fresh(m_port);
    ASSERT_TRUE(fresh);
    // AI0 = 10 V by its high word (10.0f is 0x41200000), then back to 0 V,
    // a few times so that some replies meet the reset.
    for (int round = 0; round < 6; ++round) {
        // Even rounds set AI0 to 10 V and odd rounds set it back to 0, so each round changes the
        // value and its effect can be told from that of the round before.
        const std::uint8_t orMask = round % 2 == 0 ? 0x20 : 0x00;
        const int fd = rawSocket(m_port);
        ASSERT_GE(fd, 0);
        // With an AND mask of 0 nothing of the old register is kept and it becomes the OR mask:
        // 0x4120 or 0.
        const auto request = frame(1, {0x16, 0, 0, 0, 0, static_cast<std::uint8_t>(orMask == 0 ? 0 : 0x41), orMask});
        ASSERT_EQ(send(fd, request.data(), request.size(), MSG_NOSIGNAL), static_cast<ssize_t>(request.size()));
        // Lingering for zero seconds makes close send a reset instead of the normal ending, so a
        // reply still on its way cannot be delivered.
        const linger reset{1, 0};
        setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
        close(fd);

        // Serves both as the voltage written and as the AO0 value expected: 2 x 10 is limited to
        // 10, and 2 x 0 stays 0.
        const float volts = orMask == 0 ? 0.0f : 10.0f;
        std::uint16_t held[2]{};
        const auto end = std::chrono::steady_clock::now() + 2s;
        // First waits until the write has reached the registers. Only then does a missing output
        // mean that the plant was not told, and not that the request is still under way.
        while (std::chrono::steady_clock::now() < end &&
               (modbus_read_registers(fresh.get(), 0, 2, held) != 2 ||
                held[0] != (orMask == 0 ? 0 : 0x4120)))
            std::this_thread::sleep_for(1ms);
        ASSERT_EQ(held[0], orMask == 0 ? 0 : 0x4120) << "round " << round;
        // y = 2 u, limited to AO0's 10 V.
        EXPECT_TRUE(waitFor(fresh, [volts](const auto& out) { return out.Ao[0] == volts; }))
            << "round " << round << ": the registers hold " << volts << " V, the plant does not see it";
    }
}

TEST_F(ModbusEngine, OutputTablesHaveNoWriteAndUnitIdsAreIgnored)
{
    Client client(m_port);
    ASSERT_TRUE(client);
    // Writes to every address a client can write land in the input tables
    // (holding registers, coils), never in the outputs.
    std::vector<std::uint16_t> ones(16, 0x4120);
    ASSERT_EQ(modbus_write_registers(client.get(), 0, 16, ones.data()), 16);
    std::vector<std::uint8_t> on(16, 1);
    ASSERT_EQ(modbus_write_bits(client.get(), 0, 16, on.data()), 16);
    std::uint16_t inputs[20];
    ASSERT_EQ(modbus_read_input_registers(client.get(), 0, 20, inputs), 20);
    // No run is started in this test, so all input registers, the step count included, must still
    // be zero.
    EXPECT_EQ(std::vector<std::uint16_t>(inputs, inputs + 20), std::vector<std::uint16_t>(20, 0));
    std::uint8_t discrete[16];
    ASSERT_EQ(modbus_read_input_bits(client.get(), 0, 16, discrete), 16);
    EXPECT_EQ(std::vector<std::uint8_t>(discrete, discrete + 16), std::vector<std::uint8_t>(16, 0));

    // The same read with three different unit ids. The reply is the function code, 2 bytes of data
    // and 0x4120, as written to register 0 above.
    for (const std::uint8_t unit : std::vector<std::uint8_t>{0, 17, 255}) {
        const auto reply = client.raw({0x03, 0, 0, 0, 1}, unit);
        EXPECT_EQ(reply, (std::vector<std::uint8_t>{0x03, 2, 0x41, 0x20})) << "unit " << int(unit);
    }
}

TEST_F(ModbusEngine, EveryWriteFunctionReachesThePlant)
{
    setGainPlantAndPorts();
    Client client(m_port);
    ASSERT_TRUE(client);
    CallStartExecution();
    // Needs both outputs right in the same round. y comes from the read made by waitFor, the bits
    // from a second read of the discrete inputs, put together with bit n at place n.
    const auto plantSees = [&](float y, std::uint32_t bits) {
        return waitFor(client, [&](const auto& out) {
            std::uint8_t d[8]{};
            std::uint32_t b = 0;
            if (modbus_read_input_bits(client.get(), 0, 8, d) == 8)
                for (int n = 0; n < 8; ++n)
                    b |= std::uint32_t{d[n]} << n;
            return out.Ao[0] == y && b == bits;
        });
    };
    const auto bits = std::bit_cast<std::uint32_t>(1.5f); // 0x3FC00000
    // Only the high word is written, 0x3FC0. That is enough for 1.5, whose low word is zero like
    // the untouched register.
    ASSERT_EQ(modbus_write_register(client.get(), 0, static_cast<std::uint16_t>(bits >> 16)), 1);
    // Coil 2 alone is the number 4 on d, which comes back on b.
    ASSERT_EQ(modbus_write_bit(client.get(), 2, 1), 1);
    EXPECT_TRUE(plantSees(3.0f, 0x04));
    // 0x3FC0 & 0xFF00 | 0x0040 & 0x00FF -> 0x3F40: 0.75
    ASSERT_EQ(modbus_mask_write_register(client.get(), 0, 0xFF00, 0x0040), 1);
    // Switches coils 0 and 1 on and the earlier coil 2 off again, so b changes from 4 to 3.
    const std::uint8_t on[3] = {1, 1, 0};
    ASSERT_EQ(modbus_write_bits(client.get(), 0, 3, on), 3);
    EXPECT_TRUE(plantSees(1.5f, 0x03));
    const auto minus = std::bit_cast<std::uint32_t>(-2.0f);
    const std::uint16_t regs[2] = {static_cast<std::uint16_t>(minus >> 16), static_cast<std::uint16_t>(minus)};
    std::uint16_t back[2]{};
    // Function 0x17 writes before it reads, so the same request already returns the new words. The
    // float is -2.0, which gives y = -4.
    ASSERT_EQ(modbus_write_and_read_registers(client.get(), 0, 2, regs, 0, 2, back), 2);
    EXPECT_EQ(back[0], regs[0]);
    EXPECT_EQ(back[1], regs[1]);
    EXPECT_TRUE(plantSees(-4.0f, 0x03));
}

// Eight clients with two registers each use all 16 holding registers. No two write to the same
// pair, so a client that reads back another value has met a mix-up between connections.
TEST_F(ModbusEngine, EightClientsAtOnce)
{
    setGainPlantAndPorts();
    CallStartExecution();
    // The threads only count their failures and the test checks the sum after joining them: an
    // ASSERT inside the lambda would leave just that lambda.
    std::atomic<int> failures{0};
    std::vector<std::thread> clients;
    for (int k = 0; k < 8; ++k)
        clients.emplace_back([&, k] {
            Client client(m_port);
            if (!client) {
                ++failures;
                return;
            }
            for (int i = 0; i < 200; ++i) {
                // Client 3 in its round 150 writes 3.15. The whole part names the client and the
                // fraction the round, so neither a neighbour's value nor an old one can pass. The
                // value read back is compared exactly, as the bits must come through unchanged.
                const float v = static_cast<float>(k) + static_cast<float>(i) / 1000.0f;
                std::uint16_t back[2];
                if (!client.writeFloat(2 * k, v) || modbus_read_registers(client.get(), 2 * k, 2, back) != 2 ||
                    std::bit_cast<float>((std::uint32_t{back[0]} << 16) | back[1]) != v || !client.readOutputs().Ok)
                    ++failures;
            }
        });
    for (auto& t : clients)
        t.join();
    EXPECT_EQ(failures.load(), 0);
}

TEST_F(ModbusEngine, ClientsBeyondTheLimitAreTurnedAway)
{
    std::vector<std::unique_ptr<Client>> clients;
    for (int i = 0; i < 32; ++i) {
        clients.push_back(std::make_unique<Client>(m_port));
        ASSERT_TRUE(*clients.back());
        // The read proves that this client is really being served before the next one connects; a
        // finished connect alone does not show that.
        ASSERT_TRUE(clients.back()->readOutputs().Ok) << "client " << i;
    }
    Client extra(m_port);
    // The connection may fail at once or be accepted and then closed, so either outcome counts as
    // turned away.
    EXPECT_FALSE(extra && extra.readOutputs().Ok);

    // A client that leaves makes room (its thread ends soon after).
    clients.pop_back();
    bool admitted = false;
    // Up to 100 tries, 20 ms apart, give the server about 2 s to notice the departure. Each try
    // makes a new client, because one that was turned away has no connection left to use.
    for (int attempt = 0; attempt < 100 && !admitted; ++attempt) {
        Client next(m_port);
        admitted = next && next.readOutputs().Ok;
        if (!admitted)
            std::this_thread::sleep_for(20ms);
    }
    EXPECT_TRUE(admitted);
}

// Bytes is a whole raw frame with its header, unlike the PDUs of the tables above. When
// CloseAfterSending is set, the test looks at neither ServerCloses nor Reply.
struct BadClient {
    const char* Name;
    std::vector<std::uint8_t> Bytes;
    bool CloseAfterSending;       // the client leaves mid-request
    bool ServerCloses;            // else: the server answers
    std::vector<std::uint8_t> Reply; // expected bytes when it answers
};

class ModbusBadClients : public ModbusEngine, public ::testing::WithParamInterface<BadClient> {};

TEST_P(ModbusBadClients, AreDroppedOrAnsweredAndOthersServed)
{
    Client good(m_port);
    ASSERT_TRUE(good);
    // The good client connects and writes before the bad one comes and stays connected, so its
    // later reads show that its own connection was not harmed.
    ASSERT_TRUE(good.writeFloat(0, 4.0f));
    const auto before = holding(good);

    const BadClient& bad = GetParam();
    const int fd = rawSocket(m_port);
    ASSERT_GE(fd, 0);
    if (bad.CloseAfterSending) {
        // All bytes have to leave before the close, so that the server really meets a request
        // which ends in the middle.
        ASSERT_EQ(send(fd, bad.Bytes.data(), bad.Bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bad.Bytes.size()));
        close(fd);
    } else {
        // Long enough for the server's 250 ms wait for the rest of a frame.
        const RawReply reply = rawExchange(fd, bad.Bytes, 2000);
        close(fd);
        EXPECT_EQ(reply.Closed, bad.ServerCloses);
        EXPECT_EQ(reply.Bytes, bad.Reply);
    }
    // Half a write must not be applied in part: leaves_mid_write and stalls_mid_write both begin a
    // write to registers that hold known values.
    EXPECT_EQ(holding(good), before);
    EXPECT_EQ(good.readInputFloat(0), 0.0f);
}

// The two length cases send a valid register read whose length field does not fit: it needs 6,
// while 3 and 8 are stated. In leaves_mid_write the length of 11 is right, but only one of the
// four data bytes follows. stalls_mid_write announces 200 data bytes and sends two, so the server
// has to give up waiting. Where a connection is closed, no reply bytes are expected before it.
INSTANTIATE_TEST_SUITE_P(
    Table, ModbusBadClients,
    ::testing::Values(
        BadClient{"leaves_mid_header", {0, 1, 0, 0, 0}, true, false, {}},
        BadClient{"leaves_mid_write", {0, 1, 0, 0, 0, 11, 1, 0x10, 0, 0, 0, 2, 4, 0x41}, true, false, {}},
        BadClient{"not_protocol_zero", {0, 1, 0, 1, 0, 6, 1, 3, 0, 0, 0, 1}, false, true, {}},
        BadClient{"length_shorter_than_frame", {0, 1, 0, 0, 0, 3, 1, 3, 0, 0, 0, 1}, false, true, {}},
        BadClient{"length_longer_than_frame", {0, 1, 0, 0, 0, 8, 1, 3, 0, 0, 0, 1, 0, 0}, false, true, {}},
        BadClient{"length_beyond_any_frame", {0, 1, 0, 0, 0xFF, 0xFF, 1, 0x2B, 0, 0}, false, true, {}},
        BadClient{"stalls_mid_write", {0, 1, 0, 0, 0, 207, 1, 0x10, 0, 0, 0, 100, 200, 0x41, 0x20}, false, true, {}},
        BadClient{"garbage", std::vector<std::uint8_t>(64, 0xFF), false, true, {}},
        BadClient{"function_code_0", {0, 1, 0, 0, 0, 6, 1, 0, 0, 0, 0, 1}, false, true, {}},
        BadClient{"function_code_with_exception_bit", {0, 1, 0, 0, 0, 6, 1, 0x83, 0, 0, 0, 1}, false, true, {}},
        // An unsupported function's payload is skipped, so the next frame
        // on the same connection is read from its first byte.
        BadClient{"unsupported_then_valid",
                  {0, 1, 0, 0, 0, 6, 1, 0x08, 0, 0, 0x12, 0x34, 0, 2, 0, 0, 0, 6, 1, 0x04, 0, 0, 0, 1},
                  false, false, {0, 1, 0, 0, 0, 3, 1, 0x88, 1, 0, 2, 0, 0, 0, 5, 1, 0x04, 2, 0, 0}}),
    [](const auto& row) { return std::string(row.param.Name); });

TEST_F(ModbusEngine, AFloodingClientHoldsUpNoOther)
{
    const int flood = rawSocket(m_port);
    ASSERT_GE(flood, 0);
    std::atomic<bool> done{false};
    // Requests without end, and never a reply read: the server drops it
    // once its replies cannot be sent.
    std::thread flooder([&] {
        // Reads all 20 input registers. Each request has 12 bytes and its reply 49 (a 7-byte
        // header, 2 bytes and 40 of data), so the unread replies pile up faster than the requests.
        const std::uint8_t request[12] = {0, 1, 0, 0, 0, 6, 1, 0x04, 0, 0, 0, 20};
        // The send never blocks. A full buffer gives EAGAIN and a short sleep; any other error
        // means that the connection is gone, and the thread ends.
        while (!done.load())
            if (send(flood, request, sizeof request, MSG_NOSIGNAL | MSG_DONTWAIT) < 0 && errno != EAGAIN)
                break;
            else if (errno == EAGAIN)
                std::this_thread::sleep_for(100us);
    });
    Client good(m_port);
    ASSERT_TRUE(good);
    // Every exchange of the good client must succeed while the flood goes on.
    for (int i = 0; i < 100; ++i) {
        ASSERT_TRUE(good.writeFloat(0, static_cast<float>(i)));
        ASSERT_TRUE(good.readOutputs().Ok);
    }
    done.store(true);
    // The thread is joined before the socket is closed, since it may still be sending on it.
    flooder.join();
    close(flood);
}

// Clients poll and write throughout while the run starts, stops and is
// terminated (ThreadSanitizer watches the exchange between the threads).
TEST_F(ModbusEngine, ClientsPollDuringStartStopAndTerminate)
{
    setGainPlantAndPorts();
    std::atomic<bool> done{false};
    std::atomic<int> served{0};
    std::vector<std::thread> clients;
    for (int k = 0; k < 4; ++k)
        clients.emplace_back([&, k] {
            // A client whose call fails leaves the inner loop and connects again, until done is
            // set.
            while (!done.load()) {
                Client client(m_port);
                for (int i = 0; client && !done.load(); ++i) {
                    if (!client.writeFloat(0, static_cast<float>(i % 10)) || !client.readOutputs().Ok)
                        break;
                    // Only the first element is given and the other seven are zero, so coil 0
                    // changes from round to round and the rest stay off.
                    const std::uint8_t bits[8] = {static_cast<std::uint8_t>(i % 2)};
                    if (modbus_write_bits(client.get(), 0, 8, bits) != 8)
                        break;
                    ++served;
                    // Client 0 also reconnects on purpose after 50 rounds, so connections open and
                    // close while the run changes state.
                    if (k == 0 && i % 50 == 49)
                        break; // and connect again
                }
            }
        });
    for (int cycle = 0; cycle < 12; ++cycle) {
        CallStartExecution();
        std::this_thread::sleep_for(15ms);
        // Cycles 2, 5, 8 and 11 end with CallTerminate and the other eight with CallStopExecution.
        // A run of 15 ms is about 15 steps.
        if (cycle % 3 == 2)
            CallTerminate();
        else
            CallStopExecution();
    }
    done.store(true);
    for (auto& t : clients)
        t.join();
    // Guards against a pass in which no client ever got through.
    EXPECT_GT(served.load(), 0);
    const auto info = drainInfo();
    // One stop message for each cycle: CallTerminate has to end a run with the same message as
    // CallStopExecution, and neither may report a run twice.
    EXPECT_EQ(std::count_if(info.begin(), info.end(),
                            [](const std::string& t) { return t.rfind("Run stopped at t = ", 0) == 0; }),
              12);
    EXPECT_TRUE(drainCritical().empty());
}
