// The run's speed: one plant step without the clock, the run thread's
// wake-up lateness and CPU use at 1 kHz and 20 kHz beside cyclictest, and a
// long logged 20 kHz run.
#include "simengine/model/names.h"
#include "simengine/run/discretize.h"
#include "simengine/run/linear_stepper.h"
#include "simengine/run/runner.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <new>
#include <optional>
#include <filesystem>
#include <iterator>
#include <random>
#include <cmath>
#include <utility>
#include <sstream>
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

// A dense, stable plant of 4 inputs and 12 outputs, 12 states unless
// fewer are asked for (the same draws, so smaller plants are its corner).
PlantModel densePlant(int hz, int states = 12)
{
    PlantModel p;
    p.NumStates = states;
    p.NumInputs = 4;
    p.NumOutputs = 12;
    p.Frequency = hz;
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> d(-1.0, 1.0);
    for (int r = 0; r < 12; ++r) {
        for (int c = 0; c < 12; ++c) {
            const double a = 0.1 * d(rng);
            const double cc = d(rng);
            if (r < states && c < states)
                p.A(r, c) = a;
            if (c < states)
                p.C(r, c) = cc;
        }
        if (r < states)
            p.A(r, r) -= 5.0;
        for (int c = 0; c < 4; ++c) {
            const double b = d(rng);
            if (r < states)
                p.B(r, c) = b;
            p.D(r, c) = d(rng);
        }
    }
    for (int i = 0; i < 4; ++i)
        writeName(p.InputNames[static_cast<std::size_t>(i)], "u" + std::to_string(i));
    for (int j = 0; j < 12; ++j)
        writeName(p.OutputNames[static_cast<std::size_t>(j)], "y" + std::to_string(j));
    return p;
}

