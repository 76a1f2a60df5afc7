// Resident memory of the idle panel, with the engine library loaded, beside
// two anchors measured in the same run: a bare Qt Widgets window, and the
// same window showing one label, which is what drawing any text at all
// costs. All run as child processes on the offscreen platform; each is left
// idle for ZELK_BENCH_IDLE_SECONDS (default 2) before its VmRSS is read.
#include <benchmark/benchmark.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace {

std::filesystem::path programFolder()
{
    return std::filesystem::read_symlink("/proc/self/exe").parent_path();
}

double idleSeconds()
{
    const char* text = std::getenv("ZELK_BENCH_IDLE_SECONDS");
    const double seconds = text ? std::atof(text) : 2.0;
    return seconds > 0.0 ? seconds : 2.0;
}

long residentKb(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    const std::string key = "VmRSS:";
    for (std::string line; std::getline(status, line);)
        if (line.rfind(key, 0) == 0)
            return std::stol(line.substr(key.size()));
    return -1;
}

// Starts the program, lets it settle, reads its resident set and ends it;
// -1 when it could not be started or ended before the reading.
long idleResidentKb(const std::filesystem::path& program, const char* argument = nullptr)
{
    const pid_t pid = ::fork();
    if (pid < 0)
        return -1;
    if (pid == 0) {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        ::execl(program.c_str(), program.c_str(), argument, static_cast<char*>(nullptr));
        ::_exit(127);
    }
    std::this_thread::sleep_for(std::chrono::duration<double>(idleSeconds()));
    int status = 0;
    const bool alive = ::waitpid(pid, &status, WNOHANG) == 0;
    const long kb = alive ? residentKb(pid) : -1;
    if (alive) {
        ::kill(pid, SIGTERM);
        ::waitpid(pid, &status, 0);
    }
    return kb;
}

void BM_IdlePanelBesideBareWindow(benchmark::State& state)
{
    const auto folder = programFolder();
    long panel = 0, bare = 0, label = 0;
    for (auto _ : state) {
        panel = idleResidentKb(folder / "zelk");
        bare = idleResidentKb(folder / "bench_bare_window");
        label = idleResidentKb(folder / "bench_bare_window", "label");
        if (panel <= 0 || bare <= 0 || label <= 0) {
            state.SkipWithError("a program did not start or ended early");
            return;
        }
    }
    state.counters["panel_rss_kB"] = static_cast<double>(panel);
    state.counters["bare_window_rss_kB"] = static_cast<double>(bare);
    state.counters["label_window_rss_kB"] = static_cast<double>(label);
    // Goal: at most 1.2 of the bare window; the label window shows how much
    // of that any text costs.
    state.counters["panel_vs_bare"] = static_cast<double>(panel) / static_cast<double>(bare);
    state.counters["panel_vs_label"] = static_cast<double>(panel) / static_cast<double>(label);
}
BENCHMARK(BM_IdlePanelBesideBareWindow)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
