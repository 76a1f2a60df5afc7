// The Modbus device's speed on loopback, with libmodbus clients.
//
// BM_RoundTrip: a pure-gain plant (AO0 = AI0) runs at 1 kHz or 20 kHz while
// 8 clients poll as fast as they can and a ninth writes a new AI0 and waits
// to read it back on AO0, one probe at a time. A link between the run and
// the device's image timestamps the step that first takes each new value
// and each step's publication. Reported: write to plant (µs from the write
// call, and steps after the one under way when the write was acknowledged),
// step to readable (µs from the step's publication to the client holding
// it), and the overruns beside those of the same run without clients (the
// anchor, measured first).
//
// BM_RequestsPerSecond: 8 clients on loopback for a fixed time against the
// device (a 1 kHz run going) and against a bare libmodbus server answering
// from a static map (the ceiling of the protocol stack on this machine),
// both in the same benchmark. Arg 0: reads of the 20 input registers;
// arg 1: writes of one float (2 holding registers).
//
// Durations: ZELK_BENCH_MODBUS_SECONDS (default 2 per run or measurement).
#include "simengine/devices/modbus_device.h"
#include "simengine/model/names.h"
#include "simengine/run/runner.h"

#include <benchmark/benchmark.h>
#include <modbus/modbus.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace plexa;
using Clock = std::chrono::steady_clock;

double seconds()
{
    const char* v = std::getenv("ZELK_BENCH_MODBUS_SECONDS");
    return v ? std::atof(v) : 2.0;
}

std::int64_t nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

class QuietSink : public MessageSink {
public:
    void info(std::string_view) override {}
    void critical(std::string_view) override {}
};

int firstPort()
{
    return 40000 + static_cast<int>(getpid() % 1000) * 8;
}

std::unique_ptr<ModbusDevice> openDevice(int& port)
{
    for (port = firstPort(); port < firstPort() + 64; ++port) {
        ModbusSettings s;
        s.Port = port;
        auto device = std::make_unique<ModbusDevice>(s);
        if (device->start({}))
            return device;
    }
    return nullptr;
}

// Prepares and starts as the engine does; what it reports goes nowhere.
bool startRun(Runner& runner, const RunConfig& config)
{
    auto run = runner.prepare(config);
    return run && runner.start(std::move(*run));
}

// Timestamps, on the run thread, of the step that first takes a new AI0
// and of each step's publication; preallocated, so the step allocates
// nothing. The Modbus device's exchange is passed through.
class TimingDevice final : public Device {
public:
    explicit TimingDevice(Device& inner) : Device(inner.ports().ports()), m_inner(inner) {}

    std::string_view name() const noexcept override { return m_inner.name(); }
    void beginRun() noexcept override
    {
        m_steps.store(0);
        m_lastVolts = 0.0;
        m_inner.beginRun();
    }
    void readInputs(double tSeconds, PortValues& in) noexcept override
    {
        m_inner.readInputs(tSeconds, in);
        const std::int64_t k = m_steps.load(std::memory_order_relaxed);
        if (in.Volts[0] != m_lastVolts) { // AI0
            m_lastVolts = in.Volts[0];
            m_seenNs.store(nowNs(), std::memory_order_relaxed);
            m_seenStep.store(k, std::memory_order_release);
        }
        m_steps.store(k + 1, std::memory_order_release);
    }
    void writeOutputs(const PortValues& out, std::int64_t steps, double tSeconds) noexcept override
    {
        m_published[static_cast<std::size_t>(steps) % m_published.size()].store(nowNs(), std::memory_order_relaxed);
        m_inner.writeOutputs(out, steps, tSeconds);
    }
    std::optional<std::int64_t> clampedInputs() const noexcept override { return m_inner.clampedInputs(); }

    std::int64_t stepsTaken() const { return m_steps.load(std::memory_order_acquire); }
    std::int64_t seenStep() const { return m_seenStep.load(std::memory_order_acquire); }
    std::int64_t seenNs() const { return m_seenNs.load(std::memory_order_relaxed); }
    std::int64_t publishedNs(std::int64_t steps) const
    {
        return m_published[static_cast<std::size_t>(steps) % m_published.size()].load(std::memory_order_relaxed);
    }

private:
    Device& m_inner;
    std::atomic<std::int64_t> m_steps{0};
    double m_lastVolts = 0.0;
    std::atomic<std::int64_t> m_seenNs{0}, m_seenStep{-1};
    std::array<std::atomic<std::int64_t>, 1 << 16> m_published{};
};