// Cycles a step by the clock rate the benchmark library reads at its
// start: the time of an iteration times that rate.
benchmark::Counter cyclesPerStep()
{
    return benchmark::Counter(1.0 / benchmark::CPUInfo::Get().cycles_per_second,
                              benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The dense plant's step with each build of the kernels this processor
// runs (the last one is what a run uses).
void BM_StepPlant12x4x12(benchmark::State& state, const StepKernels* kernels)
{
    LinearStepper stepper;
    if (!stepper.setup(densePlant(1000), zelk::Bilinear, {})) {
        state.SkipWithError("the plant was refused");
        return;
    }
    stepper.useKernels(*kernels);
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
    state.counters["cycles"] = cyclesPerStep();
    state.SetItemsProcessed(state.iterations());
}

const bool g_kernelBenchmarks = [] {
    const StepKernels* builds[3];
    const int count = LinearStepper::kernelBuilds(builds);
    for (int i = count - 1; i >= 0; --i)
        benchmark::RegisterBenchmark((std::string("BM_StepPlant12x4x12/") + builds[i]->Name).c_str(),
                                     BM_StepPlant12x4x12, builds[i]);
    return true;
}();

void BM_StepPlantStates(benchmark::State& state)
{
    LinearStepper stepper;
    if (!stepper.setup(densePlant(1000, static_cast<int>(state.range(0))), zelk::Bilinear, {})) {
        state.SkipWithError("the plant was refused");
        return;
    }
    InputVector u = InputVector::Constant(0.5);
    OutputVector y;
    for (auto _ : state) {
        stepper.step(u, y);
        benchmark::DoNotOptimize(y.data());
        u[0] = -u[0];
    }
    state.counters["cycles"] = cyclesPerStep();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StepPlantStates)->DenseRange(1, 12);

// The anchor: the same bilinear step as a plain loop whose sizes the
// compiler knows, x = Ad x + B0 (u[k-1] + u[k]), y = C x + D u, on
// row-major arrays.
template <int N>
struct SizedLoop {
    static constexpr int M = 4, P = 12;
    double ad[N][N]{}, b0[N][M]{}, c[P][N]{}, d[P][M]{};
    double x[N]{}, uPrev[M]{};

    [[gnu::noinline]] void step(const double* u, double* y) noexcept
    {
        double w[M];
        for (int k = 0; k < M; ++k)
            w[k] = uPrev[k] + u[k];
        double next[N];
        for (int i = 0; i < N; ++i) {
            double sum = 0.0;
            for (int j = 0; j < N; ++j)
                sum += ad[i][j] * x[j];
            for (int k = 0; k < M; ++k)
                sum += b0[i][k] * w[k];
            next[i] = sum;
        }
        for (int i = 0; i < N; ++i)
            x[i] = next[i];
        for (int i = 0; i < P; ++i) {
            double sum = 0.0;
            for (int j = 0; j < N; ++j)
                sum += c[i][j] * x[j];
            for (int k = 0; k < M; ++k)
                sum += d[i][k] * u[k];
            y[i] = sum;
        }
        for (int k = 0; k < M; ++k)
            uPrev[k] = u[k];
    }
};

template <int N>
void BM_StepSizedLoop(benchmark::State& state)
{
    DiscreteLinearPlant dp;
    if (!discretizeLinear(densePlant(1000, N), zelk::Bilinear, dp)) {
        state.SkipWithError("the plant was refused");
        return;
    }
    SizedLoop<N> s;
    for (int i = 0; i < 12; ++i) {
        for (int j = 0; j < N; ++j) {
            if (i < N)
                s.ad[i][j] = dp.Ad(i, j);
            s.c[i][j] = dp.C(i, j);
        }
        for (int k = 0; k < 4; ++k) {
            if (i < N)
                s.b0[i][k] = dp.B0(i, k);
            s.d[i][k] = dp.D(i, k);
        }
    }
    double u[4] = {0.5, 0.5, 0.5, 0.5};
    double y[12];
    for (auto _ : state) {
        s.step(u, y);
        benchmark::DoNotOptimize(y);
        u[0] = -u[0];
    }
    state.counters["cycles"] = cyclesPerStep();
    state.SetItemsProcessed(state.iterations());
}

template <int... N>
bool registerSizedLoops(std::integer_sequence<int, N...>)
{
    (benchmark::RegisterBenchmark(("BM_StepSizedLoop/" + std::to_string(N + 1)).c_str(), BM_StepSizedLoop<N + 1>),
     ...);
    return true;
}
const bool g_sizedLoops = registerSizedLoops(std::make_integer_sequence<int, 12>());

// The dense plant stepped through 64 rows of inputs in turn, the same
// pattern of signs and sizes times `scale`; steps_met_subnormal counts the
// steps whose inputs held a value below the normal range, read from the
// rows as they are stepped.
void stepInputRows(benchmark::State& state, double scale)
{
    LinearStepper stepper;
    if (!stepper.setup(densePlant(1000), zelk::Bilinear, {})) {
        state.SkipWithError("the plant was refused");
        return;
    }
    constexpr int Rows = 64;
    static InputVector inputs[Rows];
    int subnormal[Rows];
    for (int r = 0; r < Rows; ++r) {
        subnormal[r] = 0;
        for (int k = 0; k < 4; ++k) {
            inputs[r][k] = ((r + k) % 2 ? -1.0 : 1.0) * (1.0 + (r * 4 + k) % 7) * scale;
            subnormal[r] |= std::fpclassify(inputs[r][k]) == FP_SUBNORMAL ? 1 : 0;
        }
    }
    OutputVector y;
    stepper.step(inputs[0], y);
    long long met = 0;
    int row = 0;
    for (auto _ : state) {
        stepper.step(inputs[row], y);
        benchmark::DoNotOptimize(y.data());
        met += subnormal[row];
        row = (row + 1) % Rows;
    }
    state.counters["steps_met_subnormal"] = static_cast<double>(met);
    state.counters["steps"] = static_cast<double>(state.iterations());
    state.counters["cycles"] = cyclesPerStep();
    state.SetItemsProcessed(state.iterations());
}

// Inputs below the normal range at every step, against the same loop
// with normal inputs (BM_StepPlantNormalInputs).
void BM_StepPlantSubnormal(benchmark::State& state)
{
    stepInputRows(state, 1e-310);
}
BENCHMARK(BM_StepPlantSubnormal);

void BM_StepPlantNormalInputs(benchmark::State& state)
{
    stepInputRows(state, 0.1);
}
BENCHMARK(BM_StepPlantNormalInputs);

// Prepares and starts as the engine does; what it reports goes nowhere.
bool startRun(Runner& runner, const RunConfig& config)
{
    auto run = runner.prepare(config);
    return run && runner.start(std::move(*run));
}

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
    long long LateByAPeriod = 0; // wake-ups late by more than the interval
};

// One thread's CPU time in seconds, from its /proc/.../task/TID/schedstat
// (nanoseconds on a CPU), or its stat's clock ticks where the kernel keeps
// no schedstat; negative when neither can be read.
double taskCpuSeconds(const std::filesystem::path& task)
{
    std::ifstream schedstat(task / "schedstat");
    long long ns = 0;
    if (schedstat >> ns)
        return static_cast<double>(ns) * 1e-9;
    std::ifstream stat(task / "stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const auto paren = text.rfind(')');
    if (paren == std::string::npos)
        return -1.0;
    // Fields after the parenthesised name: state is field 3, utime 14, stime 15.
    std::istringstream rest(text.substr(paren + 2));
    std::string field;
    long long utime = 0, stime = 0;
    for (int f = 3; f <= 15 && rest >> field; ++f) {
        if (f == 14)
            utime = std::atoll(field.c_str());
        if (f == 15)
            stime = std::atoll(field.c_str());
    }
    return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// The CPU time of a process's threads but its first (cyclictest's
// measuring threads); negative when the process is not there.
double workerCpuSeconds(pid_t pid)
{
    std::error_code ec;
    double total = 0.0;
    bool any = false;
    for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
        if (task.path().filename() == std::to_string(pid))
            continue;
        if (const double cpu = taskCpuSeconds(task.path()); cpu >= 0) {
            total += cpu;
            any = true;
        }
    }
    return any ? total : -1.0;
}

// cyclictest (rt-tests) at the run's interval and priority, started before
// the run and read after it, so both measure the same seconds of the same
// machine. Its histogram has 1 us bins like ours; the percentile is the
// upper edge of its bin, as ours is. It holds /dev/cpu_dma_latency at 0
// for as long as it runs unless told --laptop, which leaves it alone.
class Cyclictest {
public:
    Cyclictest(int hz, double runFor, bool realTime, bool holdLatency)
    {
        if (!onPath("cyclictest"))
            return;
        m_intervalUs = 1'000'000 / hz;
        const int durationS = std::max(1, static_cast<int>(runFor + 0.5));
        std::vector<std::string> args = {"cyclictest", "-m", "-q", "-p", std::to_string(realTime ? 80 : 0),
                                         "-i", std::to_string(m_intervalUs), "-D", std::to_string(durationS),
                                         "-h", std::to_string(HistogramUs)};
        if (!holdLatency)
            args.push_back("--laptop");
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        int out[2];
        if (::pipe(out) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        const int spawned = posix_spawnp(&m_pid, "cyclictest", &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        if (spawned != 0) {
            ::close(out[0]);
            m_pid = -1;
            return;
        }
        m_output = ::fdopen(out[0], "r");
    }
    Cyclictest(const Cyclictest&) = delete;
    Cyclictest& operator=(const Cyclictest&) = delete;
    ~Cyclictest() { finish(); }

    // Its measuring thread's CPU time so far (negative if it is not running).
    double threadCpuSeconds() const { return m_pid > 0 ? workerCpuSeconds(m_pid) : -1.0; }

    // Waits for cyclictest to end and reads its histogram.
    CyclictestResult finish()
    {
        CyclictestResult result;
        if (m_pid <= 0)
            return result;
        std::vector<long long> bins(HistogramUs, 0);
        long long total = 0, overflows = 0, maxUs = 0;
        char line[256];
        while (m_output && std::fgets(line, sizeof line, m_output)) {
            long long a = 0, b = 0;
            if (std::sscanf(line, "%lld %lld", &a, &b) == 2 && a >= 0 && a < HistogramUs)
                bins[static_cast<std::size_t>(a)] += b;
            else if (std::sscanf(line, "# Histogram Overflows: %lld", &a) == 1)
                overflows += a;
            else if (std::sscanf(line, "# Max Latencies: %lld", &a) == 1)
                maxUs = std::max(maxUs, a);
        }
        if (m_output)
            std::fclose(m_output);
        m_output = nullptr;
        int status = 0;
        const bool ended = ::waitpid(m_pid, &status, 0) == m_pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
        m_pid = -1;
        for (long long c : bins)
            total += c;
        total += overflows;
        if (!ended || total == 0)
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
        // Bin i holds latencies of i us: more than the interval is i > interval.
        result.LateByAPeriod = overflows;
        for (int i = m_intervalUs + 1; i < HistogramUs; ++i)
            result.LateByAPeriod += bins[static_cast<std::size_t>(i)];
        result.MaxUs = static_cast<double>(maxUs);
        result.Ran = true;
        return result;
    }

private:
    static constexpr int HistogramUs = 10000;
    pid_t m_pid = -1;
    std::FILE* m_output = nullptr;
    int m_intervalUs = 0;
};

// The run thread's CPU time in seconds, found by the name it gives itself;
// negative when it is not there.
double runThreadCpuSeconds()
{
    std::error_code ec;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", ec)) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        if (std::getline(comm, name) && name == "plexa-run")
            return taskCpuSeconds(task.path());
    }
    return -1.0;
}

double loadAverage()
{
    std::ifstream in("/proc/loadavg");
    double one = 0.0;
    in >> one;
    return one;
}

enum SpinMode { SizedSpin = 0, FixedSpin = 1, NoSpin = 2 };

// A real run for ZELK_BENCH_LATENESS_SECONDS (10 s), alone or beside
// cyclictest at the same interval, with the run's hold of the wake-up
// latency (/dev/cpu_dma_latency at 0) and without it; beside cyclictest,
// cyclictest holds it too or leaves it alone (--laptop) alike. Reported:
// the 99th percentiles of wake-up lateness, the wake-ups late by more than
// a period (cyclictest skips the periods it missed, the run catches up on
// every step, so its steps late by a period are shown apart), and what the
// run thread's precision costs in CPU beside cyclictest's own thread. spin
// 0 sizes the spin from the measured wake-ups, 1 spins the fixed 80 us
// window, 2 does not spin.
void BM_WakeUpLateness(benchmark::State& state)
{
    const int hz = static_cast<int>(state.range(0));
    const auto mode = static_cast<SpinMode>(state.range(1));
    const bool beside = state.range(2) != 0;
    const bool hold = state.range(3) != 0;
    const double runFor = seconds("ZELK_BENCH_LATENESS_SECONDS", 10.0);
    QuietSink sink;
    RunStats stats;
    CyclictestResult ct;
    double cpuPct = -1.0;
    double ctCpuPct = -1.0;
    const double load = loadAverage();
    for (auto _ : state) {
        RunTuning tuning;
        tuning.SizeSpin = mode == SizedSpin;
        tuning.HoldWakeLatency = hold;
        if (mode == NoSpin)
            tuning.SpinWindow = std::chrono::nanoseconds(0);
        Runner runner(sink, tuning);
        RunConfig c = benchConfig(hz);
        c.IoUpdateMethod = zelk::RequestOnly;
        std::optional<Cyclictest> cyclictest;
        if (beside)
            cyclictest.emplace(hz, runFor, true, hold);
        startRun(runner, c);
        // The threads' CPU time over the run after its first moments.
        constexpr double Settle = 0.2;
        std::this_thread::sleep_for(std::chrono::duration<double>(Settle));
        const auto from = std::chrono::steady_clock::now();
        const double cpuFrom = runThreadCpuSeconds();
        const double ctFrom = cyclictest ? cyclictest->threadCpuSeconds() : -1.0;
        std::this_thread::sleep_for(std::chrono::duration<double>(runFor - Settle - 0.1));
        const double cpuTo = runThreadCpuSeconds();
        const double ctTo = cyclictest ? cyclictest->threadCpuSeconds() : -1.0;
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
        runner.stop();
        stats = runner.lastRunStats();
        if (cyclictest)
            ct = cyclictest->finish();
        if (cpuFrom >= 0 && cpuTo >= 0)
            cpuPct = 100.0 * (cpuTo - cpuFrom) / wall;
        if (ctFrom >= 0 && ctTo >= 0)
            ctCpuPct = 100.0 * (ctTo - ctFrom) / wall;
    }
    state.counters["p99_us"] = stats.LatenessP99Us;
    state.counters["max_us"] = stats.LatenessMaxUs;
    state.counters["wakes_late_by_period"] = static_cast<double>(stats.WakeUpsLateByAPeriod);
    state.counters["steps_late_by_period"] = static_cast<double>(stats.StepsLateByAPeriod);
    state.counters["late_steps"] = static_cast<double>(stats.Overruns);
    state.counters["stalls"] = static_cast<double>(stats.Stalls);
    state.counters["longest_stall_ms"] = stats.LongestStallMs;
    state.counters["spin_us"] = stats.SpinUs;
    state.counters["cpu_pct"] = cpuPct;
    state.counters["realtime"] = stats.RealTime ? 1 : 0;
    state.counters["held"] = stats.WakeLatencyHeld ? 1 : 0;
    state.counters["load"] = load;
    if (ct.Ran) {
        state.counters["ct_p99_us"] = ct.P99Us;
        state.counters["ct_max_us"] = ct.MaxUs;
        state.counters["ct_late_by_period"] = static_cast<double>(ct.LateByAPeriod);
        state.counters["ct_cpu_pct"] = ctCpuPct;
        state.counters["p99_vs_ct"] = ct.P99Us > 0 ? stats.LatenessP99Us / ct.P99Us : 0.0;
        state.counters["cpu_vs_ct"] = ctCpuPct > 0 ? cpuPct / ctCpuPct : 0.0;
    } else if (beside) {
        state.SetLabel("cyclictest did not run: scripts/setup.sh installs rt-tests");
    }
}
BENCHMARK(BM_WakeUpLateness)
    ->ArgNames({"hz", "spin", "beside", "hold"})
    ->ArgsProduct({{1000, 20000}, {SizedSpin, FixedSpin, NoSpin}, {0, 1}, {1, 0}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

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
        startRun(runner, benchConfig(20000));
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

// ZELK_BENCH_LOGGED_RUNS (1,000) short runs of the dense plant at 20 kHz
// with the IO log on, one after another in one process: the resident
// memory after them beside where it was before the first (the row ring is
// made at each start and given back at each stop). "Before" is after one
// run without the log, which makes what any run keeps (the history's ring,
// the threads' first pages); its growth from a fresh runner is shown too.
// The goal: within 1 MB.
void BM_LoggedRunsMemory(benchmark::State& state)
{
    const int runs = static_cast<int>(seconds("ZELK_BENCH_LOGGED_RUNS", 1000));
    const std::string path = "/tmp/zelk_bench_runs_" + std::to_string(::getpid()) + ".csv";
    QuietSink sink;
    long fresh = 0, before = 0, afterFirst = 0, after = 0, peak = 0;
    std::int64_t lost = 0, steps = 0;
    for (auto _ : state) {
        Runner runner(sink);
        const RunConfig config = benchConfig(20000);
        fresh = residentKb();
        startRun(runner, config);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        runner.stop();
        before = residentKb();
        for (int k = 0; k < runs; ++k) {
            if (!runner.enableIoLog(path)) {
                state.SkipWithError("the IO log cannot be opened");
                break;
            }
            startRun(runner, config);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            peak = std::max(peak, residentKb());
            runner.stop();
            runner.disableIoLog();
            lost += runner.lastRunStats().LostLogRows;
            steps += runner.lastRunStats().Steps;
            if (k == 0)
                afterFirst = residentKb();
            std::remove(path.c_str());
        }
        after = residentKb();
    }
    state.counters["runs"] = runs;
    state.counters["steps"] = static_cast<double>(steps);
    state.counters["lost_rows"] = static_cast<double>(lost);
    state.counters["rss_fresh_kB"] = static_cast<double>(fresh);
    state.counters["rss_before_kB"] = static_cast<double>(before);
    state.counters["rss_after_first_kB"] = static_cast<double>(afterFirst);
    state.counters["rss_peak_kB"] = static_cast<double>(peak);
    state.counters["rss_after_kB"] = static_cast<double>(after);
    state.counters["rss_growth_kB"] = static_cast<double>(after - before);
}
BENCHMARK(BM_LoggedRunsMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
