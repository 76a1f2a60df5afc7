/*
 * Takes the caller's routines, checks them against the run state and turns them into stored
 * settings, a prepared run or a refusal. The plant, FMU, pseudo ports, device and run settings are
 * shared state under m_mutex, while file reads and writes of plants and port maps are serialised
 * by m_fileMutex. Where both are held, m_fileMutex is taken first. The setters fill the store,
 * runConfig copies it, prepareRun checks it, and CallStartExecution hands the result to the
 * runner. Outcomes reach the caller as a return value plus text queued in m_messages, which is
 * used with or without the engine's lock.
 */
#include "simengine/engine/engine.h"

#include "simengine/devices/device_choice.h"
#include "simengine/devices/simdaq_device.h"
#include "simengine/model/csv_file.h"
#include "simengine/model/limits.h"
#include "simengine/model/names.h"
#include "simengine/fmu/fmu_archive.h"
#include "simengine/model/fmu_plant_file.h"
#include "simengine/model/plant_file.h"
#include "simengine/model/port_file.h"
#include "simengine/model/text_file.h"

#include <cmath>
#include <cstring>
#include <filesystem>

namespace plexa {

namespace {

// An unlisted number still yields a printable word, so callers can append the result without a
// null check.
const char* methodName(std::int32_t method)
{
    switch (method) {
    case zelk::Forward: return "forward";
    case zelk::Backward: return "backward";
    case zelk::Bilinear: return "bilinear";
    default: return "unknown";
    }
}

// Just 1 takes the bare word: 0 gives "0 states", 1 gives "1 state", 2 gives "2 states". It suits
// words whose plural adds an s.
std::string plural(int n, const char* word)
{
    return std::to_string(n) + " " + word + (n == 1 ? "" : "s");
}

// For a continuous plant with two states, one input and one output at 1000 Hz this yields "2
// states, 1 input, 1 output, continuous at 1000 Hz".
std::string describe(const PlantModel& r)
{
    return plural(r.NumStates, "state") + ", " + plural(r.NumInputs, "input") + ", " +
           plural(r.NumOutputs, "output") + (r.IsDiscrete ? ", discrete" : ", continuous") + " at " +
           std::to_string(r.Frequency) + " Hz";
}

// %g drops trailing zeros and keeps six significant digits, so 0.5f reads "0.5" where
// std::to_string would give "0.500000". The longest such text, sign and exponent included, fits
// well within 32 bytes.
std::string shortNumber(float v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(v));
    return text;
}

// The one check for a record the caller must hand over: refused, under
// what was being done, when it did not.
Status given(const void* record, const std::string& doing, const char* what = "record")
{
    // A null pointer becomes a refusal whose context is the action in `doing`; `what` names the
    // missing thing, so arrays can be called "values" or "records" instead.
    if (record == nullptr)
        return because(std::string("no ") + what + " given").under(doing);
    return {};
}

} // namespace

// SIMDAQ is in place from construction, so the methods below use m_device without a null check.
// setDevice keeps that rule by putting SIMDAQ wherever it is given null.
Engine::Engine() : m_device(std::make_unique<SimdaqDevice>()), m_runner(std::make_unique<Runner>(m_messages)) {}

Engine::~Engine()
{
    // The run is ended here, in the destructor's body, because the members it works with (device,
    // FMU, messages) are destroyed after the body returns.
    post(m_runner->terminate());
}

// The engine is built at the first call, and the language makes that first construction happen
// once even when several threads arrive together. Its destructor runs at normal program exit.
Engine& Engine::instance()
{
    static Engine engine;
    return engine;
}

// The fixed 0 lets a routine queue the reason and fail in one statement, `return refused(...)`. It
// touches m_messages alone, so it works both under the engine's lock and outside it.
std::uint8_t Engine::refused(const Refusal& refusal)
{
    m_messages.critical(refusal.Why);
    return 0;
}

void Engine::note(const std::string& text)
{
    m_messages.info(text);
}

// All notes are queued before the problems, so the order between a note and a problem within one
// report is not kept.
void Engine::post(const Report& report)
{
    for (const std::string& text : report.Notes)
        note(text);
    for (const Refusal& problem : report.Problems)
        refused(problem);
}

// Derived from the runner at each call and not stored, so there is no second flag that could
// disagree with the run.
EngineState Engine::state() const noexcept
{
    return m_runner->running() ? Running : Idle;
}

// The gate for routines that depend on whether a run is under way. The caller holds m_mutex and
// must keep it until its change is made, since the answer is worth nothing once another thread can
// start a run. A false result has already queued its refusal, so callers just return 0.
bool Engine::admitted(Routine routine)
{
    // A run that ended on its own is joined and reported first, so nothing
    // it stepped (an FMU) is replaced under it.
    if (m_runner->endedOnItsOwn())
        post(m_runner->stop());
    // Read after the stop above: a run that ended by itself counts as Idle here, and a plant can
    // then be loaded without an explicit stop first.
    const EngineState now = state();
    if (allowedIn(routine, now))
        return true;
    // There are two states, so a refusal while Running means the routine needs Idle, and the
    // reverse. That is why the current state is enough to pick the reason.
    refused(because(now == Running ? "the run is under way; stop it first" : "no run is under way")
                .under(std::string(routineRule(routine).Action) + " refused"));
    return false;
}

void Engine::internalError(const char* routine, const char* what)
{
    // Reached from the exception handlers around the routines, so it takes no engine lock.
    refused(because(what).under(std::string(routine) + " failed inside the engine"));
}

// ---- life cycle ---------------------------------------------------------

