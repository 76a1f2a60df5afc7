// The engine as the panel sees it: one virtual routine per exported routine
// of the engine library, same names, same passing.
//
// The run-time loader (LibraryEngine) implements it over the real library;
// tests hand windows a scriptable fake that records every call.
#pragma once

#include "abi/routines.h"

namespace zelk {

class IEngine {
public:
    virtual ~IEngine() = default;

#define ZELK_DECLARE_ROUTINE(result, name, params, args) virtual result name params = 0;
    ZELK_ENGINE_ROUTINES(ZELK_DECLARE_ROUTINE)
#undef ZELK_DECLARE_ROUTINE

    // Optional routines (abi/routines.h's extensions): an engine without one
    // answers false here, and the routine then does nothing and returns 0
    // (-1 for CallGetTestSignal: no signal).
    virtual bool hasIOHistory() { return false; }
    virtual std::int32_t CallFetchIOHistory(IoSnapshot* /*rows*/, std::int32_t /*maxRows*/) { return 0; }
    // Both test-signal routines, or neither: setting a signal the panel
    // cannot read back would leave it showing what the engine does not hold.
    virtual bool hasTestSignals() { return false; }
    virtual std::uint8_t CallSetTestSignal(const char* /*port*/, std::int32_t /*kind*/, const float* /*params*/,
                                           std::int32_t /*count*/)
    {
        return 0;
    }
    virtual std::int32_t CallGetTestSignal(const char* /*port*/, std::int32_t* /*kind*/, float* /*params*/,
                                           std::int32_t /*maxCount*/)
    {
        return -1;
    }
    virtual bool hasCsvWriter() { return false; }
    virtual std::uint8_t CallWriteCsv(const char* /*fileName*/, const char* const* /*names*/,
                                      const double* /*times*/, const float* /*values*/, std::int32_t /*rows*/,
                                      std::int32_t /*columns*/)
    {
        return 0;
    }
};

} // namespace zelk
