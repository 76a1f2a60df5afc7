// The device SIMDAQ, its schedule and the pseudo-port checks, through the
// C routines.
#include "tests/simengine/c_engine.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <limits>
#include <memory>

using namespace enginetest;

namespace {

// Drives one shared engine through its C routines and judges each call three ways: by its return
// value, by the info and critical messages it queued, and by the port info or pseudo-port table
// read back afterwards. Draining a queue empties it, so each count covers only what was said since
// the last drain, and tests drain set-up messages before the step they measure. Refusals are
// expected to return 0, queue one critical message and leave the state as it was. The later tests
// add a plant, since starting a run and refusing changes during it depend on one.
zelk::PhysicalPortInfo portInfo()
{
    zelk::PhysicalPortInfo info{};
    EXPECT_TRUE(CallGetPhysicalPortInfo(&info));
    return info;
}

zelk::PseudoPortTable ports()
{
    // Zeroed first, so a failed call leaves an empty table to look at. EXPECT is used because
    // gtest's ASSERT macros cannot return from a function that gives back a value.
    zelk::PseudoPortTable t{};
    EXPECT_TRUE(CallGetPorts(&t));
    return t;
}

class Ports : public ::testing::Test {
protected:
    // The C routines take no engine handle, so ports, schedule and queued messages would carry
    // over into the next test's counts without this reset.
    void SetUp() override { resetEngine(); }
};

} // namespace

TEST_F(Ports, DeviceListsItsElevenPorts)
{
    const auto info = portInfo();
    EXPECT_EQ(nameText(info.DeviceName), "SIMDAQ");
    // The counts are asserted, not just expected, because the indexing below relies on them.
    ASSERT_EQ(info.AnalogPortCount, 8);
    ASSERT_EQ(info.DigitalPortCount, 3);
    const char* analogNames[] = {"AI0", "AI1", "AI2", "AI3", "AO0", "AO1", "AO2", "AO3"};
    for (int i = 0; i < 8; ++i) {
        const auto& a = info.AnalogPorts[i];
        EXPECT_EQ(nameText(a.Name), analogNames[i]);
        // Inputs come first: indexes 0 to 3 are AI0 to AI3, and 4 to 7 are AO0 to AO3. Other tests
        // rely on this order, for instance when they find AO2 at index 4 + 2 = 6.
        EXPECT_EQ(a.Direction, i < 4 ? zelk::Input : zelk::Output);
        EXPECT_EQ(a.MinVoltage, -10.0f);
        EXPECT_EQ(a.MaxVoltage, 10.0f);
        EXPECT_EQ(a.UpdatePeriodMs, 10);
    }
    EXPECT_EQ(nameText(info.DigitalPorts[0].Name), "DI0");
    EXPECT_EQ(info.DigitalPorts[0].Direction, zelk::Input);
    EXPECT_EQ(info.DigitalPorts[0].WidthBits, 8);
    EXPECT_EQ(nameText(info.DigitalPorts[1].Name), "DO0");
    EXPECT_EQ(info.DigitalPorts[1].Direction, zelk::Output);
    EXPECT_EQ(nameText(info.DigitalPorts[2].Name), "DIO0");
    EXPECT_EQ(info.DigitalPorts[2].Direction, zelk::Bidirectional);
    EXPECT_EQ(info.DigitalPorts[2].WidthBits, 16);
}

TEST_F(Ports, ScheduleShowsInThePortInfoAndRefusesBadRequests)
{
    ASSERT_TRUE(CallSchedulePortActivity("AO2", 25));
    ASSERT_TRUE(CallSchedulePortActivity("DIO0     ", 1)); // as the panel hands a padded name back
    EXPECT_EQ(drainInfo().size(), 2u);
    auto info = portInfo();
    EXPECT_EQ(info.AnalogPorts[6].UpdatePeriodMs, 25);
    EXPECT_EQ(info.DigitalPorts[2].UpdatePeriodMs, 1);

    // Zero and negative periods on a known port, then an unknown, an empty and a null name with a
    // good period, so each row has a single reason to be refused.
    for (const auto& [name, period] : std::vector<std::pair<const char*, int>>{
             {"AO2", 0}, {"AO2", -10}, {"AX9", 50}, {"", 50}, {nullptr, 50}}) {
        SCOPED_TRACE(name ? name : "null");
        EXPECT_EQ(CallSchedulePortActivity(name, period), 0);
        EXPECT_EQ(drainCritical().size(), 1u);
    }
    // Two of the refused requests named AO2 itself, so 25 here shows that a bad period does not
    // overwrite the accepted one.
    EXPECT_EQ(portInfo().AnalogPorts[6].UpdatePeriodMs, 25);
}

