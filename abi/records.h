// The fixed-layout records that cross the boundary to the engine library.
//
// Plain standard-layout structs in the engine's little-endian layout (32-bit
// integers, 4-byte IEEE floats, 1-byte flags, 4-byte alignment). No Qt here:
// the simulated engine includes this very header, so both sides agree on
// every byte by construction.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <type_traits>

namespace zelk {

// Records cross the boundary by pointer as raw memory, with no conversion step, so a big-endian
// build would present every integer and float with its bytes reversed. It has to stop at compile
// time.
static_assert(std::endian::native == std::endian::little,
              "engine records are laid out little-endian");
static_assert(sizeof(float) == 4 && std::numeric_limits<float>::is_iec559,
              "engine floats are IEEE 754 single precision");

// The limits that follow serve mostly as array dimensions inside the records. Raising one moves
// the fields behind that array and changes the record's size, so the checks at the end of this
// header fail until their numbers are updated, and the engine must then be built to the same
// layout.
inline constexpr int MaxStates = 12;
inline constexpr int MaxInputs = 4;
inline constexpr int MaxOutputs = 12;
inline constexpr int MaxPorts = 32;
// An odd width with an alignment of one: name arrays pack without gaps (4 names take 36 bytes),
// but a lone name or a pair leaves the next 32-bit field unaligned, which is why several records
// carry pad bytes.
inline constexpr int NameWidth = 9;
// Sizes no record in this header, so the layout checks do not notice a change to it.
inline constexpr int MaxMsgLines = 10;
inline constexpr int MaxTerms = 6;
inline constexpr int MaxMatrixRows = 4;   // matrix dialogs: outputs
inline constexpr int MaxMatrixCols = 4;   // matrix dialogs: inputs
inline constexpr int MaxOrder = 12;       // polynomial orders 0..12
// An order of n needs n + 1 coefficients, the constant term included: order 12 takes 13 floats, or
// 52 bytes.
inline constexpr int MaxCoefficients = MaxOrder + 1;
inline constexpr int MaxRoots = 12;       // poles or zeros of one ZPK model
inline constexpr int MaxInitialConditions = 12;
inline constexpr int MsgTextWidth = 256;

// 9 single-byte characters, space padded, optionally NUL terminated.
// See fixed_name.h for writing and reading it.
struct FixedName {
    char Bytes[NameWidth];
};

// These enums are unscoped, so their values convert to the records' int32 fields without a cast.
// Their enumerators also become names of the namespace itself, so no other unscoped enum in it can
// reuse Input, Output or Forward.
enum PortDirection : std::int32_t { Input = 0, Output = 1, Bidirectional = 2 };
enum DiscretizationMethod : std::int32_t { Forward = 0, Backward = 1, Bilinear = 2 };
enum IOUpdateMethod : std::int32_t { PushAll = 0, PushPeriodic = 1, RequestOnly = 2 };

// ---- plant model records ------------------------------------------------

struct StateSpacePlant {
    // Rows keep their full width whatever NumStates says: even with 2 states, element [1][0] lies
    // 12 floats (48 bytes) in, not 2. A tightly packed smaller matrix must therefore be copied row
    // by row, never as one block.
    float StateMatrix[MaxStates][MaxStates];        // A: row = state
    float InputMatrix[MaxStates][MaxInputs];        // B: row = state
    float OutputMatrix[MaxOutputs][MaxStates];      // C: row = output
    float FeedThroughMatrix[MaxOutputs][MaxInputs]; // D: row = output
    std::int32_t NumStates;
    std::int32_t NumInputs;
    std::int32_t NumOutputs;
    FixedName InputNames[MaxInputs];
    FixedName OutputNames[MaxOutputs];
    // A plain byte can be read whatever value the other side wrote, while a C++ bool holding
    // anything but 0 or 1 is undefined behaviour to read.
    std::uint8_t IsDiscrete;
    // Spells out the gap the compiler would insert anyway: the flag sits at byte 1692 and the next
    // int32 needs a multiple of 4, which is 1696.
    std::uint8_t Pad0[3];
    std::int32_t Frequency;
};

struct TransferFunctionPlant {
    // Highest power first: with NumOrder 2, the elements {1, 3, 5} mean s^2 + 3s + 5. The constant
    // term is at index NumOrder, not at the end of the array, so changing the order without
    // shifting the elements changes the power of each one.
    float Num[MaxCoefficients];   // element i multiplies s^(NumOrder - i)
    float Denom[MaxCoefficients];
    std::int32_t NumOrder;
    std::int32_t DenomOrder;
    FixedName InputName;
    FixedName OutputName;
    std::uint8_t IsDiscrete;
    // One byte is enough here: two 9-byte names from offset 112 end at 130, the flag takes 130,
    // and this byte brings Frequency to 132.
    std::uint8_t Pad0[1];
    std::int32_t Frequency;
};

struct ZpkRoot {
    // Both parts are integers, so a root such as -1.5 cannot be stored exactly, and code filling
    // this from a float has to decide how to round it.
    std::int32_t Real;
    std::int32_t Complex;
};

struct ZpkPlant {
    float Gain;
    ZpkRoot Poles[MaxRoots];
    ZpkRoot Zeros[MaxRoots];
    std::int32_t NumPoles;
    std::int32_t NumZeros;
    FixedName InputName;
    FixedName OutputName;
    std::uint8_t IsDiscrete;
    std::uint8_t Pad0[1];
    std::int32_t Frequency;
};

struct TfMatrixPlant {
    // Each element is a complete record with names, a discrete flag and a frequency of its own,
    // besides those of the matrix. The column stride is fixed at 4, so [1][0] is the fifth element
    // even when there are only 2 inputs.
    TransferFunctionPlant Tfs[MaxMatrixRows][MaxMatrixCols]; // [output][input]
    std::int32_t NumInputs;
    std::int32_t NumOutputs;
    std::uint8_t IsDiscrete;
    std::uint8_t Pad0[3];
    std::int32_t Frequency;
};

struct ZpkMatrixPlant {
    ZpkPlant Zpks[MaxMatrixRows][MaxMatrixCols]; // [output][input]
    std::int32_t NumInputs;
    std::int32_t NumOutputs;
    std::uint8_t IsDiscrete;
    std::uint8_t Pad0[3];
    std::int32_t Frequency;
};

struct NonlinearTerm {
    float Coefficient;
    // The powers are floats, one for each possible state. A term with Coefficient 2,
    // StatePowers[0] = 2, InputFlags[1] = 1 and the rest zero stands for 2 * x0^2 * u1, since a
    // power of zero turns a state into the factor 1.
    float StatePowers[MaxStates];
    float InputFlags[MaxInputs]; // 1.0 when input k is a factor of the term
};

struct NonlinearPlant {
    FixedName InputNames[MaxInputs];
    FixedName OutputNames[MaxOutputs];
    std::int32_t NumInputs;
    std::int32_t NumOutputs;
    std::int32_t NumStates;
    // Entry i counts the terms in use in row i of StateTerms, at most MaxTerms. Rows do not shrink
    // with the count: each takes 6 * 68 = 408 bytes, so StateTerms[2][1] begins at 300 + 816 + 68
    // = 1184.
    std::int32_t StateTermCounts[MaxStates];
    std::int32_t OutputTermCounts[MaxOutputs];
    float EqValues[MaxStates];
    NonlinearTerm StateTerms[MaxStates][MaxTerms];
    NonlinearTerm OutputTerms[MaxOutputs][MaxTerms];
    std::uint8_t IsDiscrete;
    std::uint8_t Pad0[3];
    std::int32_t Frequency;
};

// The initial-condition array: 12 consecutive floats, no count.
using InitialConditionArray = float[MaxInitialConditions];

// ---- physical ports -----------------------------------------------------

struct DigitalPortInfo {
    std::int32_t UpdatePeriodMs;
    std::int32_t Direction; // PortDirection code; other values show no direction
    std::int32_t WidthBits;
    FixedName Name;
    std::uint8_t Pad0[3];
};

struct AnalogPortInfo {
    std::int32_t UpdatePeriodMs;
    std::int32_t Direction;
    // The maximum comes before the minimum, here and in PseudoPortSpec. Both have the same type,
    // so a positional initialiser with the two swapped would compile and pass the layout checks.
    float MaxVoltage;
    float MinVoltage;
    FixedName Name;
    std::uint8_t Pad0[3];
};

struct PhysicalPortInfo {
    FixedName DeviceName;
    std::uint8_t Pad0[3];
    std::int32_t DigitalPortCount;
    DigitalPortInfo DigitalPorts[MaxPorts];
    std::int32_t AnalogPortCount;
    AnalogPortInfo AnalogPorts[MaxPorts];
};

// ---- pseudo ports -------------------------------------------------------

struct PseudoPortSpec {
    FixedName Name;
    FixedName PhyPortName;
    std::uint8_t IsBinary;
    std::uint8_t IsInput;
    // The two ranges have separate storage and are not a union, so writing one leaves the other as
    // it was.
    std::int32_t BinaryMax;
    std::int32_t BinaryMin;
    float AnalogMax;
    float AnalogMin;
};

struct PseudoPortTable {
    // The one 16-bit count among the records. It widens without loss when passed to clampCount,
    // but a pointer to it cannot stand in for an int32 pointer.
    std::int16_t PortCount;
    std::uint8_t Pad0[2];
    PseudoPortSpec Ports[MaxPorts];
};

// ---- monitor ------------------------------------------------------------

struct LogMessage {
    // A text of the full 256 bytes has no terminator, so treating this as a C string can run past
    // the record. Readers need a bounded length, such as fieldTextLength gives.
    char MsgText[MsgTextWidth]; // ends at its first NUL or fills all 256
};

struct IoSnapshot {
    // The counts put inputs first, but the arrays below put outputs first. The same record serves
    // as the single snapshot of CallFetchIOMsg and as a row of CallFetchIOHistory.
    std::int32_t NumIoInputs;
    std::int32_t NumIoOutputs;
    FixedName IoOutputNames[MaxOutputs];
    float IoOutputValues[MaxOutputs];
    FixedName IoInputNames[MaxInputs];
    float IoInputValues[MaxInputs];
    std::int32_t TimeMs;
};

// ---- layout checks --------------------------------------------------------

#define ZELK_RECORD(T, size)                                                  \
    static_assert(std::is_standard_layout_v<T> && std::is_trivially_copyable_v<T>, \
                  #T " must be a plain record");                              \
    static_assert(sizeof(T) == (size), #T " has the wrong size")
// offsetof is only guaranteed for standard-layout types, which ZELK_RECORD checks. Offsets are
// checked besides the size because two swapped fields of equal size would leave the size
// unchanged.
#define ZELK_AT(T, field, offset) \
    static_assert(offsetof(T, field) == (offset), #T "::" #field " is misplaced")

ZELK_RECORD(FixedName, 9);

ZELK_RECORD(StateSpacePlant, 1700);
ZELK_AT(StateSpacePlant, StateMatrix, 0);
ZELK_AT(StateSpacePlant, InputMatrix, 576);
ZELK_AT(StateSpacePlant, OutputMatrix, 768);
ZELK_AT(StateSpacePlant, FeedThroughMatrix, 1344);
ZELK_AT(StateSpacePlant, NumStates, 1536);
ZELK_AT(StateSpacePlant, NumInputs, 1540);
ZELK_AT(StateSpacePlant, NumOutputs, 1544);
ZELK_AT(StateSpacePlant, InputNames, 1548);
ZELK_AT(StateSpacePlant, OutputNames, 1584);
ZELK_AT(StateSpacePlant, IsDiscrete, 1692);
ZELK_AT(StateSpacePlant, Pad0, 1693);
ZELK_AT(StateSpacePlant, Frequency, 1696);

ZELK_RECORD(TransferFunctionPlant, 136);
ZELK_AT(TransferFunctionPlant, Num, 0);
ZELK_AT(TransferFunctionPlant, Denom, 52);
ZELK_AT(TransferFunctionPlant, NumOrder, 104);
ZELK_AT(TransferFunctionPlant, DenomOrder, 108);
ZELK_AT(TransferFunctionPlant, InputName, 112);
ZELK_AT(TransferFunctionPlant, OutputName, 121);
ZELK_AT(TransferFunctionPlant, IsDiscrete, 130);
ZELK_AT(TransferFunctionPlant, Pad0, 131);
ZELK_AT(TransferFunctionPlant, Frequency, 132);

ZELK_RECORD(ZpkRoot, 8);
ZELK_AT(ZpkRoot, Real, 0);
ZELK_AT(ZpkRoot, Complex, 4);

ZELK_RECORD(ZpkPlant, 228);
ZELK_AT(ZpkPlant, Gain, 0);
ZELK_AT(ZpkPlant, Poles, 4);
ZELK_AT(ZpkPlant, Zeros, 100);
ZELK_AT(ZpkPlant, NumPoles, 196);
ZELK_AT(ZpkPlant, NumZeros, 200);
ZELK_AT(ZpkPlant, InputName, 204);
ZELK_AT(ZpkPlant, OutputName, 213);
ZELK_AT(ZpkPlant, IsDiscrete, 222);
ZELK_AT(ZpkPlant, Pad0, 223);
ZELK_AT(ZpkPlant, Frequency, 224);

// 16 elements of 136 bytes make 2176, where the counts begin. A change to TransferFunctionPlant
// therefore moves every field after the array here too.
ZELK_RECORD(TfMatrixPlant, 2192);
ZELK_AT(TfMatrixPlant, Tfs, 0);
ZELK_AT(TfMatrixPlant, NumInputs, 2176);
ZELK_AT(TfMatrixPlant, NumOutputs, 2180);
ZELK_AT(TfMatrixPlant, IsDiscrete, 2184);
ZELK_AT(TfMatrixPlant, Pad0, 2185);
ZELK_AT(TfMatrixPlant, Frequency, 2188);

ZELK_RECORD(ZpkMatrixPlant, 3664);
ZELK_AT(ZpkMatrixPlant, Zpks, 0);
ZELK_AT(ZpkMatrixPlant, NumInputs, 3648);
ZELK_AT(ZpkMatrixPlant, NumOutputs, 3652);
ZELK_AT(ZpkMatrixPlant, IsDiscrete, 3656);
ZELK_AT(ZpkMatrixPlant, Pad0, 3657);
ZELK_AT(ZpkMatrixPlant, Frequency, 3660);

ZELK_RECORD(NonlinearTerm, 68);
ZELK_AT(NonlinearTerm, Coefficient, 0);
ZELK_AT(NonlinearTerm, StatePowers, 4);
ZELK_AT(NonlinearTerm, InputFlags, 52);

// Each term table takes 12 * 6 * 68 = 4896 bytes: the first runs from 300 to 5196, the second from
// there to 10092.
ZELK_RECORD(NonlinearPlant, 10100);
ZELK_AT(NonlinearPlant, InputNames, 0);
ZELK_AT(NonlinearPlant, OutputNames, 36);
ZELK_AT(NonlinearPlant, NumInputs, 144);
ZELK_AT(NonlinearPlant, NumOutputs, 148);
ZELK_AT(NonlinearPlant, NumStates, 152);
ZELK_AT(NonlinearPlant, StateTermCounts, 156);
ZELK_AT(NonlinearPlant, OutputTermCounts, 204);
ZELK_AT(NonlinearPlant, EqValues, 252);
ZELK_AT(NonlinearPlant, StateTerms, 300);
ZELK_AT(NonlinearPlant, OutputTerms, 5196);
ZELK_AT(NonlinearPlant, IsDiscrete, 10092);
ZELK_AT(NonlinearPlant, Pad0, 10093);
ZELK_AT(NonlinearPlant, Frequency, 10096);

// The routine takes these as a bare float pointer, which carries no length, so a caller must
// supply all 12 floats even for a plant with fewer states.
static_assert(sizeof(InitialConditionArray) == 48, "initial conditions are 12 floats");

ZELK_RECORD(DigitalPortInfo, 24);
ZELK_AT(DigitalPortInfo, UpdatePeriodMs, 0);
ZELK_AT(DigitalPortInfo, Direction, 4);
ZELK_AT(DigitalPortInfo, WidthBits, 8);
ZELK_AT(DigitalPortInfo, Name, 12);
ZELK_AT(DigitalPortInfo, Pad0, 21);

ZELK_RECORD(AnalogPortInfo, 28);
ZELK_AT(AnalogPortInfo, UpdatePeriodMs, 0);
ZELK_AT(AnalogPortInfo, Direction, 4);
ZELK_AT(AnalogPortInfo, MaxVoltage, 8);
ZELK_AT(AnalogPortInfo, MinVoltage, 12);
ZELK_AT(AnalogPortInfo, Name, 16);
ZELK_AT(AnalogPortInfo, Pad0, 25);

// The digital ports fill 16 + 32 * 24 = 784 bytes, so the analog count follows the whole array and
// not the last port in use.
ZELK_RECORD(PhysicalPortInfo, 1684);
ZELK_AT(PhysicalPortInfo, DeviceName, 0);
ZELK_AT(PhysicalPortInfo, Pad0, 9);
ZELK_AT(PhysicalPortInfo, DigitalPortCount, 12);
ZELK_AT(PhysicalPortInfo, DigitalPorts, 16);
ZELK_AT(PhysicalPortInfo, AnalogPortCount, 784);
ZELK_AT(PhysicalPortInfo, AnalogPorts, 788);

ZELK_RECORD(PseudoPortSpec, 36);
ZELK_AT(PseudoPortSpec, Name, 0);
ZELK_AT(PseudoPortSpec, PhyPortName, 9);
ZELK_AT(PseudoPortSpec, IsBinary, 18);
ZELK_AT(PseudoPortSpec, IsInput, 19);
ZELK_AT(PseudoPortSpec, BinaryMax, 20);
ZELK_AT(PseudoPortSpec, BinaryMin, 24);
ZELK_AT(PseudoPortSpec, AnalogMax, 28);
ZELK_AT(PseudoPortSpec, AnalogMin, 32);

ZELK_RECORD(PseudoPortTable, 1156);
ZELK_AT(PseudoPortTable, PortCount, 0);
ZELK_AT(PseudoPortTable, Pad0, 2);
ZELK_AT(PseudoPortTable, Ports, 4);

ZELK_RECORD(LogMessage, 256);

ZELK_RECORD(IoSnapshot, 220);
ZELK_AT(IoSnapshot, NumIoInputs, 0);
ZELK_AT(IoSnapshot, NumIoOutputs, 4);
ZELK_AT(IoSnapshot, IoOutputNames, 8);
ZELK_AT(IoSnapshot, IoOutputValues, 116);
ZELK_AT(IoSnapshot, IoInputNames, 164);
ZELK_AT(IoSnapshot, IoInputValues, 200);
ZELK_AT(IoSnapshot, TimeMs, 216);

#undef ZELK_RECORD
#undef ZELK_AT

// A count the engine wrote, limited to what the record can hold, so no
// reader ever walks past the record whatever the engine put there.
constexpr int clampCount(std::int32_t count, int limit) noexcept
{
    // With a limit of 32, a count of -1 gives 0, 40 gives 32 and 7 stays 7. The limit itself must
    // not be negative, or it would be returned as the count.
    return count < 0 ? 0 : (count > limit ? limit : static_cast<int>(count));
}

} // namespace zelk
