// The run's speed: one plant step without the clock, the run thread's
// wake-up lateness at 1 kHz and 20 kHz, and a long logged 20 kHz run.
#include "simengine/run/plant_stepper.h"
#include "simengine/run/runner.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <new>
#include <random>
#include <string>
#include <thread>

namespace {

std::atomic<long> g_allocations{0};

} // namespace

// Counting replacement of the global allocator, to show that a step
// allocates nothing. GCC cannot see that new and delete here pair malloc
// with free.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

using namespace plexa;

double seconds(const char* variable, double fallback)
{
    const char* v = std::getenv(variable);
    return v ? std::atof(v) : fallback;
}

class QuietSink : public MessageSink {
public:
    void info(std::string_view) override {}
    void critical(std::string_view text) override { last = std::string(text); }
    std::string last;
};

// A dense, stable 12-state, 4-input, 12-output plant.
RunPlant densePlant(int hz)
{
    RunPlant p;
    p.NumStates = 12;
    p.NumInputs = 4;
    p.NumOutputs = 12;
    p.Frequency = hz;
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> d(-1.0, 1.0);
    for (int r = 0; r < 12; ++r) {
        for (int c = 0; c < 12; ++c) {
            p.A(r, c) = 0.1 * d(rng);
            p.C(r, c) = d(rng);
        }
        p.A(r, r) -= 5.0;
        for (int c = 0; c < 4; ++c) {
            p.B(r, c) = d(rng);
            p.D(r, c) = d(rng);
        }
    }
    for (int i = 0; i < 4; ++i)
        p.InputNames[static_cast<std::size_t>(i)] = "u" + std::to_string(i);
    for (int j = 0; j < 12; ++j)
        p.OutputNames[static_cast<std::size_t>(j)] = "y" + std::to_string(j);
    return p;
}

void BM_StepPlant12x4x12(benchmark::State& state)
{
    PlantStepper stepper;
    stepper.setup(densePlant(1000), zelk::Bilinear, {});
    InputVector u = InputVector::Constant(0.5);
    OutputVector y;
    const long before = g_allocations.load();
    for (auto _ : state) {
        stepper.step(u, y);
        benchmark::DoNotOptimize(y.data());
        u[0] = -u[0];
    }
    state.counters["allocs_per_step"] = benchmark::Counter(
        static_cast<double>(g_allocations.load() - before) / static_cast<double>(state.iterations()));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StepPlant12x4x12);

RunConfig benchConfig(int hz)
{
    RunConfig c;
    c.Plant = densePlant(hz);
    c.DiscretizationMethod = zelk::Bilinear;
    return c;
}

long residentKb()
{
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Lateness of each step's start after its release time, over a real run.
void BM_WakeUpLateness(benchmark::State& state)
{
    const int hz = static_cast<int>(state.range(0));
    const double runFor = seconds("ZELK_BENCH_RUN_SECONDS", 1.0);
    QuietSink sink;
    RunStats stats;
    for (auto _ : state) {
        Runner runner(sink);
        RunConfig c = benchConfig(hz);
        c.IoUpdateMethod = zelk::RequestOnly;
        runner.start(c);
        std::this_thread::sleep_for(std::chrono::duration<double>(runFor));
        runner.stop();
        stats = runner.lastRunStats();
    }
    state.counters["median_us"] = stats.LatenessMedianUs;
    state.counters["p99_us"] = stats.LatenessP99Us;
    state.counters["max_us"] = stats.LatenessMaxUs;
    state.counters["steps"] = static_cast<double>(stats.Steps);
    state.counters["overruns"] = static_cast<double>(stats.Overruns);
    state.counters["overrun_pct"] = stats.Steps ? 100.0 * static_cast<double>(stats.Overruns) / static_cast<double>(stats.Steps) : 0.0;
    state.counters["realtime"] = stats.RealTime ? 1 : 0;
}
BENCHMARK(BM_WakeUpLateness)->Arg(1000)->Arg(20000)->Iterations(1)->Unit(benchmark::kMillisecond);

// Push every step with the IO log on: every row must reach the file and
// memory must stay flat.
void BM_LoggedRun20kHz(benchmark::State& state)
{
    const double runFor = seconds("ZELK_BENCH_LONG_SECONDS", 2.0);
    const std::string path = "/tmp/zelk_bench_run_" + std::to_string(::getpid()) + ".csv";
    QuietSink sink;
    RunStats stats;
    long growthKb = 0;
    long lines = 0;
    for (auto _ : state) {
        Runner runner(sink);
        runner.enableIoLog(path);
        runner.start(benchConfig(20000));
        std::this_thread::sleep_for(std::chrono::duration<double>(std::min(1.0, runFor / 4)));
        const long early = residentKb();
        std::this_thread::sleep_for(std::chrono::duration<double>(runFor - std::min(1.0, runFor / 4)));
        growthKb = residentKb() - early;
        runner.stop();
        runner.disableIoLog();
        stats = runner.lastRunStats();
        std::ifstream in(path);
        std::string line;
        lines = -1; // the header
        while (std::getline(in, line))
            ++lines;
    }
    std::remove(path.c_str());
    state.counters["steps"] = static_cast<double>(stats.Steps);
    state.counters["rows"] = static_cast<double>(lines);
    state.counters["lost_rows"] = static_cast<double>(stats.LostLogRows);
    state.counters["rss_growth_kB"] = static_cast<double>(growthKb);
    state.counters["overruns"] = static_cast<double>(stats.Overruns);
}
BENCHMARK(BM_LoggedRun20kHz)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