TEST_F(Ports, AcceptedPortsAreListedTidy)
{
    auto in = digitalSpec("p1", "DIO0", true, 7, 0);
    auto out = analogSpec("volts", "AO0", false, 10, -10);
    setName(out.Name, "volts", false); // bare, space padded
    out.BinaryMax = 99;                // the unused pair comes back zero
    out.IsInput = 0;
    // The table keeps the order of adding, which is why p1 is looked up at index 0 and volts at
    // index 1.
    ASSERT_TRUE(CallAddPort(&in));
    ASSERT_TRUE(CallAddPort(&out));
    EXPECT_EQ(drainInfo().size(), 2u);
    const auto t = ports();
    ASSERT_EQ(t.PortCount, 2);
    EXPECT_EQ(nameText(t.Ports[0].Name), "p1");
    EXPECT_EQ(nameText(t.Ports[0].PhyPortName), "DIO0");
    EXPECT_EQ(t.Ports[0].BinaryMax, 7);
    EXPECT_EQ(nameText(t.Ports[1].Name), "volts");
    EXPECT_EQ(t.Ports[1].BinaryMax, 0);
    EXPECT_EQ(t.Ports[1].AnalogMin, -10.0f);
    // The OR is zero only if both padding bytes are zero.
    EXPECT_EQ(t.Pad0[0] | t.Pad0[1], 0);
}

struct RefusedPort {
    // Becomes the last part of the gtest test name, so it must be unique and hold only letters,
    // digits or underscores.
    const char* Name;
    zelk::PseudoPortSpec Spec;
};

// Ports already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class PortRefusals : public Ports, public ::testing::WithParamInterface<RefusedPort> {};

TEST_P(PortRefusals, RefusedWithOneCriticalMessage)
{
    // Gives the name-in-use rows something to collide with, and makes the final count of 1 show
    // that the refused port was not added.
    auto first = analogSpec("taken", "AI0", true, 1, -1);
    ASSERT_TRUE(CallAddPort(&first));
    drainInfo();
    auto spec = GetParam().Spec;
    EXPECT_EQ(CallAddPort(&spec), 0);
    EXPECT_EQ(drainCritical().size(), 1u);
    EXPECT_TRUE(drainInfo().empty());
    EXPECT_EQ(ports().PortCount, 1);
}

// The two numbers in each spec are the upper and then the lower limit. Bits count from 0, so a
// port 8 bits wide ends at bit 7 and bit 8 is refused. Limits of 2 and 5 are reversed because the
// upper is below the lower. NaN needs its own row because every ordering comparison with it is
// false, so a check written only as "too high or too low" would let it through.
INSTANTIATE_TEST_SUITE_P(
    Checks, PortRefusals,
    ::testing::Values(
        RefusedPort{"EmptyName", analogSpec("", "AI1", true, 1, 0)},
        RefusedPort{"BlankName", analogSpec("    ", "AI1", true, 1, 0)},
        RefusedPort{"NameInUse", analogSpec("taken", "AI1", true, 1, 0)},
        RefusedPort{"NameInUseWithTrailingSpaces", analogSpec("taken  ", "AI1", true, 1, 0)},
        RefusedPort{"UnknownPhysicalPort", analogSpec("a", "AI7", true, 1, 0)},
        RefusedPort{"DigitalOnAnalogPort", digitalSpec("a", "AI1", true, 1, 0)},
        RefusedPort{"AnalogOnDigitalPort", analogSpec("a", "DIO0", true, 1, 0)},
        RefusedPort{"InputOnOutputPort", analogSpec("a", "AO1", true, 1, 0)},
        RefusedPort{"OutputOnInputPort", digitalSpec("a", "DI0", false, 1, 0)},
        RefusedPort{"BitBeyondWidth", digitalSpec("a", "DO0", false, 8, 0)},
        RefusedPort{"NegativeBit", digitalSpec("a", "DIO0", true, 3, -1)},
        RefusedPort{"BitsReversed", digitalSpec("a", "DIO0", true, 2, 5)},
        RefusedPort{"VoltsAboveRange", analogSpec("a", "AI1", true, 10.5f, 0)},
        RefusedPort{"VoltsBelowRange", analogSpec("a", "AO1", false, 0, -11)},
        RefusedPort{"VoltsReversed", analogSpec("a", "AI1", true, -1, 1)},
        RefusedPort{"VoltsNotANumber", analogSpec("a", "AI1", true, std::numeric_limits<float>::quiet_NaN(), 0)}),
    [](const auto& row) { return std::string(row.param.Name); });

