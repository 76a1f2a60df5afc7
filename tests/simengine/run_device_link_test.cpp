// The Modbus device's pure parts: the register map, the exchange between
// the server and the run thread; and the run's exchange with a device.
#include "simengine/devices/modbus_map.h"
#include "simengine/devices/register_image.h"
#include "simengine/run/runner.h"
#include "tests/simengine/run_fixtures.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace plexa;
using namespace std::chrono_literals;

TEST(ModbusMap, FloatsTakeTheConfiguredWordFirst)
{
    std::uint16_t r[2];
    // Both numbers have a low half of zero, so a swapped word order shows at once in which
    // register is zero.
    putFloat(5.0f, WordOrder::HighFirst, r); // 0x40A00000
    EXPECT_EQ(r[0], 0x40A0);
    EXPECT_EQ(r[1], 0x0000);
    EXPECT_EQ(getFloat(r, WordOrder::HighFirst), 5.0f);
    putFloat(-7.25f, WordOrder::LowFirst, r); // 0xC0E80000
    EXPECT_EQ(r[0], 0x0000);
    EXPECT_EQ(r[1], 0xC0E8);
    EXPECT_EQ(getFloat(r, WordOrder::LowFirst), -7.25f);
}

TEST(ModbusMap, OutputsFillTheInputTables)
{
    LinkOutputs out;
    out.Volts[0] = 1.5;
    out.Volts[7] = -2.0;
    out.Steps = 0x123456789; // wraps to its low 32 bits
    out.TimeSeconds = 2.5;
    // Bits 0, 2 and 15 are set, so the list expected below has a 1 at both ends and one between.
    out.Bits[0] = 0x8005;
    for (WordOrder order : {WordOrder::HighFirst, WordOrder::LowFirst}) {
        std::array<std::uint16_t, modbusmap::InputRegisters> regs{};
        std::array<std::uint8_t, modbusmap::DiscreteInputs> bits{};
        encodeOutputs(out, order, regs.data(), bits.data());
        // A float takes two registers, so channel k starts at register 2k: channel 7 is at 14,
        // followed by the step count at 16 and the time at 18.
        EXPECT_EQ(getFloat(&regs[0], order), 1.5f);
        EXPECT_EQ(getFloat(&regs[14], order), -2.0f);
        EXPECT_EQ(regs[16], 0x2345); // the count is high word first either way
        EXPECT_EQ(regs[17], 0x6789);
        EXPECT_EQ(getFloat(&regs[18], order), 2.5f);
        EXPECT_EQ(bits, (std::array<std::uint8_t, 16>{1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}));
    }
}

// One row of the table: Written goes into the registers, Seen is the voltage decoded from it, and
// Clamped is the count the decoder returns. Name becomes part of the test's name, so it may hold
// only letters, digits and underscores.
struct ClampCase {
    const char* Name;
    float Written;
    double Seen;
    int Clamped;
};

class ModbusClamp : public ::testing::TestWithParam<ClampCase> {};

TEST_P(ModbusClamp, AnalogInputsAreLimitedToTheirRangeAndCounted)
{
    const ClampCase& c = GetParam();
    std::array<std::uint16_t, modbusmap::HoldingRegisters> regs{};
    putFloat(c.Written, WordOrder::HighFirst, &regs[6]); // AI3
    putFloat(99.0f, WordOrder::HighFirst, &regs[8]);     // AI4, outside the channels decoded
    LinkInputs in;
    // A value set beforehand shows that decoding leaves the channels outside its range alone.
    in.Volts[4] = 1.0;
    // Channels 2 to 3 are decoded, both included. Channel 2 holds zero and is not counted, and the
    // 99 V on AI4 must not add to the count either.
    EXPECT_EQ(decodeAnalogInputs(regs.data(), WordOrder::HighFirst, 2, 3, in), c.Clamped);
    EXPECT_EQ(in.Volts[3], c.Seen);
    EXPECT_EQ(in.Volts[2], 0.0);
    EXPECT_EQ(in.Volts[4], 1.0);
}

