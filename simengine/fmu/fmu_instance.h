// One instance of an FMU, whatever its version: the standard's calls as the
// engine makes them, each checked, with the FMU's log forwarded. A call
// that fails keeps which call it was, its status and the FMU's last message,
// and formats them without allocating, so the run thread can report it.
//
// Not thread-safe: one thread at a time (the engine's under its lock, or
// the run thread during a run).
#pragma once

#include "simengine/fmu/fmu_binary.h"
#include "simengine/fmu/model_description.h"
#include "simengine/model/result.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace plexa::fmu {

enum class FmuStatus { Ok, Warning, Discard, Error, Fatal, Pending };

const char* statusName(FmuStatus s) noexcept; // "OK", "Warning", "Discard", "Error", "Fatal", "Pending"

// Where the FMU's log goes. Called on the thread that made the call into
// the FMU; the text lives only for the call.
class FmuLog {
public:
    virtual ~FmuLog() = default;
    virtual void fmuMessage(FmuStatus status, const char* category, const char* text) noexcept = 0;
};

// A carried variable: its accessor, value reference and element count.
struct Channel {
    ValueType Type = ValueType::Float64;
    std::uint32_t ValueReference = 0;
    std::size_t Elements = 1;
};

// Variables read or written together, grouped by accessor so that each
// exchange is one call per type; made before a run, used without
// allocating during it. Element i of the whole is value i of the vector
// the engine hands over.
class ValueBinding {
public:
    std::size_t size() const noexcept { return m_size; }

private:
    friend class FmuInstance;
    struct Group {
        ValueType Type = ValueType::Float64;
        std::vector<std::uint32_t> References;
        std::vector<std::size_t> Slots; // per element, where it sits in the engine's vector
        std::vector<std::byte> Values;  // per element, the accessor's own type
    };
    std::vector<Group> m_groups;
    std::size_t m_size = 0;
};

struct EventUpdate {
    bool NeedsAnotherIteration = false;
    bool Terminate = false;
    bool StatesChanged = false;
    bool NextTimeDefined = false;
    double NextTime = 0.0;
};

class FmuInstance {
public:
    static constexpr std::size_t MessageBytes = 512;

    // Instantiates the interface's model; resources as the standard hands
    // them: a file URI in FMI 2.0, a path with a trailing slash in FMI 3.0.
    static Result<std::unique_ptr<FmuInstance>> create(const ModelDescription& md, const FmuBinary& binary,
                                                       FmuInterface which, const std::filesystem::path& root,
                                                       FmuLog* log);
    ~FmuInstance();
    FmuInstance(const FmuInstance&) = delete;
    FmuInstance& operator=(const FmuInstance&) = delete;

    // Where the log goes from now on (never during a call).
    void setLog(FmuLog* log) noexcept { m_log = log; }
    FmuLog* log() const noexcept { return m_log; }

    Result<ValueBinding> bind(const std::vector<Channel>& channels) const;
    // A parameter's start value from text: a number for floats, a whole
    // number in range for integers, true/false/1/0 for booleans, any text for strings.
    Status setStart(const Variable& v, const std::string& text);

    // Every call below answers true when the FMU answered OK or Warning.
    bool enterInitialization(double startTime, std::optional<double> stopTime) noexcept;
    bool exitInitialization() noexcept;
    bool read(ValueBinding& b, double* out) noexcept;
    bool write(ValueBinding& b, const double* in) noexcept;
    // Co-simulation; terminated is set where the FMU asks to stop.
    bool doStep(double time, double step, bool& terminated) noexcept;
    // Model exchange.
    bool enterEventMode() noexcept;
    bool updateDiscreteStates(EventUpdate& update) noexcept;
    bool enterContinuousTimeMode() noexcept;
    bool completedIntegratorStep(bool& enterEventMode, bool& terminate) noexcept;
    bool setTime(double time) noexcept;
    bool setStates(const double* x, std::size_t n) noexcept;
    bool getStates(double* x, std::size_t n) noexcept;
    bool getDerivatives(double* dx, std::size_t n) noexcept;
    bool getEventIndicators(double* z, std::size_t n) noexcept;
    // d unknowns / d knowns along seed, for scalar Float64 variables.
    bool directionalDerivative(const std::uint32_t* unknowns, std::size_t nUnknowns, const std::uint32_t* knowns,
                               std::size_t nKnowns, const double* seed, double* sensitivity) noexcept;
    bool terminate() noexcept;
    // Back to the state after instantiation: fmiReset where the FMU has
    // it, else a new instance (which may fail; failure() says why).
    bool reset() noexcept;

    FmiVersion version() const noexcept { return m_version; }
    FmuInterface kind() const noexcept { return m_kind; }
    bool hasDirectionalDerivatives() const noexcept;

    // The last failed call: "fmi2DoStep returned Error: <the FMU's last
    // message>", written into out (cut to size, always terminated).
    void describeFailure(char* out, std::size_t size) const noexcept;
    std::string failure() const;
    const char* lastMessage() const noexcept { return m_lastMessage; }

    // Called by the log callbacks.
    void logged(FmuStatus status, const char* category, const char* text) noexcept;

private:
    FmuInstance() = default;
    bool instantiate();
    void freeInstance() noexcept;
    bool check(const char* call, int status) noexcept;
    bool fail(const char* call, FmuStatus status) noexcept;

    FmiVersion m_version = FmiVersion::V2;
    FmuInterface m_kind = FmuInterface::CoSimulation;
    const Fmi2Functions* m_fmi2 = nullptr;
    const Fmi3Functions* m_fmi3 = nullptr;
    bool m_providesDirectional = false;
    std::string m_name;
    std::string m_token;
    std::string m_resources;
    fmi2CallbackFunctions m_callbacks{};
    void* m_component = nullptr;
    FmuLog* m_log = nullptr;
    const char* m_failedCall = "";
    FmuStatus m_failedStatus = FmuStatus::Ok;
    char m_lastMessage[MessageBytes] = {};
};

} // namespace plexa::fmu