// AO0 = AI0 on the device's own ports.
RunConfig gainRun(int hz, Device& io)
{
    RunConfig c;
    PlantModel& p = c.Plant;
    p.NumStates = 1;
    p.NumInputs = 1;
    p.NumOutputs = 1;
    writeName(p.InputNames[0], "u");
    writeName(p.OutputNames[0], "y");
    p.Frequency = hz;
    p.A(0, 0) = -1.0;
    p.D(0, 0) = 1.0;
    c.Ports = io.ports().ports();
    for (const bool input : {true, false}) {
        RunPseudoPort pseudo;
        pseudo.Spec.IsInput = input ? 1 : 0;
        pseudo.Spec.AnalogMax = 10.0f;
        pseudo.Spec.AnalogMin = -10.0f;
        pseudo.PhysicalIndex = io.ports().find(input ? "AI0" : "AO0").value_or(-1);
        pseudo.PlantIndex = 0;
        c.PseudoPorts.push_back(pseudo);
    }
    c.DiscretizationMethod = zelk::Bilinear;
    c.Io = &io;
    return c;
}

modbus_t* connectClient(int port)
{
    modbus_t* ctx = modbus_new_tcp("127.0.0.1", port);
    if (ctx && modbus_connect(ctx) != 0) {
        modbus_free(ctx);
        return nullptr;
    }
    return ctx;
}

void closeClient(modbus_t* ctx)
{
    if (ctx) {
        modbus_close(ctx);
        modbus_free(ctx);
    }
}

bool writeFloat(modbus_t* ctx, int address, float v)
{
    const auto bits = std::bit_cast<std::uint32_t>(v);
    const std::uint16_t regs[2] = {static_cast<std::uint16_t>(bits >> 16), static_cast<std::uint16_t>(bits)};
    return modbus_write_registers(ctx, address, 2, regs) == 2;
}

// 8 clients as fast as they can: reads of the 20 input registers, or writes
// of one float to AI1..AI7; answers the requests served.
class Pollers {
public:
    Pollers(int port, bool writes, int count = 8)
    {
        for (int i = 0; i < count; ++i)
            m_threads.emplace_back([this, port, writes, i] {
                modbus_t* ctx = connectClient(port);
                std::uint16_t regs[20];
                while (ctx && !m_stop.load(std::memory_order_relaxed)) {
                    const bool ok = writes ? writeFloat(ctx, 2 + 2 * (i % 7), static_cast<float>(i))
                                           : modbus_read_input_registers(ctx, 0, 20, regs) == 20;
                    if (!ok)
                        break;
                    m_served.fetch_add(1, std::memory_order_relaxed);
                }
                closeClient(ctx);
            });
    }
    ~Pollers() { stop(); }
    std::int64_t stop()
    {
        m_stop.store(true);
        for (auto& t : m_threads)
            if (t.joinable())
                t.join();
        return m_served.load();
    }
    std::int64_t served() const { return m_served.load(); }

private:
    std::atomic<bool> m_stop{false};
    std::atomic<std::int64_t> m_served{0};
    std::vector<std::thread> m_threads;
};

double quantile(std::vector<double> v, double q)
{
    if (v.empty())
        return 0.0;
    std::sort(v.begin(), v.end());
    return v[static_cast<std::size_t>(q * static_cast<double>(v.size() - 1))];
}

void BM_RoundTrip(benchmark::State& state)
{
    const int hz = static_cast<int>(state.range(0));
    const auto duration = std::chrono::duration<double>(seconds());
    QuietSink sink;
    int port = 0;
    auto device = openDevice(port);
    if (!device) {
        state.SkipWithError("no free port for the device");
        return;
    }
    TimingDevice link(*device);
    std::vector<double> toPlantUs, toPlantSteps, toReadUs;
    RunStats quiet{}, busy{};
    for (auto _ : state) {
        {
            Runner runner(sink);
            startRun(runner, gainRun(hz, link));
            std::this_thread::sleep_for(duration);
            runner.stop();
            quiet = runner.lastRunStats();
        }
        Runner runner(sink);
        startRun(runner, gainRun(hz, link));
        Pollers pollers(port, false);
        modbus_t* probe = connectClient(port);
        const auto end = Clock::now() + duration;
        for (int i = 1; probe && Clock::now() < end; ++i) {
            const float v = static_cast<float>(i % 1000 + 1) / 128.0f;
            const std::int64_t t0 = nowNs();
            if (!writeFloat(probe, 0, v))
                break;
            const std::int64_t stepsAtAck = link.stepsTaken();
            std::uint16_t regs[2];
            std::int64_t readNs = 0;
            for (;;) {
                if (modbus_read_input_registers(probe, 0, 2, regs) != 2)
                    break;
                if (std::bit_cast<float>((std::uint32_t{regs[0]} << 16) | regs[1]) == v) {
                    readNs = nowNs();
                    break;
                }
            }
            if (readNs == 0)
                break;
            const std::int64_t seen = link.seenStep();
            toPlantUs.push_back(static_cast<double>(link.seenNs() - t0) / 1e3);
            toPlantSteps.push_back(static_cast<double>(std::max<std::int64_t>(0, seen - stepsAtAck)));
            toReadUs.push_back(static_cast<double>(readNs - link.publishedNs(seen + 1)) / 1e3);
        }
        closeClient(probe);
        state.counters["poll_requests_per_s"] = static_cast<double>(pollers.stop()) / duration.count();
        runner.stop();
        busy = runner.lastRunStats();
    }
    state.counters["probes"] = static_cast<double>(toPlantUs.size());
    state.counters["write_to_plant_us_p50"] = quantile(toPlantUs, 0.5);
    state.counters["write_to_plant_us_p99"] = quantile(toPlantUs, 0.99);
    state.counters["write_to_plant_steps_max"] = quantile(toPlantSteps, 1.0);
    state.counters["step_to_read_us_p50"] = quantile(toReadUs, 0.5);
    state.counters["step_to_read_us_p99"] = quantile(toReadUs, 0.99);
    state.counters["overruns"] = static_cast<double>(busy.Overruns);
    state.counters["overruns_no_clients"] = static_cast<double>(quiet.Overruns);
    state.counters["steps"] = static_cast<double>(busy.Steps);
    state.counters["realtime"] = busy.RealTime ? 1 : 0;
}
BENCHMARK(BM_RoundTrip)->Arg(1000)->Arg(20000)->Iterations(1)->Unit(benchmark::kMillisecond);

