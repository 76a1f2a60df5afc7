// libFuzzer target for what an FMU's file brings in before any of its code
// runs: the archive checks and unpacking, and the model description.
// Input starting as a zip goes through the archive (and its description,
// when one is unpacked); anything else is read as a description.
//
//   cmake --preset fuzz && cmake --build --preset fuzz --target fuzz_fmu_reader
//   build/fuzz/bin/fuzz_fmu_reader -max_total_time=300 CORPUS build/default/fmus
#include "simengine/fmu/fmu_archive.h"
#include "simengine/fmu/model_description.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace plexa::fmu;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (size >= 2 && data[0] == 'P' && data[1] == 'K') {
        auto fmu = ExtractedFmu::extract(std::span<const std::uint8_t>(data, size));
        if (fmu)
            (void)readModelDescription(fmu->modelDescription());
        return 0;
    }
    (void)readModelDescription(text);
    return 0;
}