void Engine::resetAll()
{
    // The run goes first because it may still be using the plant, the FMU and the ports that are
    // cleared next. The caller holds m_mutex.
    post(m_runner->terminate());
    m_device->ports().resetSchedule();
    m_plant.reset();
    m_fmu.reset();
    m_ports.clear();
    m_initial.fill(0.0f);
    // The settings a fresh engine starts with: bilinear discretization and an IO update at every
    // step. The 1 ms period has no effect until push periodic is chosen, which brings its own
    // period.
    m_discretization = zelk::Bilinear;
    m_ioMethod = zelk::PushAll;
    m_ioPeriodMs = 1;
}

void Engine::InitDll()
{
    {
        // The inner block releases the lock before the logs are closed; it is taken again for the
        // device. Another routine may run in between, which is why setDevice stops the runner once
        // more.
        std::lock_guard lock(m_mutex);
        resetAll();
    }
    m_messages.reset(); // closes the message logs: file work, outside the engine's lock
    std::lock_guard lock(m_mutex);
    chooseDevice();
}

// The device named by the environment; SIMDAQ when that cannot be had.
void Engine::chooseDevice()
{
    setDevice(nullptr); // an earlier server lets go of its address first
    // Faults are sent straight to the message store because the callback may outlive this call and
    // does not rely on the engine's lock being held.
    auto faults = [this](const Refusal& fault) { m_messages.critical(fault.Why); };
    auto chosen = openDevice(deviceRequestFromEnvironment(), faults);
    if (!chosen)
        refused(chosen.refusal());
    // A refusal is reported and then replaced by SIMDAQ, so initialisation ends with a usable
    // device in either case. The ready note below names the one really in place.
    setDevice(chosen ? std::move(*chosen) : std::make_unique<SimdaqDevice>());
    note("Simulated engine ready: device " + std::string(m_device->name()) + m_device->readyText());
}

// Under the engine's lock; null leaves SIMDAQ in its place.
void Engine::setDevice(std::unique_ptr<Device> device)
{
    post(m_runner->stop()); // a run started since the reset exchanges with the old device
    // The old device is destroyed before a SIMDAQ one is built. A device passed in was built by
    // the caller beforehand, so a caller that needs the old one gone first calls this with null,
    // as chooseDevice does.
    m_device.reset();
    m_device = device ? std::move(device) : std::make_unique<SimdaqDevice>();
}

void Engine::CleanUpDll()
{
    // Called before the lock is taken here, because CallTerminate locks m_mutex itself.
    CallTerminate();
    std::lock_guard lock(m_mutex);
    setDevice(nullptr);
}

void Engine::CallTerminate()
{
    {
        std::lock_guard lock(m_mutex);
        // The run must be over before the FMU below is freed, since its steps call into the FMU's
        // code.
        post(m_runner->terminate());
        // An FMU is freed, unloaded and its folder removed: its plant goes with it.
        if (m_fmu) {
            // A plant that came from a record or a plain plant file has no m_fmu beside it and
            // survives a terminate.
            m_plant.reset();
            m_fmu.reset();
            note("FMU unloaded: the plant is cleared");
        }
    }
    // Terminate closes the logs without a word, as a reset does.
    static_cast<void>(m_messages.disableLog(MessageKind::Info));
    // Disabling logs is done after the engine's lock is released. The casts mark the results as
    // dropped on purpose.
    static_cast<void>(m_messages.disableLog(MessageKind::Critical));
}

// ---- run control --------------------------------------------------------

RunConfig Engine::runConfig() const
{
    // Collects a copy of the settings for one run, under the caller's lock. Because plant, ports,
    // methods and initial state are copied, setters called during the run change the store and
    // show at the next start. The device is the exception: it is passed as a pointer and must
    // outlive the run.
    RunConfig config;
    if (m_plant) {
        config.Plant = *m_plant;
        // True when initial conditions were set after the present FMU was loaded. Values set
        // before the load do not count, so the FMU then keeps its own start values.
        config.Plant.FmuStartsFromInitialConditions = m_initialSinceFmu;
    }
    config.Ports = m_device->ports().ports();
    for (const auto& spec : m_ports.ports()) {
        RunPseudoPort pseudo;
        pseudo.Spec = spec;
        // -1 marks a pseudo port whose physical port the device does not have.
        pseudo.PhysicalIndex = m_device->ports().find(nameOf(spec.PhyPortName)).value_or(-1);
        const std::string name = nameOf(spec.Name);
        const zelk::FixedName* names =
            spec.IsInput ? config.Plant.InputNames.data() : config.Plant.OutputNames.data();
        // An input port is matched against the plant's input names and an output port against its
        // output names, so the same name on both sides does not mix them up.
        const int count = spec.IsInput ? config.Plant.NumInputs : config.Plant.NumOutputs;
        for (int k = 0; k < count; ++k)
            if (nameOf(names[k]) == name) {
                // The first match wins. With inputs "u1" and "u2", a pseudo port named "u2" gets
                // index 1; without a match the index keeps its initial value, which
                // CallStartExecution recognises as negative.
                pseudo.PlantIndex = k;
                break;
            }
        config.PseudoPorts.push_back(pseudo);
    }
    config.DiscretizationMethod = m_discretization;
    config.IoUpdateMethod = m_ioMethod;
    config.IoUpdatePeriodMs = m_ioPeriodMs;
    for (std::size_t i = 0; i < m_initial.size(); ++i)
        config.InitialState[i] = m_initial[i];
    // The run borrows the device, it does not own it. setDevice therefore stops the runner before
    // it destroys the device.
    config.Io = m_device.get();
    return config;
}

