// The monitor's tick under a flood of messages, and the views' rendering
// of the largest records.
#include "engine/fixed_name.h"
#include "main/render.h"
#include "main/zelk_main.h"
#include "tests/support/fake_engine.h"
#include "tests/support/fake_prompts.h"

#include <QListWidget>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <cstring>

namespace {

using zelk::test::EngineCall;

constexpr int Waiting = 10000;

// One tick with 10,000 info and 10,000 critical messages waiting and one
// snapshot; the lists must stay at ten lines.
void MonitorTickFlood(benchmark::State& state)
{
    zelk::test::FakeEngine engine;
    zelk::test::FakePrompts prompts;
    zelk::ZelkMain window(engine, prompts);
    window.findChild<QTimer*>(QStringLiteral("UpdateInfoTimer"))->stop();

    zelk::IoSnapshot snapshot{};
    snapshot.TimeMs = 1500;
    snapshot.NumIoInputs = zelk::MaxInputs;
    snapshot.NumIoOutputs = zelk::MaxOutputs;
    engine.setFillRecord(QStringLiteral("CallFetchIOMsg"), snapshot);
    engine.setResult(QStringLiteral("CallHasInfoMsgs"), 1);
    engine.setResult(QStringLiteral("CallHasCriticalMsgs"), 1);
    engine.setResult(QStringLiteral("CallHasIOMsgs"), 1);

    int infoLeft = 0;
    int criticalLeft = 0;
    engine.onCall = [&](const EngineCall& call, void* record) -> std::optional<std::uint8_t> {
        int* left = call.routine == QLatin1String("CallFetchInfoMsg")       ? &infoLeft
                    : call.routine == QLatin1String("CallFetchCriticalMsg") ? &criticalLeft
                                                                            : nullptr;
        if (!left)
            return std::nullopt;
        std::memcpy(static_cast<zelk::LogMessage*>(record)->MsgText, "a waiting message", 18);
        return --*left > 0 ? 1 : 0;
    };

    auto* info = window.findChild<QListWidget*>(QStringLiteral("InfoMsgList"));
    auto* critical = window.findChild<QListWidget*>(QStringLiteral("CriticalMsgList"));
    for (auto _ : state) {
        state.PauseTiming();
        engine.clearCalls();
        infoLeft = Waiting;
        criticalLeft = Waiting;
        state.ResumeTiming();

        window.onUpdateInfoTimer();

        if (info->count() > zelk::MaxMsgLines || critical->count() > zelk::MaxMsgLines) {
            state.SkipWithError("a message list holds more than ten lines");
            break;
        }
    }
    state.counters["fetches"] = benchmark::Counter(static_cast<double>(2 * Waiting));
}
BENCHMARK(MonitorTickFlood)->Unit(benchmark::kMillisecond);

void RenderLargestPlant(benchmark::State& state)
{
    zelk::StateSpacePlant plant{};
    plant.NumStates = zelk::MaxStates;
    plant.NumInputs = zelk::MaxInputs;
    plant.NumOutputs = zelk::MaxOutputs;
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
