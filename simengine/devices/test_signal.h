// The test signals of the device's inputs: what a signal is (a kind and
// its parameters, plain data), its value at a time of the run, the checks a
// new one passes, and the slot through which the run thread reads it.
//
// The engine's thread sets a signal while a run may be reading it: the slot
// is a sequence lock over atomics, so the writer never waits and the run
// thread never waits, locks or allocates. A step that meets a write half
// done keeps the signal it had and takes the new one at the next step.
#pragma once

#include "abi/routines.h"
#include "simengine/model/result.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plexa {

using zelk::TestSignalKind;
using zelk::TestSignalMaxParams;

struct TestSignal {
    TestSignalKind Kind = TestSignalKind::Constant;
    std::array<float, TestSignalMaxParams> Params{};

    int paramCount() const noexcept { return zelk::testSignalParamCount(static_cast<std::int32_t>(Kind)); }
    friend bool operator==(const TestSignal&, const TestSignal&) = default;
};

// What an input is, as far as its signal is concerned.
struct SignalPort {
    bool IsAnalog = true;
    double MinVoltage = -10.0, MaxVoltage = 10.0; // analog
    int WidthBits = 8;                            // digital
};

// Volts of an analog signal, tSeconds into the run.
double signalVolts(const TestSignal& signal, double tSeconds) noexcept;
// Bits of a digital signal (Constant: its value; Counter: the whole seconds
// since the start, modulo 2^width).
std::uint32_t signalBits(const TestSignal& signal, double tSeconds, int widthBits) noexcept;

// The signal asked for, checked against the port and the plant's rate (0:
// no plant yet, frequencies are checked at the start). The refusal says
// which parameter is wrong and why.
Result<TestSignal> makeTestSignal(const SignalPort& port, std::int32_t kind, const float* params, std::int32_t count,
                                  int plantRateHz);
// The same check of a signal already held, against a new plant's rate.
Status checkRate(const TestSignal& signal, int plantRateHz);

// A port's signal as the port-map file keeps it, after the port lines:
//   signal "AI2" step 1 0 2
// the kind by name, then its parameters in order.
std::string signalLine(std::string_view port, const TestSignal& signal);
// The signal of such a line's tokens after the port's name (the kind and
// its parameters), checked as CallSetTestSignal checks one.
Result<TestSignal> parseSignalTokens(const SignalPort& port, const std::vector<std::string>& tokens,
                                     int plantRateHz);

// Kind names as the port-map file writes them: "constant", "step", ...
std::string_view kindName(TestSignalKind kind) noexcept;
std::optional<TestSignalKind> kindNamed(std::string_view name) noexcept;

// One signal shared between the engine's thread (one writer at a time,
// under the engine's lock) and the run thread (one reader).
class TestSignalSlot {
public:
    void store(const TestSignal& signal) noexcept;
    // Copies a signal stored since `seen` into `signal` and returns true;
    // false (and `signal` untouched) when there is none or a store is under
    // way. Never waits.
    bool takeNew(TestSignal& signal, std::uint32_t& seen) const noexcept;

private:
    std::atomic<std::uint32_t> m_sequence{0}; // odd while a store is under way
    std::atomic<std::int32_t> m_kind{0};
    std::array<std::atomic<float>, TestSignalMaxParams> m_params{};
};

} // namespace plexa