// Shared by CallStartExecution and CallIsReadyForExecution, so both apply the same checks. The
// caller holds m_mutex. It changes none of the engine's settings.
Result<PreparedRun> Engine::prepareRun() const
{
    if (!m_plant)
        return because("no plant is set");
    const auto& table = m_device->ports().ports();
    // Signals are checked again here because one may have been set with no plant (rate 0,
    // frequencies unchecked) or under a plant with another rate. Ports for which the device
    // returns no signal are passed over.
    for (std::size_t i = 0; i < table.size(); ++i)
        if (const TestSignal* signal = m_device->testSignal(int(i)))
            if (Status rate = checkRate(*signal, m_plant->Frequency); !rate)
                return rate.refusal().under("the test signal of " + table[i].Name);
    return m_runner->prepare(runConfig());
}

void Engine::CallStartExecution()
{
    std::lock_guard lock(m_mutex);
    // A second start is harmless and gets a note, not a critical message. This is why the routine
    // asks the runner directly instead of going through admitted().
    if (m_runner->running()) {
        note("Already running");
        return;
    }
    Result<PreparedRun> run = prepareRun();
    if (!run) {
        refused(run.refusal().under("Cannot start"));
        return;
    }
    // A pseudo port without a plant signal does not prevent the start; it is merely noted. The
    // loop comes before start() because the prepared run is moved away there.
    for (const auto& pseudo : run->config().PseudoPorts)
        if (pseudo.PlantIndex < 0)
            note("Pseudo port " + nameOf(pseudo.Spec.Name) + " carries no plant signal: the plant has no " +
                 (pseudo.Spec.IsInput ? "input" : "output") + " of that name");
    auto started = m_runner->start(std::move(*run));
    if (!started) {
        refused(started.refusal().under("Cannot start"));
        return;
    }
    // A successful start can still carry notes and problems, which are queued here.
    post(*started);
}

void Engine::CallStopExecution()
{
    std::lock_guard lock(m_mutex);
    // The runner's report is posted whatever the state was; there is no refusal for stopping when
    // nothing runs.
    post(m_runner->stop());
}

void Engine::CallRequestIOUpdate()
{
    std::lock_guard lock(m_mutex);
    if (!admitted(Routine::CallRequestIOUpdate))
        return;
    if (auto asked = m_runner->requestIoUpdate(); !asked)
        refused(asked.refusal().under("IO update request refused"));
}

std::uint8_t Engine::CallIsReadyForExecution()
{
    std::lock_guard lock(m_mutex);
    // Goes through the whole preparation that a start would and then discards the result, so a 1
    // describes this moment and a later change of settings can undo it.
    if (auto run = prepareRun(); !run)
        return refused(run.refusal().under("Not ready for execution"));
    return 1;
}

// ---- plant ----------------------------------------------------------------

std::uint8_t Engine::setPlant(const Result<PlantModel>& plant, const char* form)
{
    // A failed conversion returns before anything is touched, so the previous plant and its FMU
    // stay in use.
    if (!plant)
        return refused(plant.refusal().under(std::string("Plant refused (") + form + ")"));
    m_plant = *plant;
    // The new plant does not come from an FMU. A leftover m_fmu would make CallSavePlant write FMU
    // settings and CallTerminate clear this plant.
    m_fmu.reset();
    note(std::string("Plant set from ") + form + ": " + describe(*m_plant));
    return 1;
}

// Each use defines one routine with a fixed order of checks: lock, run state, null record, then
// conversion. The record is dereferenced after the null check, and the conversion's own refusal is
// worded by setPlant. The routine's name doubles as its Routine value, so both must be spelled
// alike.
#define PLEXA_SET_PLANT(routine, Record, convert, form)                                         \
    std::uint8_t Engine::routine(zelk::Record* plant)                                             \
    {                                                                                             \
        std::lock_guard lock(m_mutex);                                                            \
        if (!admitted(Routine::routine))                                                          \
            return 0;                                                                             \
        if (auto record = given(plant, std::string("Plant refused (") + form + ")"); !record)       \
            return refused(record.refusal());                                                     \
        return setPlant(convert(*plant), form);                                                   \
    }

PLEXA_SET_PLANT(CallSetPlantStateSpace, StateSpacePlant, [](const auto& p) { return plantFromStateSpace(p); },
                "a state-space model")
PLEXA_SET_PLANT(CallSetPlantTF, TransferFunctionPlant, plantFromTf, "a transfer function")
PLEXA_SET_PLANT(CallSetPlantZPK, ZpkPlant, plantFromZpk, "a ZPK model")
PLEXA_SET_PLANT(CallSetPlantTFMatrix, TfMatrixPlant, plantFromTfMatrix, "a transfer-function matrix")
PLEXA_SET_PLANT(CallSetPlantZPKMatrix, ZpkMatrixPlant, plantFromZpkMatrix, "a ZPK matrix")
PLEXA_SET_PLANT(CallSetPlantNonlinear, NonlinearPlant, plantFromNonlinear, "nonlinear equations")
#undef PLEXA_SET_PLANT

std::uint8_t Engine::CallGetPlant(zelk::StateSpacePlant* plant)
{
    // There is no admission check: the plant can be read while a run is under way.
    std::lock_guard lock(m_mutex);
    if (auto record = given(plant, "Cannot report the plant"); !record)
        return refused(record.refusal());
    // No plant reads as an empty one, so a cleared store shows as such.
    *plant = m_plant ? stateSpaceRecord(*m_plant) : zelk::StateSpacePlant{};
    return 1;
}

std::uint8_t Engine::CallClearPlant()
{
    std::lock_guard lock(m_mutex);
    if (!admitted(Routine::CallClearPlant))
        return 0;
    // Plant and FMU are cleared together, since m_fmu must not remain without the plant it
    // supplied.
    m_plant.reset();
    m_fmu.reset();
    note("Plant cleared");
    return 1;
}

