/*
 * Loads an FMU's shared library for one interface and fills a table of its functions. The
 * description chooses the path, the FMI version and the lists of functions that must be present.
 * Loading goes from cheap checks to costly ones: interface offered, file there, library opened,
 * functions found; a failure at one of them ends in a refusal with its reason. The resulting
 * object owns the library handle, and the function pointers are good only while that library stays
 * loaded.
 */
#include "simengine/fmu/fmu_binary.h"

#include <dlfcn.h>

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <utility>

namespace plexa::fmu {

namespace {

// What each interface calls without asking; the value accessors are
// checked when a variable needs them, the optional ones (reset,
// directional derivatives, the co-simulation status) where they are used.
constexpr std::string_view Fmi2Common[] = {
    "fmi2Instantiate", "fmi2FreeInstance", "fmi2SetupExperiment", "fmi2EnterInitializationMode",
    "fmi2ExitInitializationMode", "fmi2Terminate", "fmi2GetReal", "fmi2SetReal"};
// These lists are only checked for presence; the pointers themselves come from the slots filled in
// load, so a function added here needs a slot too.
constexpr std::string_view Fmi2ModelExchange[] = {
    "fmi2EnterEventMode", "fmi2NewDiscreteStates", "fmi2EnterContinuousTimeMode", "fmi2CompletedIntegratorStep",
    "fmi2SetTime", "fmi2SetContinuousStates", "fmi2GetDerivatives", "fmi2GetEventIndicators",
    "fmi2GetContinuousStates"};
constexpr std::string_view Fmi2CoSimulation[] = {"fmi2DoStep"};
// Has no instantiate function, since FMI 3 has one for each interface; they stand in the two lists
// below.
constexpr std::string_view Fmi3Common[] = {
    "fmi3FreeInstance", "fmi3EnterInitializationMode", "fmi3ExitInitializationMode", "fmi3Terminate",
    "fmi3GetFloat64", "fmi3SetFloat64"};
constexpr std::string_view Fmi3ModelExchange[] = {
    "fmi3InstantiateModelExchange", "fmi3EnterEventMode", "fmi3EnterContinuousTimeMode",
    "fmi3CompletedIntegratorStep", "fmi3SetTime", "fmi3SetContinuousStates", "fmi3GetContinuousStateDerivatives",
    "fmi3GetEventIndicators", "fmi3GetContinuousStates", "fmi3UpdateDiscreteStates"};
constexpr std::string_view Fmi3CoSimulation[] = {"fmi3InstantiateCoSimulation", "fmi3DoStep"};

} // namespace

const char* interfaceName(FmuInterface i) noexcept
{
    return i == FmuInterface::CoSimulation ? "co-simulation" : "model exchange";
}

// Returns a pointer into md, or null if the interface is not offered, so md must outlive the
// result.
const Interface* offered(const ModelDescription& md, FmuInterface i) noexcept
{
    const Interface& it = i == FmuInterface::CoSimulation ? md.CoSimulation : md.ModelExchange;
    return it.Offered ? &it : nullptr;
}

// The standard renamed its platform folders between the versions; both names mean 64-bit Linux on
// x86.
const char* FmuBinary::platformFolder(FmiVersion v) noexcept
{
    return v == FmiVersion::V2 ? "binaries/linux64" : "binaries/x86_64-linux";
}

// Resolves the library's path under root, opens it and looks up its functions. The checks after
// the table is filled turn a missing required function into a refusal, so a caller need not test
// those slots for null.
Result<FmuBinary> FmuBinary::load(const std::filesystem::path& root, const ModelDescription& md, FmuInterface which)
{
    const Interface* it = offered(md, which);
    if (!it)
        return because(std::string("it offers no ") + interfaceName(which) + " interface");
    const std::string folder = platformFolder(md.Version);
    const std::filesystem::path file = root / folder / (it->ModelIdentifier + ".so");
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return because("it has no binary for this platform: " + folder + "/" + it->ModelIdentifier +
                       ".so is missing");
    // Resolved now, so a library missing a symbol of its own is refused
    // here and not in the middle of a run.
    void* handle = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* error = ::dlerror();
        return because("its binary does not load: " + std::string(error ? error : "unknown reason"));
    }
    // Takes the handle before the first check that can still refuse, so that its destructor closes
    // the library on those returns.
    FmuBinary binary;
    binary.m_handle = handle;
    binary.m_path = file;
    // Yields null for a name the library does not export. That is no error here: an optional
    // function simply leaves its slot null.
    auto resolve = [&](const char* name) { return ::dlsym(handle, name); };
// The included list names each function once, and the macro uses that name both as the member and,
// through #name, as the symbol to look up. The cast takes its type from the member.
#define PLEXA_FMI2_SLOT(name) binary.m_fmi2.name = reinterpret_cast<decltype(binary.m_fmi2.name)>(resolve(#name));
#define PLEXA_FMI3_SLOT(name) binary.m_fmi3.name = reinterpret_cast<decltype(binary.m_fmi3.name)>(resolve(#name));
    if (md.Version == FmiVersion::V2) {
#include "simengine/fmu/fmi2_functions.inc"
    } else {
#include "simengine/fmu/fmi3_functions.inc"
    }
#undef PLEXA_FMI2_SLOT
#undef PLEXA_FMI3_SLOT
    const bool v2 = md.Version == FmiVersion::V2;
    const bool cs = which == FmuInterface::CoSimulation;
    // Two lists, the common one and that of the chosen interface: FMI 2 co-simulation checks
    // Fmi2Common and Fmi2CoSimulation.
    std::initializer_list<std::span<const std::string_view>> required = {
        v2 ? std::span<const std::string_view>(Fmi2Common) : std::span<const std::string_view>(Fmi3Common),
        v2 ? (cs ? std::span<const std::string_view>(Fmi2CoSimulation) : std::span<const std::string_view>(Fmi2ModelExchange))
           : (cs ? std::span<const std::string_view>(Fmi3CoSimulation) : std::span<const std::string_view>(Fmi3ModelExchange))};
    for (const auto& list : required)
        for (std::string_view name : list)
            if (!::dlsym(handle, std::string(name).c_str()))
                return because("its binary lacks the function " + std::string(name) + " that the " +
                               interfaceName(which) + " interface needs");
    // Optional in the standard, but once the description promises it, a missing function is
    // refused here instead of turning up as a null pointer at the first use.
    if (it->ProvidesDirectionalDerivatives) {
        const char* name = v2 ? "fmi2GetDirectionalDerivative" : "fmi3GetDirectionalDerivative";
        if (!::dlsym(handle, name))
            return because(std::string("its binary lacks the function ") + name +
                           ", though its description says it provides directional derivatives");
    }
    return binary;
}

// The tables are plain pointers and are copied; what moves is the ownership. With its handle null,
// the source closes nothing when it is destroyed.
FmuBinary::FmuBinary(FmuBinary&& other) noexcept
    : m_handle(std::exchange(other.m_handle, nullptr)), m_path(std::move(other.m_path)), m_fmi2(other.m_fmi2),
      m_fmi3(other.m_fmi3)
{
}

FmuBinary& FmuBinary::operator=(FmuBinary&& other) noexcept
{
    if (this != &other) {
        // Closes the library held so far before taking over the other; pointers copied out of the
        // old table are dead from here on.
        if (m_handle)
            ::dlclose(m_handle);
        m_handle = std::exchange(other.m_handle, nullptr);
        m_path = std::move(other.m_path);
        m_fmi2 = other.m_fmi2;
        m_fmi3 = other.m_fmi3;
    }
    return *this;
}

FmuBinary::~FmuBinary()
{
    if (m_handle)
        ::dlclose(m_handle);
}

} // namespace plexa::fmu
