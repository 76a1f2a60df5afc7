// The one engine object behind the 40 exported routines.
//
// It holds the plant store, the device, the pseudo-port mapping, the run
// settings, the message queues and the run. Every routine takes the
// engine's lock, so calls from the panel's thread are whole while the run
// thread works; the run thread itself only ever touches the message queues
// (their own short lock) and the Runner's queues. No plant, port or message
// file is read or written while the engine's lock is held.
#pragma once

#include "abi/routines.h"
#include "simengine/devices/device.h"
#include "simengine/engine/messages.h"
#include "simengine/engine/routine_rules.h"
#include "simengine/fmu/fmu_plant.h"
#include "simengine/model/conversions.h"
#include "simengine/model/pseudo_port_map.h"
#include "simengine/model/result.h"
#include "simengine/model/text_file.h"
#include "simengine/run/runner.h"

#include <array>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace plexa {

class Engine {
public:
    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    static Engine& instance();

    // One member per routine, named and typed as exported.
#define PLEXA_DECLARE_MEMBER(result, name, params, args) result name params;
    ZELK_ENGINE_ROUTINES(PLEXA_DECLARE_MEMBER)
    ZELK_ENGINE_EXTENSIONS(PLEXA_DECLARE_MEMBER)
#undef PLEXA_DECLARE_MEMBER

    // For the guard of the exports: an exception that escaped a routine.
    void internalError(const char* routine, const char* what);

    // The configuration a start would hand to the run (for tests and the run).
    RunConfig runConfig() const;

private:
    // Where every refusal ends: its reason becomes the one critical message.
    std::uint8_t refused(const Refusal& refusal);
    void note(const std::string& text);
    // What a component reported: its notes and its problems, in order.
    void post(const Report& report);
    EngineState state() const noexcept;
    // The routine's mask against the engine's state (routine_rules.h), at
    // the top of the routine and under the engine's lock; a refusal is posted.
    bool admitted(Routine routine);
    std::uint8_t setPlant(const Result<PlantModel>& plant, const char* form);
    // A load of `what` from a file: admitted before the read and again after
    // it, as a run may start meanwhile; `apply(file, path)` then parses and
    // stores under both locks.
    template <typename Apply>
    std::uint8_t loadFile(Routine routine, const char* fileName, const std::string& what, Apply apply);
    // The one check behind CallIsReadyForExecution and CallStartExecution.
    Result<PreparedRun> prepareRun() const;
    void resetAll();
    void reportLogStop(MessageKind kind, const Result<bool>& stopped);
    void chooseDevice();
    // Test signals: the plant's rate they are checked against (0 with no
    // plant), the index of the input `name` when it carries one, the port
    // file's signal lines of what differs from the device's own, and those
    // a loaded file names, each checked.
    int plantRate() const noexcept;
    std::optional<int> signalInput(std::string_view name) const;
    std::string signalLines() const;
    Result<std::vector<std::pair<int, TestSignal>>> parseSignalLines(const TextFile& file) const;
    void setDevice(std::unique_ptr<Device> device);

    mutable std::mutex m_mutex;
    // Plant and port files are read and written under this one instead, so a
    // slow file holds up only the next load or save (taken before m_mutex).
    std::mutex m_fileMutex;
    Messages m_messages; // before m_runner: the run reports to it
    std::unique_ptr<Device> m_device; // before m_runner, which exchanges with it
    std::optional<PlantModel> m_plant;
    // The FMU of an FMU plant (m_plant points to it), its log before and
    // after runs, and whether initial conditions were set since its load.
    class FmuMessages final : public fmu::FmuLog {
    public:
        explicit FmuMessages(MessageSink& sink) : m_sink(sink) {}
        void fmuMessage(fmu::FmuStatus status, const char* category, const char* text) noexcept override;

    private:
        MessageSink& m_sink;
    };
    FmuMessages m_fmuMessages{m_messages};
    std::unique_ptr<fmu::FmuPlant> m_fmu;
    bool m_initialSinceFmu = false;
    PseudoPortMap m_ports;
    std::array<float, zelk::MaxInitialConditions> m_initial{};
    std::int32_t m_discretization = zelk::Bilinear;
    std::int32_t m_ioMethod = zelk::PushAll;
    std::int32_t m_ioPeriodMs = 1;
    std::unique_ptr<Runner> m_runner;
};

} // namespace plexa
