// The fake engine dressed as the simulated device with its test signals:
// AI0-AI3 and DI0 inputs carrying today's signals, an analog and a digital
// output that carry none.
#pragma once

#include "engine/fixed_name.h"
#include "tests/support/fake_engine.h"

namespace zelk::test {

inline PhysicalPortInfo simdaqPortInfo()
{
    PhysicalPortInfo info{};
    writeFixedName(info.DeviceName, QStringLiteral("SIMDAQ"), NameForm::Terminated);
    const auto analog = [&info](const char* name, std::int32_t direction) {
        AnalogPortInfo& port = info.AnalogPorts[info.AnalogPortCount++];
        port.Direction = direction;
        port.MinVoltage = -10;
        port.MaxVoltage = 10;
        writeFixedName(port.Name, QLatin1String(name), NameForm::Terminated);
    };
    for (const char* name : {"AI0", "AI1", "AI2", "AI3"})
        analog(name, Input);
    analog("AO0", Output);
    for (const auto& [name, direction] : {std::pair{"DI0", Input}, std::pair{"DO0", Output}}) {
        DigitalPortInfo& port = info.DigitalPorts[info.DigitalPortCount++];
        port.Direction = direction;
        port.WidthBits = 8;
        writeFixedName(port.Name, QLatin1String(name), NameForm::Terminated);
    }
    return info;
}

inline void offerSimdaqSignals(FakeEngine& engine)
{
    engine.offersTestSignals = true;
    engine.setFillRecord(Routine::CallGetPhysicalPortInfo, simdaqPortInfo());
    engine.testSignals = {
        {"AI0", {3, {1, 0.5f, 0, 0}}}, // sine
        {"AI1", {4, {1, 0.2f, 0.5f, 0}}}, // square
        {"AI2", {1, {1, 0, 1}}},       // step
        {"AI3", {0, {0}}},             // constant
        {"DI0", {5, {}}},              // counter
    };
}

} // namespace zelk::test