// A value exactly at the limit is not counted as clamped. A NaN has no nearest limit, so it is
// read as 0 V and counted.
INSTANTIATE_TEST_SUITE_P(Table, ModbusClamp,
                         ::testing::Values(ClampCase{"inside", 5.5f, 5.5, 0}, ClampCase{"at_the_top", 10.0f, 10.0, 0},
                                           ClampCase{"above", 12.0f, 10.0, 1}, ClampCase{"below", -11.0f, -10.0, 1},
                                           ClampCase{"infinite", std::numeric_limits<float>::infinity(), 10.0, 1},
                                           ClampCase{"not_a_number", std::numeric_limits<float>::quiet_NaN(), 0.0, 1}),
                         [](const auto& row) { return std::string(row.param.Name); });

// The reader never sees a value half written, nor an older one after a newer.
TEST(LatestValue, HandsOverWholeValuesInOrder)
{
    // Sixteen words are too many for one atomic store, so a value taken while half written would
    // show words that differ.
    struct Image {
        std::array<std::uint64_t, 16> Words{};
    };
    LatestValue<Image> exchange;
    constexpr std::uint64_t Count = 100000;
    std::thread writer([&] {
        Image image;
        for (std::uint64_t n = 1; n <= Count; ++n) {
            // Each word holds the number of its publication, which lets the reader check the words
            // against Sequence. Before the first publication both are zero, so an early take
            // passes too.
            image.Words.fill(n);
            exchange.publish(image);
        }
    });
    std::uint64_t last = 0;
    bool whole = true, ordered = true;
    // The reader may skip values but must at last get the newest one, or this loop would not end.
    while (last < Count) {
        const auto& got = exchange.take();
        // Results are gathered in flags and checked after the join: returning early with the
        // thread still joinable would end the program through std::terminate.
        for (std::uint64_t w : got.Value.Words)
            whole = whole && w == got.Sequence;
        ordered = ordered && got.Sequence >= last;
        last = got.Sequence;
    }
    writer.join();
    EXPECT_TRUE(whole);
    EXPECT_TRUE(ordered);
}

// Keeps the info messages and drops the critical ones. The lock lets one thread post while another
// reads, and infos() hands out a copy for the same reason.
class QuietSink : public MessageSink {
public:
    void info(std::string_view text) override
    {
        std::lock_guard lock(m_mutex);
        m_info.emplace_back(text);
    }
    void critical(std::string_view) override {}
    std::vector<std::string> infos()
    {
        std::lock_guard lock(m_mutex);
        return m_info;
    }

private:
    std::mutex m_mutex;
    std::vector<std::string> m_info;
};

// Fixed inputs; every step's outputs kept (the run thread writes, the test
// reads after the run has stopped).
class RecordingDevice final : public Device {
public:
    // InVolts starts at -1 so that the 0 expected later can only come from a recorded step.
    struct Step {
        double InVolts = -1.0; // the analog input's port, which a run never writes
        double Volts = 0.0;    // port 1
        std::uint32_t Bits = 0; // port 3
        std::int64_t Steps = 0;
        double TimeSeconds = 0.0;
    };

    RecordingDevice() : Device({}) {}
    std::string_view name() const noexcept override { return "RECORDER"; }
    // Notes how many steps were written before the run began. The starting value of 99 makes the
    // test fail if a run never calls this.
    void beginRun() noexcept override { m_publishedAtBegin = m_count.load(); }
    void readInputs(double, PortValues& in) noexcept override
    {
        // The index is the port's place in the run's Ports: 0 is AI3 and 2 is DI0.
        in.Volts[0] = 1.25;
        in.Bits[2] = 0x3C;
    }
    void writeOutputs(const PortValues& out, std::int64_t steps, double tSeconds) noexcept override
    {
        // Only the run thread writes the count, so it can read its own value relaxed. The release
        // store below comes after the step is filled in and pairs with the acquire in count().
        const auto n = m_count.load(std::memory_order_relaxed);
        // Steps past the array's end are counted but not kept; count() limits its result to the
        // kept ones.
        if (n < m_steps.size())
            m_steps[n] = Step{out.Volts[0], out.Volts[1], out.Bits[3], steps, tSeconds};
        m_count.store(n + 1, std::memory_order_release);
    }
    std::optional<std::int64_t> clampedInputs() const noexcept override { return 7; }