TEST_F(Ports, BidirectionalPortTakesBothDirectionsAndTheTableStopsAt32)
{
    auto in = digitalSpec("in", "DIO0", true, 7, 0);
    // Bits 15 to 8 are written while bits 7 to 0 are read, so the two ports split the 16 bits of
    // DIO0 without overlap.
    auto out = digitalSpec("out", "DIO0", false, 15, 8);
    ASSERT_TRUE(CallAddPort(&in));
    ASSERT_TRUE(CallAddPort(&out));
    // Starts at 2 because two ports are already in the table. All the fillers sit on AO3, so one
    // physical port may carry many pseudo ports as long as their names differ.
    for (int i = 2; i < zelk::MaxPorts; ++i) {
        auto p = analogSpec(("a" + std::to_string(i)).c_str(), "AO3", false, 1, 0);
        ASSERT_TRUE(CallAddPort(&p)) << i;
    }
    drainInfo();
    auto extra = analogSpec("extra", "AO3", false, 1, 0);
    EXPECT_EQ(CallAddPort(&extra), 0);
    EXPECT_EQ(drainCritical().size(), 1u);
    // The literal pins the limit: the loop follows MaxPorts, so a changed constant would otherwise
    // go unnoticed.
    EXPECT_EQ(ports().PortCount, 32);
}

TEST_F(Ports, RemoveAndClear)
{
    auto a = analogSpec("a", "AI0", true, 1, 0);
    auto b = analogSpec("b", "AI1", true, 1, 0);
    ASSERT_TRUE(CallAddPort(&a));
    ASSERT_TRUE(CallAddPort(&b));
    drainInfo();

    EXPECT_EQ(CallRemovePort(""), 0); // Remove with nothing selected
    EXPECT_EQ(CallRemovePort("zz"), 0);
    EXPECT_EQ(CallRemovePort(nullptr), 0);
    EXPECT_EQ(drainCritical().size(), 3u);

    ASSERT_TRUE(CallRemovePort("a"));
    auto t = ports();
    ASSERT_EQ(t.PortCount, 1);
    // The remaining entry moves up to index 0; removal leaves no gap in the table.
    EXPECT_EQ(nameText(t.Ports[0].Name), "b");

    ASSERT_TRUE(CallClearPorts());
    ASSERT_TRUE(CallClearPorts()); // clearing an empty mapping is no fault
    EXPECT_EQ(ports().PortCount, 0);
    EXPECT_TRUE(drainCritical().empty());
}

