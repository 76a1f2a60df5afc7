// The engine's C routines as the tests call them, declared from the same
// list the library exports, plus small helpers around its message queues.
#pragma once

#include "abi/routines.h"

#include <cstring>
#include <string>
#include <vector>

extern "C" {
#define ZELK_TEST_DECLARE(result, name, params, args) result PLEXA_CALL name params;
ZELK_ENGINE_ROUTINES(ZELK_TEST_DECLARE)
ZELK_ENGINE_EXTENSIONS(ZELK_TEST_DECLARE)
#undef ZELK_TEST_DECLARE
}

namespace enginetest {

inline std::string text(const zelk::LogMessage& m)
{
    return std::string(m.MsgText, strnlen(m.MsgText, sizeof m.MsgText));
}

// Fetches as the panel does: once Has* says something waits, until a fetch
// answers that nothing more does.
inline std::vector<std::string> drain(std::uint8_t(PLEXA_CALL* has)(), std::uint8_t(PLEXA_CALL* fetch)(zelk::LogMessage*))
{
    std::vector<std::string> out;
    if (!has())
        return out;
    zelk::LogMessage m{};
    bool more = true;
    while (more) {
        more = fetch(&m) != 0;
        out.push_back(text(m));
    }
    return out;
}

inline std::vector<std::string> drainInfo()
{
    return drain(&CallHasInfoMsgs, &CallFetchInfoMsg);
}

// Overrun and lateness reports of a run depend on how busy the machine is,
// not on the code under test, so the tests never see them.
inline std::vector<std::string> drainCritical()
{
    std::vector<std::string> out = drain(&CallHasCriticalMsgs, &CallFetchCriticalMsg);
    std::erase_if(out, [](const std::string& t) {
        return t.find(" deadline (") != std::string::npos
               || t.find("deadlines start again") != std::string::npos;
    });
    return out;
}

// A fresh engine with empty queues.
inline void resetEngine()
{
    InitDll();
    drainInfo();
    drainCritical();
}

inline void setName(zelk::FixedName& field, const char* name, bool terminated = true)
{
    std::memset(field.Bytes, ' ', sizeof field.Bytes);
    const std::size_t n = std::min<std::size_t>(std::strlen(name), sizeof field.Bytes);
    std::memcpy(field.Bytes, name, n);
    if (terminated && n < sizeof field.Bytes)
        field.Bytes[n] = '\0';
}

// A pseudo port's record as the panel fills it in.
inline zelk::PseudoPortSpec pseudoSpec(const char* name, const char* phy, bool input, bool binary)
{
    zelk::PseudoPortSpec s{};
    setName(s.Name, name);
    setName(s.PhyPortName, phy);
    s.IsBinary = binary ? 1 : 0;
    s.IsInput = input ? 1 : 0;
    return s;
}

inline zelk::PseudoPortSpec digitalSpec(const char* name, const char* phy, bool input, int maxBit, int minBit)
{
    zelk::PseudoPortSpec s = pseudoSpec(name, phy, input, true);
    s.BinaryMax = maxBit;
    s.BinaryMin = minBit;
    return s;
}

inline zelk::PseudoPortSpec analogSpec(const char* name, const char* phy, bool input, float hi, float lo)
{
    zelk::PseudoPortSpec s = pseudoSpec(name, phy, input, false);
    s.AnalogMax = hi;
    s.AnalogMin = lo;
    return s;
}

inline std::string nameText(const zelk::FixedName& field)
{
    return std::string(field.Bytes, strnlen(field.Bytes, sizeof field.Bytes));
}

inline zelk::StateSpacePlant getPlant()
{
    zelk::StateSpacePlant p{};
    CallGetPlant(&p);
    return p;
}

} // namespace enginetest