    std::size_t count() const { return std::min(m_count.load(std::memory_order_acquire), m_steps.size()); }
    const Step& at(std::size_t i) const { return m_steps[i]; }
    std::size_t publishedAtBegin() const { return m_publishedAtBegin; }

private:
    std::array<Step, 20000> m_steps{};
    std::atomic<std::size_t> m_count{0};
    std::size_t m_publishedAtBegin = 99;
};

TEST(DeviceExchange, RunReadsItsInputsAndWritesEveryStep)
{
    // y = 2 u on AI3 -> AO5, b = d on DI0 -> DO0.
    RunConfig c;
    PlantModel& p = c.Plant;
    p.NumStates = 1;
    p.NumInputs = 2;
    p.NumOutputs = 2;
    p.InputNames = {runtest::plantName("u"), runtest::plantName("d")};
    p.OutputNames = {runtest::plantName("y"), runtest::plantName("b")};
    p.Frequency = 1000;
    // B and C stay zero, so the outputs come from D alone and follow the inputs within the same
    // step, whatever the state does.
    p.A(0, 0) = -1.0;
    p.D(0, 0) = 2.0;
    p.D(1, 1) = 1.0;
    c.Ports = {runtest::analogPort("AI3", zelk::Input, 0), runtest::analogPort("AO5", zelk::Output, 0),
               runtest::digitalPort("DI0", zelk::Input, 16, 0), runtest::digitalPort("DO0", zelk::Output, 16, 0)};
    c.PseudoPorts = {runtest::analogPseudo(true, 0, 0, -10.0f, 10.0f), runtest::analogPseudo(false, 1, 0, -10.0f, 10.0f),
                     runtest::digitalPseudo(true, 2, 1, 0, 15), runtest::digitalPseudo(false, 3, 1, 0, 15)};
    c.DiscretizationMethod = zelk::Bilinear;
    // The device is declared before the runner, so it is destroyed after it; the configuration
    // holds only a plain pointer. Its 20000 steps, some 800 kB, go on the heap and not on the
    // stack.
    auto device = std::make_unique<RecordingDevice>();
    c.Io = device.get();

    QuietSink sink;
    RunTuning quiet;
    quiet.AskRealTime = false;
    Runner runner(sink, quiet);
    ASSERT_TRUE(runtest::start(runner, c, sink));
    // At 1000 Hz this gives about 50 steps; the check below asks for more than 5, which leaves
    // room for a busy machine.
    std::this_thread::sleep_for(50ms);
    runtest::post(sink, runner.stop());

    EXPECT_EQ(device->publishedAtBegin(), 0u);
    ASSERT_GT(device->count(), 5u);
    for (std::size_t i = 0; i < device->count(); ++i) {
        const RecordingDevice::Step& out = device->at(i);
        // Steps counts the step being written while the time is that of its start, so the first
        // record has Steps 1 and time 0.
        ASSERT_EQ(out.Steps, static_cast<std::int64_t>(i + 1));
        ASSERT_DOUBLE_EQ(out.TimeSeconds, static_cast<double>(i) / 1000.0);
        // 2 * 1.25 V through the plant; the bits 0x3C pass through it as the number 60 and come
        // back unchanged.
        ASSERT_EQ(out.Volts, 2.5);
        ASSERT_EQ(out.Bits, 0x3Cu);
        ASSERT_EQ(out.InVolts, 0.0);
    }
    EXPECT_EQ(runner.lastRunStats().ClampedInputs, 7);
    const auto infos = sink.infos();
    ASSERT_FALSE(infos.empty());
    EXPECT_TRUE(infos.back().ends_with(", 7 written inputs clamped")) << infos.back();
}

} // namespace
