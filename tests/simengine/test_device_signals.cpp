// The test signals on SIMDAQ's inputs, which the run reads.
#include "simengine/devices/simdaq_device.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Signal is a plain int so that a case can pass a number that names no signal, such as 17, which
// must read as 0 volts.
struct SignalCase {
    const char* Name;
    int Signal;
    double Seconds;
    double Volts;
};

class TestSignals : public ::testing::TestWithParam<SignalCase> {};

} // namespace

TEST_P(TestSignals, GiveTheirVoltage)
{
    const auto& c = GetParam();
    // The tolerance allows for rounding in the sine, whose peak and trough may miss 1 and -1 by a
    // last digit.
    EXPECT_NEAR(plexa::testSignalVolts(c.Signal, c.Seconds), c.Volts, 1e-12);
}

// The cases fix the periods: the sine peaks at 0.5 s and bottoms at 1.5 s, so it repeats after 2
// s; the square wave is low at 2.5 s and high again at 5 s. Negative and NaN times give 0.
INSTANTIATE_TEST_SUITE_P(
    Device, TestSignals,
    ::testing::Values(SignalCase{"SineStartsAtZero", plexa::SineSignal, 0.0, 0.0},
                      SignalCase{"SinePeaksAtHalfASecond", plexa::SineSignal, 0.5, 1.0},
                      SignalCase{"SineTroughAt1500ms", plexa::SineSignal, 1.5, -1.0},
                      SignalCase{"SquareHighFirst", plexa::SquareSignal, 0.0, 1.0},
                      SignalCase{"SquareLowAfter2500ms", plexa::SquareSignal, 2.5, -1.0},
                      SignalCase{"SquareHighAgainAt5s", plexa::SquareSignal, 5.0, 1.0},
                      SignalCase{"StepLowBefore1s", plexa::StepSignal, 0.999, 0.0},
                      SignalCase{"StepHighFrom1s", plexa::StepSignal, 1.0, 1.0},
                      SignalCase{"ZeroStaysZero", plexa::ZeroSignal, 3.0, 0.0},
                      SignalCase{"UnknownSignal", 17, 0.5, 0.0},
                      SignalCase{"NegativeTime", plexa::SineSignal, -0.5, 0.0},
                      SignalCase{"NotANumberTime", plexa::StepSignal, std::nan(""), 0.0}),
    [](const auto& row) { return std::string(row.param.Name); });

TEST(TestSignals, CounterCountsWholeSecondsModulo256)
{
    EXPECT_EQ(plexa::testSignalBits(plexa::CounterBits, 0.0), 0u);
    EXPECT_EQ(plexa::testSignalBits(plexa::CounterBits, 3.7), 3u);
    // 257 modulo 256 is 1. The last check below passes a time far beyond any integer type, which
    // must give 0.
    EXPECT_EQ(plexa::testSignalBits(plexa::CounterBits, 257.0), 1u);
    EXPECT_EQ(plexa::testSignalBits(plexa::SineSignal, 3.0), 0u);
    EXPECT_EQ(plexa::testSignalBits(plexa::CounterBits, 1e300), 0u);
}

TEST(DeviceSchedule, FindsPortsByTrimmedNameOnly)
{
    plexa::SimdaqDevice device;
    plexa::PortTable& ports = device.ports();
    // Trailing blanks are dropped before the lookup, while a leading blank or another letter case
    // finds nothing.
    EXPECT_EQ(ports.find("AO1  "), 5);
    EXPECT_FALSE(ports.find("ao1").has_value());
    EXPECT_FALSE(ports.find(" AO1").has_value());
    // A period of 0 is refused, so the 3 ms set next is the first change to the schedule.
    EXPECT_FALSE(ports.schedule("AO1", 0));
    EXPECT_TRUE(ports.schedule("AO1", 3));
    EXPECT_EQ(ports.ports()[5].UpdatePeriodMs, 3);
    ports.resetSchedule();
    EXPECT_EQ(ports.ports()[5].UpdatePeriodMs, plexa::DefaultUpdatePeriodMs);
}

// What SIMDAQ's inputs read at a step is what its table says they carry.
TEST(Simdaq, InputsCarryTheirTestSignals)
{
    plexa::SimdaqDevice device;
    plexa::PortValues in;
    // The 7 volts are a marker: if reading the inputs also wrote to the output's slot, it would be
    // lost.
    in.Volts[4] = 7.0; // AO0: an output, left alone
    device.readInputs(3.7, in);
    EXPECT_DOUBLE_EQ(in.Volts[0], plexa::testSignalVolts(plexa::SineSignal, 3.7));
    // 3.7 s lies in the second half of the 5 s period, between 2.5 and 5.
    EXPECT_EQ(in.Volts[1], -1.0) << "the square wave's low half";
    EXPECT_EQ(in.Volts[2], 1.0);
    EXPECT_EQ(in.Volts[3], 0.0);
    EXPECT_EQ(in.Volts[4], 7.0);
    EXPECT_EQ(in.Bits[8], 3u) << "DI0 counts whole seconds";
}
