// The FMU plant kind: the engine's step of the Reference FMU VanDerPol
// (co-simulation and model exchange, FMI 2.0 and 3.0) beside the FMU's own
// calls in a bare loop (its DoStep; for model exchange also the explicit
// Euler step made of its own calls), beside the engine's linear 2-state
// step, and the time to load an FMU. Needs ../shared/fmus (ZELK_SHARED_DIR).
#include "simengine/fmu/fmu_plant.h"
#include "simengine/fmu/loaded_fmu.h"
#include "simengine/run/plant_stepper.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace {

using namespace plexa;
namespace fs = std::filesystem;

const fs::path ReferenceDir = fs::path(ZELK_SHARED_DIR) / "fmus";

fs::path vanDerPol(int version)
{
    return ReferenceDir / (version == 2 ? "fmi2" : "fmi3") / "VanDerPol.fmu";
}

struct QuietNotes final : RunNotes {
    void post(bool, const char*) noexcept override {}
};

// VanDerPol of the benchmark's version (its first argument) through one
// interface, initialised (model exchange: in continuous time), with its two
// outputs bound; nothing, and the benchmark skipped, where any of it fails.
struct BareFmu {
    std::unique_ptr<fmu::LoadedFmu> Fmu;
    fmu::ValueBinding Outputs;
};

std::optional<BareFmu> started(benchmark::State& state, fmu::FmuInterface interface)
{
    const int version = static_cast<int>(state.range(0));
    auto fmu = fmu::LoadedFmu::load(vanDerPol(version), interface, nullptr);
    if (!fmu) {
        state.SkipWithError(fmu.why().c_str());
        return std::nullopt;
    }
    fmu::FmuInstance& in = (*fmu)->instance();
    const bool me = interface == fmu::FmuInterface::ModelExchange;
    fmu::EventUpdate update;
    if (!in.enterInitialization(0.0, std::nullopt) || !in.exitInitialization() ||
        (me && (!in.updateDiscreteStates(update) || !in.enterContinuousTimeMode()))) {
        state.SkipWithError("initialisation failed");
        return std::nullopt;
    }
    auto out = in.bind({{fmu::ValueType::Float64, 1, 1}, {fmu::ValueType::Float64, 3, 1}});
    if (!out) {
        state.SkipWithError(out.why().c_str());
        return std::nullopt;
    }
    return BareFmu{std::move(*fmu), std::move(*out)};
}

// The FMU's DoStep of 10 ms (its default experiment's step) in a loop;
// with outputs:1 also its GetReal/GetFloat64 of the two outputs, as any
// importer needs each step.
void BM_FmuBareDoStep(benchmark::State& state)
{
    const bool outputs = state.range(1) != 0;
    auto bare = started(state, fmu::FmuInterface::CoSimulation);
    if (!bare)
        return;
    fmu::FmuInstance& in = bare->Fmu->instance();
    double y[2] = {};
    double t = 0.0;
    bool stop = false;
    for (auto _ : state) {
        in.doStep(t, 0.01, stop);
        t += 0.01;
        if (outputs)
            in.read(bare->Outputs, y);
        benchmark::DoNotOptimize(y);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FmuBareDoStep)->ArgNames({"fmi", "outputs"})->Args({2, 0})->Args({3, 0})->Args({2, 1})->Args({3, 1});

// Model exchange's explicit Euler step from the FMU's own calls, bare;
// with outputs:1 also reading the two outputs.
void BM_FmuBareEulerStep(benchmark::State& state)
{
    const bool outputs = state.range(1) != 0;
    auto bare = started(state, fmu::FmuInterface::ModelExchange);
    if (!bare)
        return;
    fmu::FmuInstance& in = bare->Fmu->instance();
    double x[2], dx[2], y[2] = {};
    in.getStates(x, 2);
    double t = 0.0;
    bool event = false, stop = false;
    for (auto _ : state) {
        in.getDerivatives(dx, 2);
        x[0] += 0.01 * dx[0];
        x[1] += 0.01 * dx[1];
        t += 0.01;
        in.setTime(t);
        in.setStates(x, 2);
        in.completedIntegratorStep(event, stop);
        if (outputs)
            in.read(bare->Outputs, y);
        benchmark::DoNotOptimize(x);
        benchmark::DoNotOptimize(y);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FmuBareEulerStep)->ArgNames({"fmi", "outputs"})->Args({2, 0})->Args({3, 0})->Args({2, 1})->Args({3, 1});

// The timed loop of the engine's steps, one for both plant kinds so that
// they compare like with like.
void stepEach(benchmark::State& state, PlantStepper& stepper)
{
    InputVector u = InputVector::Zero();
    OutputVector y = OutputVector::Zero();
    for (auto _ : state) {
        stepper.step(u, y);
        benchmark::DoNotOptimize(y.data());
    }
}

// The engine's step: inputs written, the FMU stepped, outputs read.
void BM_FmuEngineStep(benchmark::State& state)
{
    const int version = static_cast<int>(state.range(0));
    const bool me = state.range(1) != 0;
    FmuPlantSettings settings;
    settings.File = vanDerPol(version).string();
    settings.Interface = me ? FmuInterfaceChoice::ModelExchange : FmuInterfaceChoice::CoSimulation;
    auto plant = fmu::FmuPlant::load(settings, nullptr);
    if (!plant) {
        state.SkipWithError(plant.why().c_str());
        return;
    }
    auto stepper = makePlantStepper((*plant)->model(), zelk::Forward, {});
    QuietNotes notes;
    if (!stepper || !(*stepper)->start(notes)) {
        state.SkipWithError("the stepper was refused");
        return;
    }
    stepEach(state, **stepper);
    if ((*stepper)->halted())
        state.SkipWithError("the FMU stopped");
    static_cast<void>((*stepper)->finish());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FmuEngineStep)->ArgNames({"fmi", "me"})->Args({2, 0})->Args({3, 0})->Args({2, 1})->Args({3, 1});

// The engine's own linear plant of 2 states (the linearised oscillator).
void BM_LinearStep2States(benchmark::State& state)
{
    PlantModel p;
    p.NumStates = 2;
    p.NumInputs = 1;
    p.NumOutputs = 2;
    p.Frequency = 100;
    p.A << 0, 1, -1, 1;
    p.B(1, 0) = 1;
    p.C(0, 0) = 1;
    p.C(1, 1) = 1;
    auto stepper = makePlantStepper(p, zelk::Forward, {});
    if (!stepper) {
        state.SkipWithError("the plant was refused");
        return;
    }
    stepEach(state, **stepper);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LinearStep2States);

// Unpack, read, load, instantiate, linearise, then unload and remove.
void BM_FmuLoad(benchmark::State& state)
{
    const int version = static_cast<int>(state.range(0));
    FmuPlantSettings settings;
    settings.File = vanDerPol(version).string();
    for (auto _ : state) {
        auto plant = fmu::FmuPlant::load(settings, nullptr);
        if (!plant) {
            state.SkipWithError(plant.why().c_str());
            return;
        }
    }
}
BENCHMARK(BM_FmuLoad)->Arg(2)->Arg(3)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