std::uint8_t Engine::CallSavePlant(const char* fileName)
{
    const std::string path = boundedString(fileName, MaxFileNameBytes);
    if (path.empty())
        return refused(because("no file name given").under("Cannot save the plant"));
    // The text is made under the engine's lock and written after its release, so the file shows
    // one consistent plant while a slow disk holds up no other routine.
    std::string text;
    {
        std::lock_guard lock(m_mutex);
        if (!m_plant)
            return refused(because("no plant is set").under("Cannot save the plant to " + path));
        if (m_fmu) {
            // The settings it was loaded with, every choice written out.
            FmuPlantSettings settings = m_fmu->settings();
            settings.Interface = m_fmu->modelExchange() ? FmuInterfaceChoice::ModelExchange
                                                        : FmuInterfaceChoice::CoSimulation;
            // The rate is taken from the plant in use, so the file states a frequency even if the
            // load settings left it open.
            settings.Frequency = m_plant->Frequency;
            text = fmuPlantFileText(settings, m_fmu->textParameters());
        } else {
            text = plantFileText(*m_plant);
        }
    }
    // Taken with m_mutex already released. Waiting for the files' lock while holding the engine's
    // would reverse the order used by the loaders and could deadlock.
    std::lock_guard files(m_fileMutex);
    if (auto saved = writeTextFile(path, text); !saved)
        return refused(saved.refusal().under("Cannot save the plant to " + path));
    note("Plant saved to " + path);
    return 1;
}

// The common path for loading a file: check the name and state, read without the engine's lock,
// check the state again, then call `apply` under both locks. `apply` receives the read result even
// when reading failed and must turn that into a refusal itself. Its return value is the routine's.
template <typename Apply>
std::uint8_t Engine::loadFile(Routine routine, const char* fileName, const std::string& what, Apply apply)
{
    const std::string path = boundedString(fileName, MaxFileNameBytes);
    if (path.empty())
        return refused(because("no file name given").under("Cannot load " + what));
    {
        std::lock_guard lock(m_mutex);
        if (!admitted(routine))
            return 0;
    }
    // The first admission check saves reading a file that would be refused anyway; its lock is
    // already released here, so files is locked before engine.
    std::lock_guard files(m_fileMutex);
    const auto file = readTextFile(path);
    std::lock_guard lock(m_mutex);
    if (!admitted(routine)) // a run may have started while the file was read
        return 0;
    return apply(file, path);
}

std::uint8_t Engine::CallLoadPlant(const char* fileName)
{
    const std::string path = boundedString(fileName, MaxFileNameBytes);
    if (path.empty())
        return refused(because("no file name given").under("Cannot load a plant"));
    {
        std::lock_guard lock(m_mutex);
        if (!admitted(Routine::CallLoadPlant))
            return 0;
    }
    const std::string context = "Cannot load a plant from " + path;
    std::lock_guard files(m_fileMutex);
    // An FMU by its content, or a plant file that names one.
    std::optional<FmuPlantSettings> fmuSettings;
    std::string fmuContext;
    // Starts as an empty file because the zip branch never reads it; in the other branch it is
    // overwritten by the read result, good or bad.
    Result<TextFile> file = TextFile{};
    std::error_code error;
    // The content decides, not the extension. A file that is not a zip is read as text, and may
    // still name an FMU through an FMU plant file.
    if (fmu::looksLikeZip(path)) {
        fmuSettings = FmuPlantSettings{};
        // Stored as an absolute path, so a later save names the same file even if the working
        // directory changes. From /work, "sub/../a.fmu" becomes "/work/a.fmu".
        fmuSettings->File = std::filesystem::absolute(path, error).lexically_normal().string();
    } else {
        file = readTextFile(path);
        if (file && isFmuPlantFile(*file)) {
            const auto folder = std::filesystem::absolute(path, error).parent_path().string();
            auto settings = parseFmuPlantFile(*file, folder);
            if (!settings)
                return refused(settings.refusal().under(context));
            fmuSettings = std::move(*settings);
            // When the FMU is named by a plant file, a load refusal should tell both files. For an
            // FMU given directly the path is already in `context`, and this stays empty.
            fmuContext = "the FMU " + fmuSettings->File;
        }
    }
    if (fmuSettings) {
        // Loading an FMU runs its code: under the files' lock only, so the
        // other routines go on meanwhile.
        auto loaded = fmu::FmuPlant::load(*fmuSettings, &m_fmuMessages);
        // Declared after `loaded`, so on an early return the engine's lock is released first and
        // the freshly loaded FMU is destroyed after that.
        std::lock_guard lock(m_mutex);
        if (!admitted(Routine::CallLoadPlant))
            return 0;
        if (!loaded)
            return refused((fmuContext.empty() ? loaded.refusal() : loaded.refusal().under(fmuContext)).under(context));
        // Reached after the second admission check, so no run is stepping the FMU that is replaced
        // here. Both m_plant and m_fmu change under one lock, and other routines see them as a
        // pair.
        m_fmu = std::move(*loaded);
        m_plant = m_fmu->model();
        // Initial conditions given before this load belong to an earlier plant; they must be set
        // again to override the new FMU's start values.
        m_initialSinceFmu = false;
        note("Plant loaded from " + path + ": " + describe(*m_plant));
        for (const std::string& text : m_fmu->notes())
            note(text);
        return 1;
    }
    std::lock_guard lock(m_mutex);
    if (!admitted(Routine::CallLoadPlant)) // a run may have started while the file was read
        return 0;
    // A failed read was held back until now, so it is reported through the same refusal as a parse
    // error and after the state check.
    auto plant = file ? parsePlantFile(*file) : file.refusal();
    if (!plant)
        return refused(plant.refusal().under(context));
    m_plant = std::move(*plant);
    m_fmu.reset();
    note("Plant loaded from " + path + ": " + describe(*m_plant));
    return 1;
}