TEST_F(Ports, RunSettingsAreCheckedAndAcknowledged)
{
    float values[zelk::MaxInitialConditions] = {1, 2.5f, -3};
    ASSERT_TRUE(CallSetInitialConditions(values));
    EXPECT_TRUE(CallSetDiscretizationMethod(zelk::Forward));
    EXPECT_TRUE(CallSetDiscretizationMethod(zelk::Bilinear));
    EXPECT_TRUE(CallSetIOUpdateMethod(zelk::PushPeriodic, 100));
    EXPECT_TRUE(CallSetIOUpdateMethod(zelk::PushAll, -5)); // the period only counts for push periodic
    EXPECT_TRUE(CallSetIOUpdateMethod(zelk::RequestOnly, 0));
    // One message for each accepted call: one for the initial conditions, two for the
    // discretization and three for the IO update.
    EXPECT_EQ(drainInfo().size(), 6u);
    EXPECT_TRUE(drainCritical().empty());

    // Index 11 lies beyond the three values given above, so the check has to cover more than the
    // leading entries.
    values[11] = std::numeric_limits<float>::infinity();
    EXPECT_EQ(CallSetInitialConditions(values), 0);
    EXPECT_EQ(CallSetInitialConditions(nullptr), 0);
    EXPECT_EQ(CallSetDiscretizationMethod(3), 0);
    EXPECT_EQ(CallSetDiscretizationMethod(-1), 0);
    EXPECT_EQ(CallSetIOUpdateMethod(zelk::PushPeriodic, 0), 0);
    EXPECT_EQ(CallSetIOUpdateMethod(3, 100), 0);
    EXPECT_EQ(drainCritical().size(), 6u);
    EXPECT_TRUE(drainInfo().empty());
}

