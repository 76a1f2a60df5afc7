/*
 * Computes test signals at a given time, checks and parses them, writes them as text and hands
 * them from one thread to another. Parsed text and raw numbers both pass through makeTestSignal,
 * which refuses with a reason; the evaluating functions check no parameters themselves. Params has
 * a different meaning for each kind, and ParamNames lists that order. TestSignalSlot is a sequence
 * lock for one writer, whose reader never waits: it keeps its old signal when a store is under
 * way.
 */
#include "simengine/devices/test_signal.h"

#include "simengine/model/number_text.h"
#include "simengine/model/text_file.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace plexa {

namespace {

// The position of a name is the kind's numeric code, in both directions of the lookup, so the
// order must match TestSignalKind.
constexpr std::string_view KindNames[zelk::TestSignalKindCount] = {"constant", "step", "ramp",
                                                                  "sine",     "square", "counter"};

// The parameters' names in refusals, by kind.
constexpr std::array<std::string_view, TestSignalMaxParams> ParamNames[zelk::TestSignalKindCount] = {
    {"value"},
    {"time", "value before", "value after"},
    {"start time", "slope", "from", "to"},
    {"amplitude", "frequency", "phase", "offset"},
    {"amplitude", "frequency", "duty", "offset"},
    {},
};

// Levels are summed in double but parameters are floats, so refusals print at float precision.
std::string text(double value)
{
    return numberText(static_cast<float>(value));
}

// The fraction of its period a periodic signal has run, in [0, 1).
double cycleFraction(double frequencyHz, double tSeconds) noexcept
{
    // At 0.2 Hz and 7 s, 1.4 cycles have run, and the fraction is 0.4.
    const double cycles = frequencyHz * tSeconds;
    return cycles - std::floor(cycles);
}

} // namespace

double signalVolts(const TestSignal& s, double t) noexcept
{
    const auto& p = s.Params;
    switch (s.Kind) {
    case TestSignalKind::Constant:
        return p[0];
    case TestSignalKind::Step:
        // The step's own instant already gives the value after.
        return t >= p[0] ? p[2] : p[1];
    case TestSignalKind::Ramp: {
        if (t < p[0])
            return p[2];
        // With start 1, slope 2, from 0 and to 5, the ramp gives 2 V at 2 s, reaches 5 V at 3.5 s
        // and stays there. A falling ramp needs the larger of the two values instead, hence the
        // choice by direction.
        const double v = p[2] + double(p[1]) * (t - p[0]);
        return p[3] >= p[2] ? std::min(v, double(p[3])) : std::max(v, double(p[3]));
    }
    case TestSignalKind::Sine:
        // The phase is added as radians; only the frequency is scaled by 2 pi.
        return p[3] + p[0] * std::sin(2.0 * std::numbers::pi * double(p[1]) * t + p[2]);
    case TestSignalKind::Square:
        // The high part comes first in each period. The strict comparison makes duty 0 low
        // throughout, and duty 1 high throughout, since the fraction stays below 1.
        return cycleFraction(p[1], t) < p[2] ? double(p[3]) + p[0] : double(p[3]) - p[0];
    case TestSignalKind::Counter:
        return 0.0;
    }
    return 0.0;
}

std::uint32_t signalBits(const TestSignal& s, double t, int widthBits) noexcept
{
    // The shift is done in 64 bits and widths of 32 or more are handled apart. Width 8 gives 255;
    // a width of 0 or less gives an empty mask, so the port reads 0.
    const std::uint64_t mask = widthBits >= 32 ? 0xffffffffu : (std::uint64_t{1} << std::max(widthBits, 0)) - 1;
    switch (s.Kind) {
    case TestSignalKind::Constant:
        // makeTestSignal refuses negative and fractional constants for digital ports, so this
        // conversion drops nothing from a signal it accepted.
        return static_cast<std::uint32_t>(static_cast<std::uint64_t>(s.Params[0]) & mask);
    case TestSignalKind::Counter:
        // Converting NaN, a negative or a huge double to an unsigned integer is undefined, so
        // those times read 0. Otherwise the count wraps at the port's width: 259.9 s on 8 bits
        // reads 3.
        if (!(t >= 0.0) || t > 1e15)
            return 0;
        return static_cast<std::uint32_t>(static_cast<std::uint64_t>(t) & mask);
    default:
        return 0;
    }
}

