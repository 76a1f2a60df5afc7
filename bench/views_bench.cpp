// The monitor's tick under a flood of messages, and the views' rendering
// of the largest records.
#include "engine/fixed_name.h"
#include "main/render.h"
#include "main/zelk_main.h"
#include "tests/support/null_engine.h"
#include "tests/support/fake_prompts.h"

#include <QListWidget>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <cstring>

namespace {

constexpr int Waiting = 10000;

// Serves the flood without recording calls, so the tick's own cost shows.
class FloodEngine final : public zelk::test::NullEngine {
public:
    // Messages still to be served, refilled by the benchmark before each tick and counted down by
    // fetch.
    int infoLeft = 0;
    int criticalLeft = 0;
    zelk::IoSnapshot snapshot{};

    std::uint8_t CallHasInfoMsgs() override { return infoLeft > 0; }
    std::uint8_t CallHasCriticalMsgs() override { return criticalLeft > 0; }
    // Answers 1 however often it is asked, so a caller that looped until it said 0 would never
    // end.
    std::uint8_t CallHasIOMsgs() override { return 1; }
    std::uint8_t CallFetchInfoMsg(zelk::LogMessage* message) override { return fetch(message, infoLeft); }
    std::uint8_t CallFetchCriticalMsg(zelk::LogMessage* message) override { return fetch(message, criticalLeft); }
    void CallFetchIOMsg(zelk::IoSnapshot* out) override { *out = snapshot; }

private:
    // The return value says whether more messages wait, not whether one was delivered: with left
    // at 1 the text is still written, left drops to 0 and the answer is 0. left is a reference, so
    // the count falls in the engine's own member.
    static std::uint8_t fetch(zelk::LogMessage* message, int& left)
    {
        // 18 bytes are the 17 characters and the terminating zero.
        std::memcpy(message->MsgText, "a waiting message", 18);
        return --left > 0 ? 1 : 0;
    }
};

// One tick with 10,000 info and 10,000 critical messages waiting and one
// snapshot; the lists must stay at ten lines.
void MonitorTickFlood(benchmark::State& state)
{
    // The engine and prompts are declared before the window that is given them, so they outlive
    // it.
    FloodEngine engine;
    zelk::test::FakePrompts prompts;
    zelk::ZelkMain window(engine, prompts);
    // With the timer stopped, the only ticks are the direct calls in the loop. The lookup goes by
    // object name, so it must change along with the window's names.
    window.findChild<QTimer*>(QStringLiteral("UpdateInfoTimer"))->stop();
    engine.snapshot.TimeMs = 1500;
    engine.snapshot.NumIoInputs = zelk::MaxInputs;
    engine.snapshot.NumIoOutputs = zelk::MaxOutputs;

    auto* info = window.findChild<QListWidget*>(QStringLiteral("InfoMsgList"));
    auto* critical = window.findChild<QListWidget*>(QStringLiteral("CriticalMsgList"));
    for (auto _ : state) {
        // Refilling is kept off the clock, and each tick starts with the full 10,000 of both
        // kinds.
        state.PauseTiming();
        engine.infoLeft = Waiting;
        engine.criticalLeft = Waiting;
        state.ResumeTiming();

        window.onUpdateInfoTimer();

        if (info->count() > zelk::MaxMsgLines || critical->count() > zelk::MaxMsgLines) {
            // A range-for over the state must be left by hand after SkipWithError, hence the
            // break.
            state.SkipWithError("a message list holds more than ten lines");
            break;
        }
    }
    // A plain counter, reported as the fixed 20,000 messages offered per tick; it is neither
    // measured nor turned into a rate.
    state.counters["fetches"] = benchmark::Counter(static_cast<double>(2 * Waiting));
}
BENCHMARK(MonitorTickFlood)->Unit(benchmark::kMillisecond);

void RenderLargestPlant(benchmark::State& state)
{
    zelk::StateSpacePlant plant{};
    plant.NumStates = zelk::MaxStates;
    plant.NumInputs = zelk::MaxInputs;
    plant.NumOutputs = zelk::MaxOutputs;
    // The running value carries over from one matrix to the next: state elements climb from -0.88
    // in steps of 0.37, then output elements fall by 0.11 from the last of them.
    float value = -1.25f;
    for (auto& row : plant.StateMatrix)
        for (float& element : row)
            element = value += 0.37f;
    for (auto& row : plant.OutputMatrix)
        for (float& element : row)
            element = value -= 0.11f;
    for (auto& n : plant.InputNames)
        n = zelk::toFixedName(QStringLiteral("input"), zelk::NameForm::Terminated);
    for (auto& n : plant.OutputNames)
        n = zelk::toFixedName(QStringLiteral("output"), zelk::NameForm::Terminated);
    for (auto _ : state)
        benchmark::DoNotOptimize(zelk::plantLines(plant));
}
BENCHMARK(RenderLargestPlant)->Unit(benchmark::kMicrosecond);

void RenderAllPhysicalPorts(benchmark::State& state)
{
    zelk::PhysicalPortInfo info{};
    info.AnalogPortCount = zelk::MaxPorts;
    info.DigitalPortCount = zelk::MaxPorts;
    // Only the analog entries get a name and a voltage range; the digital ports contribute just
    // their count.
    for (auto& port : info.AnalogPorts) {
        port.Name = zelk::toFixedName(QStringLiteral("AI"), zelk::NameForm::Terminated);
        port.MaxVoltage = 10.0f;
        port.MinVoltage = -2.5f;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(zelk::physicalPortLines(info));
}
BENCHMARK(RenderAllPhysicalPorts)->Unit(benchmark::kMicrosecond);

} // namespace
