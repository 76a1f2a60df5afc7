// The engine through its C routines with the Modbus device chosen.
#pragma once

#include "tests/simengine/c_engine.h"
#include "tests/simengine/modbus_client.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace mbtest {

// InitDll with the Modbus device on the first free port from this
// process's base on; the port, or -1 when none could be had.
inline int initWithModbus(const char* words = nullptr)
{
    setenv("PLEXA_DEVICE", "modbus", 1);
    if (words)
        setenv("PLEXA_MODBUS_WORDS", words, 1);
    else
        unsetenv("PLEXA_MODBUS_WORDS");
    for (int port = basePort(); port < basePort() + 64; ++port) {
        setenv("PLEXA_MODBUS_LISTEN", ("127.0.0.1:" + std::to_string(port)).c_str(), 1);
        InitDll();
        const auto info = enginetest::drainInfo();
        enginetest::drainCritical();
        if (std::any_of(info.begin(), info.end(),
                        [](const std::string& t) { return t.rfind("Simulated engine ready: device MBTCP", 0) == 0; }))
            return port;
    }
    return -1;
}

// Back to the default device, for the tests that follow.
inline void initWithSimdaq()
{
    unsetenv("PLEXA_DEVICE");
    unsetenv("PLEXA_MODBUS_LISTEN");
    unsetenv("PLEXA_MODBUS_WORDS");
    enginetest::resetEngine();
}

inline zelk::PseudoPortSpec analogPort(const char* name, const char* phy, bool input)
{
    zelk::PseudoPortSpec s{};
    enginetest::setName(s.Name, name);
    enginetest::setName(s.PhyPortName, phy);
    s.IsInput = input ? 1 : 0;
    s.AnalogMax = 10.0f;
    s.AnalogMin = -10.0f;
    return s;
}

inline zelk::PseudoPortSpec digitalPort(const char* name, const char* phy, bool input, int maxBit, int minBit)
{
    zelk::PseudoPortSpec s = analogPort(name, phy, input);
    s.IsBinary = 1;
    s.AnalogMax = s.AnalogMin = 0.0f;
    s.BinaryMax = maxBit;
    s.BinaryMin = minBit;
    return s;
}

} // namespace mbtest
