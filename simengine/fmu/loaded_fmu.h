// A loaded FMU, the one owner of its parts: the unpacked files, the model
// description, the loaded binary and the instance. They go in the reverse
// order: the instance is freed, the binary unloaded, the folder removed.
#pragma once

#include "simengine/fmu/fmu_archive.h"
#include "simengine/fmu/fmu_binary.h"
#include "simengine/fmu/fmu_instance.h"
#include "simengine/fmu/model_description.h"
#include "simengine/model/result.h"

#include <filesystem>
#include <memory>
#include <optional>

namespace plexa::fmu {

class LoadedFmu {
public:
    // Unpacks, reads, loads and instantiates: loading an FMU runs its code.
    // Without a wish, co-simulation where the FMU offers it.
    static Result<std::unique_ptr<LoadedFmu>> load(const std::filesystem::path& file,
                                                   std::optional<FmuInterface> wanted, FmuLog* log);

    const ModelDescription& description() const noexcept { return m_description; }
    const FmuBinary& binary() const noexcept { return m_binary; }
    FmuInstance& instance() noexcept { return *m_instance; }
    FmuInterface kind() const noexcept { return m_kind; }
    const std::filesystem::path& folder() const noexcept { return m_files.folder(); }

private:
    LoadedFmu(ExtractedFmu files, ModelDescription description, FmuBinary binary, FmuInterface kind)
        : m_files(std::move(files)), m_description(std::move(description)), m_binary(std::move(binary)),
          m_kind(kind)
    {
    }

    ExtractedFmu m_files;
    ModelDescription m_description;
    FmuBinary m_binary;
    FmuInterface m_kind;
    std::unique_ptr<FmuInstance> m_instance;
};

// The interface a description offers for a wish, or why there is none.
Result<FmuInterface> chooseInterface(const ModelDescription& md, std::optional<FmuInterface> wanted);

} // namespace plexa::fmu
