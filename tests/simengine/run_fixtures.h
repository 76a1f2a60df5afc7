// Ports, pseudo ports and a device for a run's configuration, and the
// engine's way of starting a run and posting what it reports, for the
// run's tests.
#pragma once

#include "simengine/devices/device.h"
#include "simengine/model/names.h"
#include "simengine/run/run_config.h"
#include "simengine/run/runner.h"

#include <cstdint>
#include <string_view>
#include <utility>

namespace runtest {

// A plant signal's name in the plant's form.
inline zelk::FixedName plantName(const char* name)
{
    zelk::FixedName field;
    plexa::writeName(field, name);
    return field;
}

inline plexa::PhysicalPort analogPort(const char* name, std::int32_t direction, int updatePeriodMs)
{
    return plexa::analogPort(name, direction, updatePeriodMs);
}

inline plexa::PhysicalPort digitalPort(const char* name, std::int32_t direction, int widthBits, int updatePeriodMs)
{
    return plexa::digitalPort(name, direction, widthBits, updatePeriodMs);
}

inline plexa::RunPseudoPort analogPseudo(bool input, int physicalIndex, int plantIndex, float minVolts,
                                         float maxVolts)
{
    plexa::RunPseudoPort p;
    p.Spec.IsInput = input ? 1 : 0;
    p.Spec.AnalogMin = minVolts;
    p.Spec.AnalogMax = maxVolts;
    p.PhysicalIndex = physicalIndex;
    p.PlantIndex = plantIndex;
    return p;
}

inline plexa::RunPseudoPort digitalPseudo(bool input, int physicalIndex, int plantIndex, int minBit, int maxBit)
{
    plexa::RunPseudoPort p = analogPseudo(input, physicalIndex, plantIndex, 0.0f, 0.0f);
    p.Spec.IsBinary = 1;
    p.Spec.BinaryMin = minBit;
    p.Spec.BinaryMax = maxBit;
    return p;
}

// A test signal that holds 1 V on every port.
inline double oneVolt(int, double) noexcept { return 1.0; }

// A device whose every input port reads signals of its index and the run
// time; its outputs go nowhere. The ports are the run configuration's.
class SignalDevice final : public plexa::Device {
public:
    using Analog = double (*)(int port, double tSeconds) noexcept;
    using Digital = std::uint32_t (*)(int port, double tSeconds) noexcept;

    explicit SignalDevice(Analog analog = nullptr, Digital digital = nullptr)
        : Device({}), m_analog(analog), m_digital(digital)
    {
    }
    std::string_view name() const noexcept override { return "SIGNALS"; }
    void readInputs(double tSeconds, plexa::PortValues& in) noexcept override
    {
        for (int i = 0; i < plexa::MaxDevicePorts; ++i) {
            in.Volts[static_cast<std::size_t>(i)] = m_analog ? m_analog(i, tSeconds) : 0.0;
            in.Bits[static_cast<std::size_t>(i)] = m_digital ? m_digital(i, tSeconds) : 0u;
        }
    }
    void writeOutputs(const plexa::PortValues&, std::int64_t, double) noexcept override {}

private:
    Analog m_analog;
    Digital m_digital;
};

inline plexa::Device& oneVoltDevice()
{
    static SignalDevice device(&oneVolt);
    return device;
}

// What the runner reports, posted as the engine posts it.
inline void post(plexa::MessageSink& sink, const plexa::Report& report)
{
    for (const auto& note : report.Notes)
        sink.info(note);
    for (const auto& problem : report.Problems)
        sink.critical(problem.Why);
}

// Prepares and starts as the engine does: a refusal is the critical
// "Cannot start: <reason>", the start's report is posted.
inline bool start(plexa::Runner& runner, const plexa::RunConfig& config, plexa::MessageSink& sink)
{
    auto run = runner.prepare(config);
    auto started = run ? runner.start(std::move(*run)) : plexa::Result<plexa::Report>(run.refusal());
    if (!started) {
        sink.critical(started.refusal().under("Cannot start").Why);
        return false;
    }
    post(sink, *started);
    return true;
}

// y = x, x' = (u - x) / tau, u on AI0 through the pseudo port "u", y on AO0.
inline plexa::RunConfig firstOrderLag(int hz, double tau, double x0, int method)
{
    plexa::RunConfig c;
    plexa::PlantModel& p = c.Plant;
    p.NumStates = 1;
    p.NumInputs = 1;
    p.NumOutputs = 1;
    p.InputNames[0] = plantName("u");
    p.OutputNames[0] = plantName("y");
    p.Frequency = hz;
    p.A(0, 0) = -1.0 / tau;
    p.B(0, 0) = 1.0 / tau;
    p.C(0, 0) = 1.0;
    c.Ports = {analogPort("AI0", zelk::Input, 1), analogPort("AO0", zelk::Output, 10)};
    c.PseudoPorts = {analogPseudo(true, 0, 0, -10.0f, 10.0f), analogPseudo(false, 1, 0, -10.0f, 10.0f)};
    c.DiscretizationMethod = method;
    c.InitialState[0] = x0;
    c.Io = &oneVoltDevice();
    return c;
}

} // namespace runtest