// Error and Fatal go to the critical messages, every other status to the info ones. It can be
// called while CallLoadPlant holds the files' lock but not the engine's, so it writes to the sink
// and leaves the engine's state alone. No exception may pass into the FMU's code, hence the
// catch-all.
void Engine::FmuMessages::fmuMessage(fmu::FmuStatus status, const char* /*category*/, const char* text) noexcept
{
    try {
        const std::string line = std::string("FMU message (") + fmu::statusName(status) + "): " + text;
        if (status == fmu::FmuStatus::Error || status == fmu::FmuStatus::Fatal)
            m_sink.critical(line);
        else
            m_sink.info(line);
    } catch (...) {
        // Out of memory for a log line: the line is lost, the FMU goes on.
    }
}

// ---- run settings -------------------------------------------------------

std::uint8_t Engine::CallSetInitialConditions(float* values)
{
    std::lock_guard lock(m_mutex);
    if (auto record = given(values, "Initial conditions refused", "values"); !record)
        return refused(record.refusal());
    // All MaxInitialConditions values are read whatever the plant's state count, so the caller's
    // array must be that long. Checking precedes copying: a refused set leaves the old values
    // whole. Positions are counted from 1, so a bad values[2] is reported as value 3.
    for (int i = 0; i < zelk::MaxInitialConditions; ++i)
        if (!std::isfinite(values[i]))
            return refused(because("value " + std::to_string(i + 1) + " is not a finite number")
                               .under("Initial conditions refused"));
    std::memcpy(m_initial.data(), values, sizeof(float) * m_initial.size());
    // Remembers whether an FMU was held when the values were set; runConfig passes this on as
    // permission to start the FMU from them.
    m_initialSinceFmu = m_fmu != nullptr;
    // The note lists as many values as the plant has states. Two states with 1 and 0.5 read "x0 =
    // 1, 0.5"; without a plant, or with a stateless one, the full set is shown.
    const int shown = m_plant && m_plant->NumStates > 0 ? m_plant->NumStates : zelk::MaxInitialConditions;
    std::string text = "Initial conditions set: x0 =";
    for (int i = 0; i < shown; ++i)
        text += (i == 0 ? " " : ", ") + shortNumber(m_initial[static_cast<std::size_t>(i)]);
    if (m_runner->running())
        text += " (from the next start)";
    note(text);
    return 1;
}

std::uint8_t Engine::CallSetDiscretizationMethod(std::int32_t method)
{
    std::lock_guard lock(m_mutex);
    // Checked before storing, so m_discretization holds a valid method at all times. A run under
    // way keeps the copy it started with.
    if (!Runner::validDiscretization(method))
        return refused(because(std::to_string(method) + " is none of 0 (forward), 1 (backward), 2 (bilinear)")
                           .under("Discretization method refused"));
    m_discretization = method;
    note(std::string("Discretization method: ") + methodName(method) +
         (m_runner->running() ? " (from the next start)" : ""));
    return 1;
}

std::uint8_t Engine::CallSetIOUpdateMethod(std::int32_t method, std::int32_t period)
{
    std::lock_guard lock(m_mutex);
    const auto refusedMethod = [this](std::string why) {
        return refused(because(std::move(why)).under("IO update method refused"));
    };
    // The range test relies on the three methods being consecutive from PushAll to RequestOnly. It
    // comes first so that an unknown method is not reported as a bad period.
    if (method < zelk::PushAll || method > zelk::RequestOnly)
        return refusedMethod(std::to_string(method) + " is none of 0 (push all), 1 (push periodic), 2 (request only)");
    if (!Runner::validIoUpdate(method, period))
        return refusedMethod("push periodic needs a period of at least " + std::to_string(MinIoUpdatePeriodMs) +
                             " ms, not " + std::to_string(period));
    // Unlike the discretization, this setting reaches a run under way. The run is asked before the
    // store changes, so if it refuses, the stored method still matches what the run does.
    if (m_runner->running()) {
        if (auto taken = m_runner->setIoUpdate(method, period); !taken)
            return refused(taken.refusal().under("IO update method refused by the run"));
    }
    m_ioMethod = method;
    // The period is replaced by push periodic alone. After method 1 with 50 ms, a call with method
    // 0 and period 0 leaves 50 stored.
    m_ioPeriodMs = method == zelk::PushPeriodic ? period : m_ioPeriodMs;
    switch (method) {
    case zelk::PushAll: note("IO update: every step"); break;
    case zelk::PushPeriodic: note("IO update: every " + std::to_string(period) + " ms"); break;
    default: note("IO update: on request only"); break;
    }
    return 1;
}

// ---- ports ----------------------------------------------------------------

std::uint8_t Engine::CallAddPort(zelk::PseudoPortSpec* port)
{
    std::lock_guard lock(m_mutex);
    if (!admitted(Routine::CallAddPort))
        return 0;
    if (auto record = given(port, "Pseudo port refused"); !record)
        return refused(record.refusal());
    if (auto added = m_ports.add(*port, m_device->ports()); !added)
        return refused(added.refusal().under("Pseudo port refused"));
    // Relies on add() appending: the note names the record as it was stored, not as the caller
    // passed it.
    const auto& added = m_ports.ports().back();
    note("Pseudo port " + nameOf(added.Name) + " added on " + nameOf(added.PhyPortName));
    return 1;
}

