/*
 * Takes an FMU from its file to a live instance. Each step needs the results of the ones before:
 * files, description, interface, binary, instance. The first refusal ends the load and releases
 * the parts made so far.
 */
#include "simengine/fmu/loaded_fmu.h"

namespace plexa::fmu {

// A wish is met or refused, not replaced by the other interface.
Result<FmuInterface> chooseInterface(const ModelDescription& md, std::optional<FmuInterface> wanted)
{
    if (wanted) {
        if (!offered(md, *wanted))
            return because(std::string("it offers no ") + interfaceName(*wanted) + " interface");
        return *wanted;
    }
    if (md.CoSimulation.Offered)
        return FmuInterface::CoSimulation;
    if (md.ModelExchange.Offered)
        return FmuInterface::ModelExchange;
    if (md.ScheduledExecution)
        return because("it offers only scheduled execution, which the engine does not run");
    return because("it offers neither co-simulation nor model exchange");
}

Result<std::unique_ptr<LoadedFmu>> LoadedFmu::load(const std::filesystem::path& file,
                                                  std::optional<FmuInterface> wanted, FmuLog* log)
{
    auto files = ExtractedFmu::extract(file);
    if (!files)
        return files.refusal();
    auto md = readModelDescription(files->modelDescription());
    if (!md)
        return md.refusal().under("modelDescription.xml");
    auto kind = chooseInterface(*md, wanted);
    if (!kind)
        return kind.refusal();
    auto binary = FmuBinary::load(files->folder(), *md, *kind);
    if (!binary)
        return binary.refusal();
    // Built before the instance, so that create receives the description and binary in their final
    // place; the locals have been moved from.
    std::unique_ptr<LoadedFmu> fmu(new LoadedFmu(std::move(*files), std::move(*md), std::move(*binary), *kind));
    auto instance = FmuInstance::create(fmu->m_description, fmu->m_binary, *kind, fmu->folder(), log);
    if (!instance)
        return instance.refusal();
    fmu->m_instance = std::move(*instance);
    return fmu;
}

} // namespace plexa::fmu