// Checks run from the general to the particular, and later ones rely on earlier ones: the kind
// indexes the name tables, the count bounds the reads from params, and the range tests need finite
// numbers. The first failure is the one reported.
Result<TestSignal> makeTestSignal(const SignalPort& port, std::int32_t kind, const float* params, std::int32_t count,
                                  int plantRateHz)
{
    const int wanted = zelk::testSignalParamCount(kind);
    if (wanted < 0)
        return because("kind " + std::to_string(kind) + " is none of 0 constant, 1 step, 2 ramp, 3 sine, 4 square, "
                       "5 counter");
    TestSignal signal;
    signal.Kind = static_cast<TestSignalKind>(kind);
    const std::string name(kindName(signal.Kind));
    if (port.IsAnalog && signal.Kind == TestSignalKind::Counter)
        return because("a counter drives a digital input only");
    if (!port.IsAnalog && signal.Kind != TestSignalKind::Constant && signal.Kind != TestSignalKind::Counter)
        return because("a digital input takes a constant or a counter, not a " + name);
    // This must come before the loop below, which reads as many values as the kind wants and not
    // as many as the caller said it passed.
    if (count != wanted)
        return because("a " + name + " takes " + std::to_string(wanted) + " parameter" + (wanted == 1 ? "" : "s") +
                       ", not " + std::to_string(count));
    if (wanted > 0 && params == nullptr)
        return because("no parameters given");
    const auto& names = ParamNames[kind];
    for (int k = 0; k < wanted; ++k) {
        if (!std::isfinite(params[k]))
            return because("the " + std::string(names[std::size_t(k)]) + " is not a finite number");
        signal.Params[std::size_t(k)] = params[k];
    }
    const auto& p = signal.Params;

    if (!port.IsAnalog) {
        if (signal.Kind == TestSignalKind::Constant) {
            // An 8-bit port takes 0 to 255: 256 fails against the top, 2.5 against its own floor.
            const double top = std::ldexp(1.0, std::clamp(port.WidthBits, 0, 31)) - 1.0;
            if (p[0] < 0 || p[0] > top || p[0] != std::floor(p[0]))
                return because("the value " + text(p[0]) + " is not a whole number from 0 to " + text(top) +
                               " (the port's " + std::to_string(port.WidthBits) + " bits)");
        }
        // Digital signals have no voltage levels or frequency, so the remaining checks do not
        // concern them.
        return signal;
    }

    // Every level the signal reaches lies within the port's range.
    const auto level = [&port](std::string_view what, double value) -> Status {
        if (value >= port.MinVoltage && value <= port.MaxVoltage)
            return {};
        return because("the " + std::string(what) + " of " + text(value) + " V is outside the port's range of " +
                       text(port.MinVoltage) + " V to " + text(port.MaxVoltage) + " V");
    };
    Status levels;
    switch (signal.Kind) {
    case TestSignalKind::Constant:
        levels = level("value", p[0]);
        break;
    case TestSignalKind::Step:
        // Each check assigns to levels inside the condition, so on leaving the switch it holds the
        // first refusal, or success.
        if (!(levels = level("value before", p[1])))
            break;
        levels = level("value after", p[2]);
        break;
    case TestSignalKind::Ramp:
        if (!(levels = level("from", p[2])) || !(levels = level("to", p[3])))
            break;
        // The product is negative when the slope points away from the target: from 5 to 0 at slope
        // 1 gives -5. A zero slope makes the product 0, so it needs a test of its own when the two
        // ends differ.
        if ((p[3] - p[2]) * p[1] < 0 || (p[1] == 0 && p[3] != p[2]))
            levels = because("a slope of " + text(p[1]) + " per second does not lead from " + text(p[2]) + " to " +
                             text(p[3]));
        break;
    case TestSignalKind::Sine:
    case TestSignalKind::Square:
        // The amplitude may be negative, which only swaps the peaks, hence fabs. Amplitude 6 with
        // offset 5 peaks at 11 V, too high for a port that ends at 10 V.
        if (!(levels = level("highest level (offset + amplitude)", double(p[3]) + std::fabs(p[0]))))
            break;
        if (!(levels = level("lowest level (offset - amplitude)", double(p[3]) - std::fabs(p[0]))))
            break;
        if (signal.Kind == TestSignalKind::Square && !(p[2] >= 0 && p[2] <= 1))
            levels = because("the duty " + text(p[2]) + " is outside 0 to 1");
        break;
    case TestSignalKind::Counter:
        break;
    }
    if (!levels)
        return levels.refusal();
    if (signal.Kind == TestSignalKind::Sine || signal.Kind == TestSignalKind::Square) {
        if (!(p[1] > 0))
            return because("the frequency " + text(p[1]) + " Hz is not above 0");
        if (Status rate = checkRate(signal, plantRateHz); !rate)
            return rate.refusal();
    }
    return signal;
}