std::uint8_t Engine::CallRemovePort(const char* portName)
{
    std::lock_guard lock(m_mutex);
    if (!admitted(Routine::CallRemovePort))
        return 0;
    const std::string name = boundedString(portName, MaxPortNameBytes);
    if (auto removed = m_ports.remove(name); !removed)
        return refused(removed.refusal().under("Cannot remove pseudo port \"" + name + "\""));
    note("Pseudo port " + std::string(trimTrailingSpaces(name)) + " removed");
    return 1;
}

std::uint8_t Engine::CallClearPorts()
{
    std::lock_guard lock(m_mutex);
    if (!admitted(Routine::CallClearPorts))
        return 0;
    // Pseudo ports and test signals are saved in one file, so clearing the mapping returns both to
    // their initial state.
    m_ports.clear();
    m_device->resetTestSignals(); // kept with the mapping
    note("Pseudo ports cleared");
    return 1;
}

std::uint8_t Engine::CallGetPorts(zelk::PseudoPortTable* table)
{
    std::lock_guard lock(m_mutex);
    if (auto record = given(table, "Cannot report the pseudo ports"); !record)
        return refused(record.refusal());
    m_ports.fill(*table);
    return 1;
}

std::uint8_t Engine::CallSavePorts(const char* fileName)
{
    const std::string path = boundedString(fileName, MaxFileNameBytes);
    if (path.empty())
        return refused(because("no file name given").under("Cannot save the port mapping"));
    std::string text;
    int count = 0;
    {
        std::lock_guard lock(m_mutex);
        // The signal lines follow the port lines in one text, and the count is taken under the
        // same lock, so the closing note agrees with what was written.
        text = portFileText(m_ports) + signalLines();
        count = static_cast<int>(m_ports.ports().size());
    }
    std::lock_guard files(m_fileMutex);
    if (auto saved = writeTextFile(path, text); !saved)
        return refused(saved.refusal().under("Cannot save the port mapping to " + path));
    note("Port mapping saved to " + path + " (" + plural(count, "pseudo port") + ")");
    return 1;
}

std::uint8_t Engine::CallLoadPorts(const char* fileName)
{
    // Runs inside loadFile with both locks held and the state already checked. A failed read
    // leaves through the refusal of `map`, which is why *file can be used after it.
    const auto apply = [this](const auto& file, const std::string& path) {
        auto map = file ? parsePortFile(*file, m_device->ports()) : file.refusal();
        if (!map)
            return refused(map.refusal().under("Cannot load a port mapping from " + path));
        auto signals = parseSignalLines(*file);
        if (!signals)
            return refused(signals.refusal().under("Cannot load a port mapping from " + path));
        // Both read whole before anything changes. Inputs the file names no
        // signal for carry the device's own.
        m_ports = std::move(*map);
        // The reset must precede the loop: otherwise an input the file does not mention would keep
        // the signal set before the load.
        m_device->resetTestSignals();
        // Applied in file order, so if two lines name the same input, the later one stands.
        for (const auto& [index, signal] : *signals)
            m_device->setTestSignal(index, signal);
        note("Port mapping loaded from " + path + " (" +
             plural(static_cast<int>(m_ports.ports().size()), "pseudo port") + ")");
        return std::uint8_t{1};
    };
    return loadFile(Routine::CallLoadPorts, fileName, "a port mapping", apply);
}

std::uint8_t Engine::CallGetPhysicalPortInfo(zelk::PhysicalPortInfo* info)
{
    std::lock_guard lock(m_mutex);
    if (auto record = given(info, "Cannot report the physical ports"); !record)
        return refused(record.refusal());
    m_device->fill(*info);
    return 1;
}

std::uint8_t Engine::CallSchedulePortActivity(const char* portName, std::int32_t periodMs)
{
    std::lock_guard lock(m_mutex);
    const std::string name = boundedString(portName, MaxPortNameBytes);
    // Allowed during a run, but the run works on the port table copied by runConfig, so the new
    // period counts from the next start. resetAll drops these schedules again.
    if (auto scheduled = m_device->ports().schedule(name, periodMs); !scheduled)
        return refused(scheduled.refusal().under("Port schedule refused"));
    note(std::string(trimTrailingSpaces(name)) + " now updates every " + std::to_string(periodMs) + " ms" +
         (m_runner->running() ? " (from the next start)" : ""));
    return 1;
}

// ---- messages and logs ----------------------------------------------------

namespace {

const char* kindTitle(MessageKind kind)
{
    return kind == MessageKind::Info ? "info" : "critical";
}

} // namespace

// A log that lost lines is never reported as stopped whole.
void Engine::reportLogStop(MessageKind kind, const Result<bool>& stopped)
{
    // The result has three outcomes: a refusal is posted as critical, true is noted as a stop, and
    // false says nothing.
    const std::string what = std::string("Stopped logging ") + kindTitle(kind) + " messages";
    if (!stopped)
        refused(stopped.refusal().under(what));
    else if (*stopped)
        note(what);
}

