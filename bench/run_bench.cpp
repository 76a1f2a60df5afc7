// The run's speed: one plant step without the clock, the run thread's
// wake-up lateness at 1 kHz and 20 kHz, and a long logged 20 kHz run.
#include "simengine/run/plant_stepper.h"
#include "simengine/run/runner.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <new>
#include <filesystem>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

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

bool onPath(const char* program)
{
    const char* path = std::getenv("PATH");
    if (!path)
        return false;
    std::string_view rest(path);
    while (!rest.empty()) {
        const auto colon = rest.find(':');
        const std::filesystem::path dir(std::string(rest.substr(0, colon)));
        std::error_code ec;
        if (!dir.empty() && std::filesystem::is_regular_file(dir / program, ec))
            return true;
        rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    }
    return false;
}

struct CyclictestResult {
    bool Ran = false;
    double P99Us = 0.0;
    double MaxUs = 0.0;
};

// cyclictest (rt-tests) at the run's interval, priority and duration, for
// the 1.5x comparison of the 99th percentile in the same sitting. Its
// histogram has 1 us bins like ours; the percentile is given as the upper
// edge of its bin, as ours is.
CyclictestResult runCyclictest(int hz, double runFor, bool realTime)
{
    CyclictestResult result;
    if (!onPath("cyclictest"))
        return result;
    constexpr int HistogramUs = 10000;
    const int intervalUs = 1'000'000 / hz;
    const int durationS = std::max(1, static_cast<int>(runFor + 0.5));
    const std::string command = "cyclictest -m -q -p " + std::to_string(realTime ? 80 : 0) + " -i " +
                                std::to_string(intervalUs) + " -D " + std::to_string(durationS) +
                                " -h " + std::to_string(HistogramUs) + " 2>/dev/null";
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return result;
    std::vector<long long> bins(HistogramUs, 0);
    long long total = 0, overflows = 0, maxUs = 0;
    char line[256];
    while (std::fgets(line, sizeof line, pipe)) {
        long long a = 0, b = 0;
        if (std::sscanf(line, "%lld %lld", &a, &b) == 2 && a >= 0 && a < HistogramUs)
            bins[static_cast<std::size_t>(a)] += b;
        else if (std::sscanf(line, "# Histogram Overflows: %lld", &a) == 1)
            overflows += a;
        else if (std::sscanf(line, "# Max Latencies: %lld", &a) == 1)
            maxUs = std::max(maxUs, a);
    }
    const int status = ::pclose(pipe);
    for (long long c : bins)
        total += c;
    total += overflows;
    if (status != 0 || total == 0)
        return result;
    const long long want = static_cast<long long>(0.99 * static_cast<double>(total - 1)) + 1;
    long long seen = 0;
    result.P99Us = static_cast<double>(maxUs);
    for (int i = 0; i < HistogramUs; ++i) {
        seen += bins[static_cast<std::size_t>(i)];
        if (seen >= want) {
            result.P99Us = std::min(static_cast<double>(i + 1), static_cast<double>(maxUs));
            break;
        }
    }
    result.MaxUs = static_cast<double>(maxUs);
    result.Ran = true;
    return result;
}

// Lateness of each step's start after its release time, over a real run,
// then cyclictest at the same interval for as long when it is installed.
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
    if (const auto ct = runCyclictest(hz, runFor, stats.RealTime); ct.Ran) {
        state.counters["cyclictest_p99_us"] = ct.P99Us;
        state.counters["cyclictest_max_us"] = ct.MaxUs;
        // The goal is at most 1.5.
        state.counters["p99_vs_cyclictest"] = ct.P99Us > 0 ? stats.LatenessP99Us / ct.P99Us : 0.0;
    }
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
        if (!runner.enableIoLog(path)) {
            state.SkipWithError("the IO log cannot be opened");
            break;
        }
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
