/*
 * Converts between the plant's doubles and bit words and the flat arrays of 16-bit registers and
 * single bits that Modbus clients see. encodeOutputs packs a whole set of outputs through
 * putFloat; the two decode functions go the other way, the analog one through getFloat. Nothing is
 * kept between calls: the caller owns the arrays, which must be as long as the map's constants
 * say.
 */
#include "simengine/devices/modbus_map.h"

#include "simengine/model/physical_port.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace plexa {

void putFloat(float value, WordOrder order, std::uint16_t* registers) noexcept
{
    // The bit pattern is split, not the number: 1.0f is 0x3F800000, so HighFirst stores 0x3F80,
    // 0x0000 and LowFirst stores 0x0000, 0x3F80.
    const auto bits = std::bit_cast<std::uint32_t>(value);
    const auto high = static_cast<std::uint16_t>(bits >> 16);
    const auto low = static_cast<std::uint16_t>(bits & 0xFFFFu);
    registers[0] = order == WordOrder::HighFirst ? high : low;
    registers[1] = order == WordOrder::HighFirst ? low : high;
}

float getFloat(const std::uint16_t* registers, WordOrder order) noexcept
{
    const std::uint32_t high = order == WordOrder::HighFirst ? registers[0] : registers[1];
    const std::uint32_t low = order == WordOrder::HighFirst ? registers[1] : registers[0];
    return std::bit_cast<float>((high << 16) | low);
}

void encodeOutputs(const LinkOutputs& out, WordOrder order, std::uint16_t* inputRegisters,
                   std::uint8_t* discreteInputs) noexcept
{
    for (int k = 0; k < LinkAnalogChannels; ++k)
        putFloat(static_cast<float>(out.Volts[static_cast<std::size_t>(k)]), order, inputRegisters + 2 * k);
    // The count wraps after 2^32 steps (almost 60 hours at 20 kHz).
    const auto steps = static_cast<std::uint32_t>(out.Steps);
    // The count ignores the word order setting: 65537 steps read 1, 1 under either order.
    inputRegisters[modbusmap::StepCountRegister] = static_cast<std::uint16_t>(steps >> 16);
    inputRegisters[modbusmap::StepCountRegister + 1] = static_cast<std::uint16_t>(steps & 0xFFFFu);
    putFloat(static_cast<float>(out.TimeSeconds), order, inputRegisters + modbusmap::RunTimeRegister);
    for (int n = 0; n < modbusmap::DiscreteInputs; ++n)
        discreteInputs[n] = static_cast<std::uint8_t>((out.Bits[0] >> n) & 1u);
}

int decodeAnalogInputs(const std::uint16_t* holdingRegisters, WordOrder order, int first, int last,
                       LinkInputs& in) noexcept
{
    int clamped = 0;
    // A client's write may span fewer channels than the table holds. Channels outside first..last
    // keep their old volts, and a range that is empty after limiting changes nothing and answers
    // 0.
    first = std::max(first, 0);
    last = std::min(last, LinkAnalogChannels - 1);
    for (int k = first; k <= last; ++k) {
        const double written = getFloat(holdingRegisters + 2 * k, order);
        // A written 12.5 becomes 10 and counts once, while exactly 10 does not count.
        const double v = limitToRange(written, modbusmap::MinVolts, modbusmap::MaxVolts);
        clamped += v == written ? 0 : 1; // NaN compares unequal: counted too
        in.Volts[static_cast<std::size_t>(k)] = v;
    }
    return clamped;
}

void decodeDigitalInputs(const std::uint8_t* coils, LinkInputs& in) noexcept
{
    std::uint32_t bits = 0;
    // DI0 is rebuilt whole from all the coils, a nonzero byte meaning set: coils 0 and 3 alone
    // give 9.
    for (int n = 0; n < modbusmap::Coils; ++n)
        bits |= (coils[n] ? 1u : 0u) << n;
    in.Bits[0] = bits;
}

} // namespace plexa