// The message logs have their own locks: writing them never holds the
// engine's lock.
#define PLEXA_LOG_SWITCHES(Kind, EnableName, DisableName)                                        \
    void Engine::EnableName(const char* fileName)                                                \
    {                                                                                            \
        const std::string path = boundedString(fileName, MaxFileNameBytes);                      \
        const auto opened = m_messages.enableLog(MessageKind::Kind, path);                       \
        if (!opened) {                                                                           \
            refused(opened.refusal().under(std::string("Cannot open the ") + kindTitle(MessageKind::Kind) + \
                                           " log file" + (path.empty() ? "" : " \"" + path + "\"")));    \
            return;                                                                              \
        }                                                                                        \
        if (const Status& previous = *opened; !previous)                                         \
            reportLogStop(MessageKind::Kind, previous.refusal());                                \
        note(std::string("Logging ") + kindTitle(MessageKind::Kind) + " messages to " + path);   \
        m_messages.writePendingLogs();                                                           \
    }                                                                                            \
    void Engine::DisableName()                                                                   \
    {                                                                                            \
        reportLogStop(MessageKind::Kind, m_messages.disableLog(MessageKind::Kind));              \
    }

// Enabling a log can also close an earlier one of the same kind. If that close failed, its refusal
// is posted as critical, yet the new log stays in use. An open that fails returns before this and
// posts the reason, naming the path if there was one.
PLEXA_LOG_SWITCHES(Info, CallEnableInfoLogging, CallDisableInfoLogging)
PLEXA_LOG_SWITCHES(Critical, CallEnableCriticalLogging, CallDisableCriticalLogging)
#undef PLEXA_LOG_SWITCHES

// The run's log writer reports opening, failing and closing itself.
void Engine::CallEnableIOLogging(const char* fileName)
{
    std::lock_guard lock(m_mutex);
    // The path is read under the engine's lock because the runner, which owns the IO log, is used
    // under it; the message logs above do without.
    const std::string path = boundedString(fileName, MaxFileNameBytes);
    if (path.empty()) {
        refused(because("no file name given").under("Cannot open the IO log file"));
        return;
    }
    if (auto opened = m_runner->enableIoLog(path); !opened)
        refused(opened.refusal());
    else
        note("IO logging to " + path);
}

void Engine::CallDisableIOLogging()
{
    std::lock_guard lock(m_mutex);
    m_runner->disableIoLog();
}

std::uint8_t Engine::CallHasInfoMsgs()
{
    // Pending log lines are written here, so a caller that polls for messages also drives the log
    // files. It happens before the query, so a message queued by the writing is counted in the
    // answer. The engine's lock is not needed.
    m_messages.writePendingLogs();
    return m_messages.has(MessageKind::Info) ? 1 : 0;
}

std::uint8_t Engine::CallHasCriticalMsgs()
{
    m_messages.writePendingLogs();
    return m_messages.has(MessageKind::Critical) ? 1 : 0;
}

std::uint8_t Engine::CallFetchInfoMsg(zelk::LogMessage* message)
{
    // A null record is itself reported, as a critical message, and returns 0 just like an empty
    // queue does.
    if (auto record = given(message, "Cannot hand over an info message"); !record)
        return refused(record.refusal());
    return m_messages.fetch(MessageKind::Info, *message) ? 1 : 0;
}

std::uint8_t Engine::CallFetchCriticalMsg(zelk::LogMessage* message)
{
    if (auto record = given(message, "Cannot hand over a critical message"); !record)
        return refused(record.refusal());
    return m_messages.fetch(MessageKind::Critical, *message) ? 1 : 0;
}

std::uint8_t Engine::CallHasIOMsgs()
{
    std::lock_guard lock(m_mutex);
    return m_runner->hasSnapshot() ? 1 : 0;
}

void Engine::CallFetchIOMsg(zelk::IoSnapshot* snapshot)
{
    std::lock_guard lock(m_mutex);
    if (auto record = given(snapshot, "Cannot hand over an IO snapshot"); !record) {
        refused(record.refusal());
        return;
    }
    m_runner->fetchSnapshot(snapshot);
}

std::int32_t Engine::CallFetchIOHistory(zelk::IoSnapshot* rows, std::int32_t maxRows)
{
    std::lock_guard lock(m_mutex);
    // Asking for no rows is answered before the null check, so a call with maxRows 0 and a null
    // pointer returns 0 without queueing a message.
    if (maxRows <= 0)
        return 0;
    if (auto record = given(rows, "Cannot hand over the IO history", "records"); !record) {
        refused(record.refusal());
        return 0;
    }
    return m_runner->fetchHistory(rows, maxRows);
}

namespace {

// Copies both the voltage range and the bit width; IsAnalog tells the signal checks which of them
// applies.
SignalPort signalPort(const PhysicalPort& port)
{
    return {port.IsAnalog, port.MinVoltage, port.MaxVoltage, port.WidthBits};
}

} // namespace

// 0 stands for "no plant" and makes the signal checks leave frequencies for later, when prepareRun
// knows the rate.
int Engine::plantRate() const noexcept
{
    return m_plant ? m_plant->Frequency : 0;
}

// An unknown name and a port without a test signal both give nullopt. An index returned here has a
// signal, so CallGetTestSignal can dereference testSignal() without another check.
std::optional<int> Engine::signalInput(std::string_view name) const
{
    const auto index = m_device->ports().find(name);
    if (!index || !m_device->testSignal(*index))
        return std::nullopt;
    return *index;
}

std::string Engine::signalLines() const
{
    // Only what differs from the device's own signals: a file of today's
    // signals reads as the files older engines wrote.
    std::string lines;
    const auto& table = m_device->ports().ports();
    for (std::size_t i = 0; i < table.size(); ++i) {
        const TestSignal* held = m_device->testSignal(int(i));
        const TestSignal* made = m_device->defaultTestSignal(int(i));
        // Equality covers the kind and every parameter. An input still on the device's own signal
        // writes nothing, and loading such a file gives it that signal again through the reset in
        // CallLoadPorts.
        if (held && made && !(*held == *made))
            lines += signalLine(table[i].Name, *held);
    }
    return lines;
}

