// The FMU's shared library for this platform, loaded, with the standard's
// functions the chosen interface needs looked up once; unloaded with the
// object. Which functions a model may lack depends on the interface and
// on what its description offers (directional derivatives).
#pragma once

#include "simengine/fmu/fmi2.h"
#include "simengine/fmu/fmi3.h"
#include "simengine/fmu/model_description.h"
#include "simengine/model/result.h"

#include <filesystem>

namespace plexa::fmu {

enum class FmuInterface { CoSimulation, ModelExchange };

const char* interfaceName(FmuInterface i) noexcept; // "co-simulation", "model exchange": for messages

// The interface's description, or nullptr where the FMU does not offer it.
const Interface* offered(const ModelDescription& md, FmuInterface i) noexcept;

struct Fmi2Functions {
#define PLEXA_FMI2_SLOT(name) decltype(&::name) name = nullptr;
#include "simengine/fmu/fmi2_functions.inc"
#undef PLEXA_FMI2_SLOT
};

struct Fmi3Functions {
#define PLEXA_FMI3_SLOT(name) decltype(&::name) name = nullptr;
#include "simengine/fmu/fmi3_functions.inc"
#undef PLEXA_FMI3_SLOT
};

class FmuBinary {
public:
    // The folder looked in, relative to the FMU's root, for a version.
    static const char* platformFolder(FmiVersion v) noexcept;

    // Loads <root>/binaries/<platform>/<modelIdentifier>.so. Refused: no
    // such file (naming the folder), a library that does not load (with
    // dlerror's text), or one that lacks a function the interface needs.
    static Result<FmuBinary> load(const std::filesystem::path& root, const ModelDescription& md, FmuInterface which);

    FmuBinary(FmuBinary&& other) noexcept;
    FmuBinary& operator=(FmuBinary&& other) noexcept;
    FmuBinary(const FmuBinary&) = delete;
    FmuBinary& operator=(const FmuBinary&) = delete;
    ~FmuBinary();

    const Fmi2Functions& fmi2() const noexcept { return m_fmi2; }
    const Fmi3Functions& fmi3() const noexcept { return m_fmi3; }
    const std::filesystem::path& path() const noexcept { return m_path; }

private:
    FmuBinary() = default;

    void* m_handle = nullptr;
    std::filesystem::path m_path;
    Fmi2Functions m_fmi2;
    Fmi3Functions m_fmi3;
};

} // namespace plexa::fmu