Status checkRate(const TestSignal& signal, int plantRateHz)
{
    // A rate of 0 or less skips the check, and kinds without a frequency pass at any rate.
    if (plantRateHz <= 0 || (signal.Kind != TestSignalKind::Sine && signal.Kind != TestSignalKind::Square))
        return {};
    // Exactly half the rate is still allowed: a plant at 1000 Hz takes 500 Hz but not 501 Hz.
    if (2.0 * double(signal.Params[1]) <= plantRateHz)
        return {};
    return because("the frequency " + text(signal.Params[1]) + " Hz is over half the plant's rate of " +
                   std::to_string(plantRateHz) + " Hz");
}

// The kind and its parameters follow the port in the order parseSignalTokens expects its tokens,
// and the line ends with its own line break.
std::string signalLine(std::string_view port, const TestSignal& signal)
{
    std::string line = "signal " + quoted(port) + " " + std::string(kindName(signal.Kind));
    for (int k = 0; k < signal.paramCount(); ++k)
        line += " " + numberText(signal.Params[std::size_t(k)]);
    return line + "\n";
}

Result<TestSignal> parseSignalTokens(const SignalPort& port, const std::vector<std::string>& tokens, int plantRateHz)
{
    if (tokens.empty())
        return because("no kind of signal given");
    const auto kind = kindNamed(tokens[0]);
    if (!kind)
        return because("\"" + tokens[0] + "\" is none of constant, step, ramp, sine, square, counter");
    std::array<float, TestSignalMaxParams> params{};
    const int count = int(tokens.size()) - 1;
    // Only as many values as the array holds are parsed, but the full count is passed on. Five
    // numbers after "constant" are therefore refused by makeTestSignal for their count, before it
    // reads past the array.
    for (int k = 0; k < std::min(count, TestSignalMaxParams); ++k) {
        const auto value = parseFloat(tokens[std::size_t(k) + 1]);
        if (!value)
            return because("\"" + tokens[std::size_t(k) + 1] + "\" is not a finite number");
        params[std::size_t(k)] = *value;
    }
    return makeTestSignal(port, static_cast<std::int32_t>(*kind), params.data(), count, plantRateHz);
}

std::string_view kindName(TestSignalKind kind) noexcept
{
    // A negative code becomes a very large unsigned number, so the one comparison covers both ends
    // and gives "?".
    const auto code = static_cast<std::size_t>(kind);
    return code < std::size(KindNames) ? KindNames[code] : std::string_view("?");
}

std::optional<TestSignalKind> kindNamed(std::string_view name) noexcept
{
    // The match is exact, including case.
    for (std::size_t k = 0; k < std::size(KindNames); ++k)
        if (KindNames[k] == name)
            return static_cast<TestSignalKind>(k);
    return std::nullopt;
}

void TestSignalSlot::store(const TestSignal& signal) noexcept
{
    // A plain load and later stores are enough for the counter because there is one writer; two
    // overlapping stores could leave a mixed signal under an even number.
    const std::uint32_t sequence = m_sequence.load(std::memory_order_relaxed);
    m_sequence.store(sequence + 1, std::memory_order_relaxed);
    // The odd number marks the fields as being changed. This fence pairs with the reader's acquire
    // fence: a reader that saw any new field also finds the sequence changed when it looks again.
    std::atomic_thread_fence(std::memory_order_release);
    m_kind.store(static_cast<std::int32_t>(signal.Kind), std::memory_order_relaxed);
    for (std::size_t k = 0; k < m_params.size(); ++k)
        m_params[k].store(signal.Params[k], std::memory_order_relaxed);
    // The release order makes the fields visible to a reader that loads this new even number with
    // acquire.
    m_sequence.store(sequence + 2, std::memory_order_release);
}

bool TestSignalSlot::takeNew(TestSignal& signal, std::uint32_t& seen) const noexcept
{
    const std::uint32_t before = m_sequence.load(std::memory_order_acquire);
    // Nothing new, or a store half done. signal and seen stay as they were, so the caller goes on
    // with its old signal and can ask again at the next step.
    if (before == seen || (before & 1u) != 0)
        return false;
    // The fields are read into a local copy because they may mix two signals until the sequence is
    // confirmed below.
    TestSignal read;
    read.Kind = static_cast<TestSignalKind>(m_kind.load(std::memory_order_relaxed));
    for (std::size_t k = 0; k < m_params.size(); ++k)
        read.Params[k] = m_params[k].load(std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_acquire);
    // A changed sequence means a store overlapped the reads. The copy is dropped without a retry,
    // which bounds the time spent here.
    if (m_sequence.load(std::memory_order_relaxed) != before)
        return false;
    signal = read;
    seen = before;
    return true;
}

} // namespace plexa