// Gathers the signals without setting any, so one bad line refuses the whole file before the
// device is changed. Lines that start with another word are left to the port parser. Parameters
// are checked against the present plant's rate.
Result<std::vector<std::pair<int, TestSignal>>> Engine::parseSignalLines(const TextFile& file) const
{
    std::vector<std::pair<int, TestSignal>> signals;
    for (const TextLine& line : file.Lines) {
        if (line.Tokens.empty() || line.Tokens[0] != SignalLineWord)
            continue;
        const auto fail = [&line](std::string why) {
            return because(std::move(why)).under("line " + std::to_string(line.Number));
        };
        // The minimum is the word, the port and the kind; whether the parameters fit the kind is
        // checked further on.
        if (line.Tokens.size() < 3)
            return fail("expected \"signal \"physical port\" <kind> <parameters>\"");
        const auto index = signalInput(line.Tokens[1]);
        if (!index)
            return fail("the device " + std::string(m_device->name()) + " has no input \"" + line.Tokens[1] +
                        "\" that carries a test signal");
        // The kind and its parameters remain: for `signal "AI2" step 1 0 2` these are step, 1, 0
        // and 2.
        const std::vector<std::string> rest(line.Tokens.begin() + 2, line.Tokens.end());
        auto signal = parseSignalTokens(signalPort(m_device->ports().ports()[std::size_t(*index)]), rest, plantRate());
        if (!signal)
            return fail(signal.why());
        signals.emplace_back(*index, *signal);
    }
    return signals;
}

std::uint8_t Engine::CallSetTestSignal(const char* port, std::int32_t kind, const float* params, std::int32_t count)
{
    std::lock_guard lock(m_mutex);
    // Trailing spaces are cut before the lookup, so a padded name finds its port and the messages
    // show the short form.
    const std::string name(trimTrailingSpaces(boundedString(port, MaxPortNameBytes)));
    const std::string context = "Setting the test signal of " + (name.empty() ? std::string("an input") : name) +
                                " refused";
    const auto index = signalInput(name);
    if (!index)
        return refused(because("the device " + std::string(m_device->name()) + " has no input \"" + name +
                               "\" that carries a test signal")
                           .under(context));
    // There is no admission check before this: a signal may be changed during a run. Everything is
    // validated first, so a refusal leaves the input with the signal it had.
    auto signal = makeTestSignal(signalPort(m_device->ports().ports()[std::size_t(*index)]), kind, params, count,
                                 plantRate());
    if (!signal)
        return refused(signal.refusal().under(context));
    m_device->setTestSignal(*index, *signal);
    std::string line = signalLine(name, *signal);
    // Drops the line break that signalLine puts at the end, which signalLines needs to join its
    // lines but a message does not.
    line.pop_back();
    note("Test signal set: " + line);
    return 1;
}

std::int32_t Engine::CallGetTestSignal(const char* port, std::int32_t* kind, float* params, std::int32_t maxCount)
{
    std::lock_guard lock(m_mutex);
    const auto index = signalInput(trimTrailingSpaces(boundedString(port, MaxPortNameBytes)));
    // Failure is told by -1 alone; no message is queued. A null `kind` counts as failure, a null
    // `params` does not.
    if (!index || kind == nullptr)
        return -1;
    const TestSignal& signal = *m_device->testSignal(*index);
    *kind = static_cast<std::int32_t>(signal.Kind);
    const int count = signal.paramCount();
    // Copies at most maxCount values but returns the full count, so a caller can detect a short
    // buffer: a step with three parameters and maxCount 2 copies two and returns 3. A null
    // `params` asks for the kind and count alone.
    for (int k = 0; params != nullptr && k < std::min(count, maxCount); ++k)
        params[k] = signal.Params[std::size_t(k)];
    return count;
}

std::uint8_t Engine::CallWriteCsv(const char* fileName, const char* const* names, const double* times,
                                  const float* values, std::int32_t rows, std::int32_t columns)
{
    const std::string path = boundedString(fileName, MaxFileNameBytes);
    const std::string context = "Cannot write CSV to " + (path.empty() ? std::string("a file") : path);
    if (path.empty())
        return refused(because("no file name given").under(context));
    // The limits are checked before any array is read, since they bound how far the caller's
    // pointers are followed.
    if (columns < 1 || columns > MaxCsvColumns)
        return refused(because("the column count " + std::to_string(columns) + " is outside 1 to " +
                               std::to_string(MaxCsvColumns))
                           .under(context));
    if (rows < 0 || rows > MaxCsvRows)
        return refused(
            because("the row count " + std::to_string(rows) + " is outside 0 to " + std::to_string(MaxCsvRows))
                .under(context));
    // With no rows, `times` and `values` may be null and the file consists of the header. The
    // names are needed in every case.
    if (names == nullptr || (rows > 0 && (times == nullptr || values == nullptr)))
        return refused(because("no names or values given").under(context));
    std::vector<std::string> header;
    // Runs to `columns` inclusive, because the times take a column of their own beside the values:
    // two signals need three names, names[0] to names[2].
    for (std::int32_t k = 0; k <= columns; ++k) {
        if (names[k] == nullptr)
            return refused(because("column " + std::to_string(k) + " has no name").under(context));
        header.push_back(boundedString(names[k], MaxPortNameBytes));
    }
    const std::string text = csvText(header, times, values, rows, columns);
    // Outside the engine's lock: a slow disk holds up no other call.
    if (Status written = writeTextFile(path, text); !written)
        return refused(written.refusal().under(context));
    note("CSV written to " + path + " (" + plural(rows, "row") + " of " + plural(columns, "signal") + ")");
    return 1;
}

} // namespace plexa
