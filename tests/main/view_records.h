// Records as the engine hands them to the main window's views.
#pragma once

#include "engine/fixed_name.h"
#include "abi/records.h"

namespace zelk::test {

// A name field holding its text and then a NUL, as the engine writes it.
inline FixedName name(const char* text) { return toFixedName(QString::fromLatin1(text), NameForm::Terminated); }

// A digital input pseudo port tied to DIO0, bits 7 down to 0.
inline PseudoPortSpec digitalInputPort(const char* portName)
{
    PseudoPortSpec port{};
    port.Name = name(portName);
    port.PhyPortName = name("DIO0");
    port.IsBinary = 1;
    port.IsInput = 1;
    port.BinaryMax = 7;
    port.BinaryMin = 0;
    return port;
}

} // namespace zelk::test