// One check serves both calls, and each message says its reason once.
TEST_F(Ports, ReadinessAndStartGiveTheSameReasonOnce)
{
    // With f = 10, bilinear gives 1 - 20/(2*10) = 0 and backward gives 1 - 10/10 = 0, so neither
    // matrix can be inverted.
    const struct {
        const char* Name;
        float A; // one state at 10 Hz: A = 20 makes I - A/(2f) singular, A = 10 makes I - A/f
        std::int32_t Method;
        const char* Why;
    } cases[] = {
        {"bilinear", 20, zelk::Bilinear, "Bilinear discretization impossible: I - A/(2f) is singular"},
        {"backward", 10, zelk::Backward, "Backward discretization impossible: I - A/f is singular"},
        {"no plant", 0, zelk::Bilinear, "no plant is set"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // SetUp runs once per test, not per row, so without this the "no plant" row would still
        // hold the previous row's plant.
        resetEngine();
        // A of 0 marks the row that sets no plant.
        if (c.A != 0) {
            zelk::StateSpacePlant p{};
            p.NumStates = p.NumInputs = p.NumOutputs = 1;
            p.StateMatrix[0][0] = c.A;
            p.InputMatrix[0][0] = 1;
            p.OutputMatrix[0][0] = 1;
            p.Frequency = 10;
            setName(p.InputNames[0], "u");
            setName(p.OutputNames[0], "y");
            ASSERT_TRUE(CallSetPlantStateSpace(&p));
        }
        ASSERT_TRUE(CallSetDiscretizationMethod(c.Method));
        drainInfo();
        EXPECT_EQ(CallIsReadyForExecution(), 0);
        CallStartExecution();
        // Comparing the whole list fixes the order and the count as well as the text, so a reason
        // reported twice fails too.
        EXPECT_EQ(drainCritical(), (std::vector<std::string>{std::string("Not ready for execution: ") + c.Why,
                                                             std::string("Cannot start: ") + c.Why}));
        EXPECT_TRUE(drainInfo().empty());
    }
}

TEST_F(Ports, RunControlWithoutAPlantSaysWhy)
{
    EXPECT_EQ(CallIsReadyForExecution(), 0);
    CallStartExecution();
    CallRequestIOUpdate();
    CallStopExecution(); // stopping while stopped is no fault
    EXPECT_EQ(CallHasIOMsgs(), 0);
    const auto critical = drainCritical();
    // Readiness, start and the IO update request give one message each; the stop adds none.
    ASSERT_EQ(critical.size(), 3u);
    EXPECT_NE(critical[0].find("no plant"), std::string::npos) << critical[0];
    EXPECT_NE(critical[1].find("no plant"), std::string::npos) << critical[1];
}

// The one table of routines refused during a run: each says what it refused
// and why, and leaves the plant and the mapping as they were.
TEST_F(Ports, RoutinesRefusedDuringARunSayWhatAndChangeNothing)
{
    zelk::StateSpacePlant plant{};
    plant.NumStates = plant.NumInputs = plant.NumOutputs = 1;
    plant.StateMatrix[0][0] = -1;
    plant.InputMatrix[0][0] = plant.OutputMatrix[0][0] = 1;
    plant.Frequency = 100;
    setName(plant.InputNames[0], "u");
    setName(plant.OutputNames[0], "y");
    ASSERT_TRUE(CallSetPlantStateSpace(&plant));
    // Carries the same name as the plant's input. The output y gets no port, and the start below
    // is still accepted.
    auto port = analogSpec("u", "AI0", true, 1, -1);
    ASSERT_TRUE(CallAddPort(&port));

    CallRequestIOUpdate();
    EXPECT_EQ(drainCritical(), std::vector<std::string>{"IO update request refused: no run is under way"});

    CallStartExecution();
    drainInfo();
    // The start is not checked by a return value, so an empty critical queue is the sign that it
    // was accepted.
    ASSERT_TRUE(drainCritical().empty());
    const zelk::StateSpacePlant plantBefore = getPlant();
    const zelk::PseudoPortTable portsBefore = ports();

    zelk::TransferFunctionPlant tf{};
    tf.Denom[0] = 1;
    tf.Frequency = 100;
    zelk::ZpkPlant zpk{};
    zpk.Gain = 1;
    zpk.Frequency = 100;
    // make_unique zeroes these structs, so they describe no usable plant. The exact message
    // expected below therefore shows that the run is checked before the contents are.
    auto tfMatrix = std::make_unique<zelk::TfMatrixPlant>();
    auto zpkMatrix = std::make_unique<zelk::ZpkMatrixPlant>();
    auto nonlinear = std::make_unique<zelk::NonlinearPlant>();
    auto other = analogSpec("v", "AI1", true, 1, -1);
    // Action is the opening of the expected message. The lambdas hold references to the locals
    // above, so they must be called within this test.
    const struct {
        const char* Action;
        std::function<std::uint8_t()> Call;
    } refused[] = {
        {"Setting the plant", [&] { return CallSetPlantStateSpace(&plant); }},
        {"Setting the plant", [&] { return CallSetPlantTF(&tf); }},
        {"Setting the plant", [&] { return CallSetPlantZPK(&zpk); }},
        {"Setting the plant", [&] { return CallSetPlantTFMatrix(tfMatrix.get()); }},
        {"Setting the plant", [&] { return CallSetPlantZPKMatrix(zpkMatrix.get()); }},
        {"Setting the plant", [&] { return CallSetPlantNonlinear(nonlinear.get()); }},
        {"Clearing the plant", [] { return CallClearPlant(); }},
        {"Loading a plant", [] { return CallLoadPlant("whatever.txt"); }},
        {"Adding a pseudo port", [&] { return CallAddPort(&other); }},
        {"Removing a pseudo port", [] { return CallRemovePort("u"); }},
        {"Clearing the pseudo ports", [] { return CallClearPorts(); }},
        {"Loading a port mapping", [] { return CallLoadPorts("whatever.prt"); }},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.Action);
        EXPECT_EQ(r.Call(), 0);
        EXPECT_EQ(drainCritical(),
                  std::vector<std::string>{std::string(r.Action) + " refused: the run is under way; stop it first"});
        const zelk::StateSpacePlant plantAfter = getPlant();
        const zelk::PseudoPortTable portsAfter = ports();
        // Comparing bytes covers every field at once, including the array slots this small plant
        // leaves unused.
        EXPECT_EQ(std::memcmp(&plantBefore, &plantAfter, sizeof plantBefore), 0);
        EXPECT_EQ(std::memcmp(&portsBefore, &portsAfter, sizeof portsBefore), 0);
    }
    // Settings for the next start and the run's own controls are taken.
    EXPECT_TRUE(CallSetDiscretizationMethod(zelk::Forward));
    EXPECT_TRUE(CallSchedulePortActivity("AI0", 5));
    // The same request that was refused before the start now passes without a critical message.
    CallRequestIOUpdate();
    EXPECT_TRUE(drainCritical().empty());
    // Ends the run here, so that none is still going when the next test resets the engine.
    CallStopExecution();
    CallTerminate();
}