// A bare libmodbus server: a thread per client answering from a static
// map, no image, no lock.
class BareServer {
public:
    BareServer()
    {
        m_map = modbus_mapping_new(16, 16, 16, 20);
        for (m_port = firstPort() + 64; m_port < firstPort() + 128 && m_listenFd < 0; ++m_port) {
            m_ctx = modbus_new_tcp("127.0.0.1", m_port);
            m_listenFd = modbus_tcp_listen(m_ctx, 16);
            if (m_listenFd < 0)
                modbus_free(m_ctx);
        }
        --m_port;
        m_wake = eventfd(0, EFD_CLOEXEC);
        m_accept = std::thread([this] {
            for (;;) {
                pollfd fds[2] = {{m_listenFd, POLLIN, 0}, {m_wake, POLLIN, 0}};
                if (poll(fds, 2, -1) < 0 || fds[1].revents)
                    return;
                const int fd = accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
                if (fd < 0)
                    continue;
                m_fds.push_back(fd);
                m_clients.emplace_back([this, fd] {
                    modbus_t* c = modbus_new_tcp("127.0.0.1", m_port);
                    modbus_set_socket(c, fd);
                    std::uint8_t req[MODBUS_TCP_MAX_ADU_LENGTH];
                    for (;;) {
                        const int n = modbus_receive(c, req);
                        if (n < 0 || modbus_reply(c, req, n, m_map) < 0)
                            break;
                    }
                    modbus_free(c);
                });
            }
        });
    }
    ~BareServer()
    {
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto w = write(m_wake, &one, sizeof one);
        m_accept.join();
        for (int fd : m_fds)
            shutdown(fd, SHUT_RDWR);
        for (auto& t : m_clients)
            t.join();
        for (int fd : m_fds)
            close(fd);
        close(m_wake);
        close(m_listenFd);
        modbus_free(m_ctx);
        modbus_mapping_free(m_map);
    }
    int port() const { return m_port; }
    bool listening() const { return m_listenFd >= 0; }

private:
    modbus_mapping_t* m_map = nullptr;
    modbus_t* m_ctx = nullptr;
    int m_listenFd = -1;
    int m_port = 0;
    int m_wake = -1;
    std::thread m_accept;
    std::vector<int> m_fds;
    std::vector<std::thread> m_clients;
};

double requestsPerSecond(int port, bool writes)
{
    const auto duration = std::chrono::duration<double>(seconds());
    Pollers pollers(port, writes);
    std::this_thread::sleep_for(duration);
    return static_cast<double>(pollers.stop()) / duration.count();
}

void BM_RequestsPerSecond(benchmark::State& state)
{
    const bool writes = state.range(0) != 0;
    QuietSink sink;
    double bare = 0.0, engine = 0.0;
    for (auto _ : state) {
        {
            BareServer server;
            if (!server.listening()) {
                state.SkipWithError("no free port for the bare server");
                return;
            }
            bare = requestsPerSecond(server.port(), writes);
        }
        int port = 0;
        auto device = openDevice(port);
        if (!device) {
            state.SkipWithError("no free port for the device");
            return;
        }
        RunTuning tuning;
        Runner runner(sink, tuning);
        startRun(runner, gainRun(1000, *device));
        engine = requestsPerSecond(port, writes);
        runner.stop();
    }
    state.counters["requests_per_s"] = engine;
    state.counters["bare_libmodbus_per_s"] = bare;
    state.counters["vs_bare"] = bare > 0 ? engine / bare : 0.0;
}
BENCHMARK(BM_RequestsPerSecond)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
