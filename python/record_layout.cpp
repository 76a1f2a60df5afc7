// Prints what the Python package needs to know of the engine's boundary as
// JSON: the limits and codes, the test-signal kinds, every record of abi/records.h with the size,
// offset, element type and shape of each field, and the routines of
// abi/routines.h with their result and parameter types. The build runs it,
// so the package's ctypes layouts come from the compiler's own view of the
// records and are never typed a second time.
//
// Field names have to be listed here (C++ has no reflection); their types,
// shapes and offsets do not. The package refuses a layout with a gap or a
// short end, so a field missing from this list fails its import.
#include "abi/routines.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <string>
#include <type_traits>

namespace {

using namespace zelk;

// The one list of records, expanded twice with different meanings of X: elementName() uses just
// the record names, and printRecords() also expands each F into a printed field. A record used as
// a field's type needs its own entry here, or elementName() stops the build. Records and fields
// are printed in the order given.
#define ZELK_LAYOUT_RECORDS(X)                                                                          \
    X(FixedName, F(Bytes))                                                                              \
    X(StateSpacePlant, F(StateMatrix) F(InputMatrix) F(OutputMatrix) F(FeedThroughMatrix) F(NumStates) \
                           F(NumInputs) F(NumOutputs) F(InputNames) F(OutputNames) F(IsDiscrete)        \
                               F(Pad0) F(Frequency))                                                    \
    X(TransferFunctionPlant, F(Num) F(Denom) F(NumOrder) F(DenomOrder) F(InputName) F(OutputName)        \
                                 F(IsDiscrete) F(Pad0) F(Frequency))                                    \
    X(ZpkRoot, F(Real) F(Complex))                                                                      \
    X(ZpkPlant, F(Gain) F(Poles) F(Zeros) F(NumPoles) F(NumZeros) F(InputName) F(OutputName)             \
                    F(IsDiscrete) F(Pad0) F(Frequency))                                                 \
    X(TfMatrixPlant, F(Tfs) F(NumInputs) F(NumOutputs) F(IsDiscrete) F(Pad0) F(Frequency))              \
    X(ZpkMatrixPlant, F(Zpks) F(NumInputs) F(NumOutputs) F(IsDiscrete) F(Pad0) F(Frequency))            \
    X(NonlinearTerm, F(Coefficient) F(StatePowers) F(InputFlags))                                       \
    X(NonlinearPlant, F(InputNames) F(OutputNames) F(NumInputs) F(NumOutputs) F(NumStates)               \
                          F(StateTermCounts) F(OutputTermCounts) F(EqValues) F(StateTerms)              \
                              F(OutputTerms) F(IsDiscrete) F(Pad0) F(Frequency))                        \
    X(DigitalPortInfo, F(UpdatePeriodMs) F(Direction) F(WidthBits) F(Name) F(Pad0))                     \
    X(AnalogPortInfo, F(UpdatePeriodMs) F(Direction) F(MaxVoltage) F(MinVoltage) F(Name) F(Pad0))       \
    X(PhysicalPortInfo, F(DeviceName) F(Pad0) F(DigitalPortCount) F(DigitalPorts) F(AnalogPortCount)     \
                            F(AnalogPorts))                                                             \
    X(PseudoPortSpec, F(Name) F(PhyPortName) F(IsBinary) F(IsInput) F(BinaryMax) F(BinaryMin)            \
                          F(AnalogMax) F(AnalogMin))                                                    \
    X(PseudoPortTable, F(PortCount) F(Pad0) F(Ports))                                                   \
    X(LogMessage, F(MsgText))                                                                           \
    X(IoSnapshot, F(NumIoInputs) F(NumIoOutputs) F(IoOutputNames) F(IoOutputValues) F(IoInputNames)      \
                      F(IoInputValues) F(TimeMs))

// The name of a field's element type: a scalar's wire type, or a record's name.
template <class T>
constexpr const char* elementName()
{
    // Types are matched exactly and at compile time. char and uint8_t are distinct types in C++,
    // so text and byte fields keep different names. The record branches are generated as further
    // `else if` parts, which is why they must stand between the first test and the final else. The
    // assertion depends on T, so it fires only when an unlisted type is really asked for.
    if constexpr (std::is_same_v<T, float>)
        return "float32";
    else if constexpr (std::is_same_v<T, double>)
        return "float64";
    else if constexpr (std::is_same_v<T, std::int32_t>)
        return "int32";
    else if constexpr (std::is_same_v<T, std::int16_t>)
        return "int16";
    else if constexpr (std::is_same_v<T, std::uint8_t>)
        return "uint8";
    else if constexpr (std::is_same_v<T, char>)
        return "char";
// The `fields` argument is dropped, so the F entries vanish here and F needs no definition yet.
#define ZELK_RECORD_NAME(Record, fields)          \
    else if constexpr (std::is_same_v<T, Record>) \
        return #Record;
    ZELK_LAYOUT_RECORDS(ZELK_RECORD_NAME)
#undef ZELK_RECORD_NAME
    else
        static_assert(sizeof(T) == 0, "a field type the layout cannot name");
}

// Gives the array extents from the outermost inwards as the inside of a JSON array. Each call
// takes off one dimension: for float[4][3] the inner call returns "3" and the outer one "4, 3". A
// plain field gives an empty string, printed as [].
template <class T>
std::string shapeOf()
{
    if constexpr (std::rank_v<T> == 0)
        return "";
    else {
        std::string rest = shapeOf<std::remove_extent_t<T>>();
        return std::to_string(std::extent_v<T>) + (rest.empty() ? "" : ", " + rest);
    }
}

// T is the field's full declared type, arrays included, so the size covers the whole field while
// the type names one element. A float[4][3] is printed with size 48, type float32 and shape [4,
// 3]. `first` belongs to the caller and puts the comma before every entry but the first, since
// JSON allows none after the last.
template <class T>
void printField(const char* name, std::size_t offset, bool& first)
{
    std::printf("%s\n        {\"name\": \"%s\", \"offset\": %zu, \"size\": %zu, \"type\": \"%s\", \"shape\": [%s]}",
                first ? "" : ",", name, offset, sizeof(T), elementName<std::remove_all_extents_t<T>>(),
                shapeOf<T>().c_str());
    first = false;
}

void printRecords()
{
    std::printf("  \"records\": [");
    bool firstRecord = true;
// F relies on two names from the block it is expanded in: `Record`, the alias for the current
// record, and `first`, the comma flag. That flag starts afresh for each record, while firstRecord
// runs across all of them.
#define F(field) printField<decltype(Record::field)>(#field, offsetof(Record, field), first);
#define ZELK_PRINT_RECORD(Name, fields)                                                                   \
    {                                                                                                     \
        using Record = Name;                                                                              \
        std::printf("%s\n    {\"name\": \"%s\", \"size\": %zu, \"fields\": [", firstRecord ? "" : ",", #Name, \
                    sizeof(Record));                                                                      \
        bool first = true;                                                                                \
        fields std::printf("]}");                                                                         \
        firstRecord = false;                                                                              \
    }
    ZELK_LAYOUT_RECORDS(ZELK_PRINT_RECORD)
#undef ZELK_PRINT_RECORD
#undef F
    std::printf("\n  ],\n");
}

// The wire name of a parameter or result type.
template <class T>
std::string typeName()
{
    // The order of the tests matters. The two string forms are pointers as well, so after the
    // general pointer test they would no longer come out as "string" and "string*". Other pointers
    // lose the const of what they point to: const float* and float* both become "float32*".
    if constexpr (std::is_void_v<T>)
        return "void";
    else if constexpr (std::is_same_v<T, const char*>)
        return "string";
    else if constexpr (std::is_same_v<T, const char* const*>)
        return "string*";
    else if constexpr (std::is_pointer_v<T>)
        return std::string(elementName<std::remove_cv_t<std::remove_pointer_t<T>>>()) + "*";
    else
        return elementName<T>();
}

// It has no body, so a type that doesn't match the function pointer form below fails to compile
// instead of being printed wrongly.
template <class F>
struct Signature;

// Takes a routine's pointer type apart into its result R and parameters A, so names come from the
// declared types and need no list of their own.
template <class R, class... A>
struct Signature<R(PLEXA_CALL*)(A...)> {
    static void print(const char* name, bool& first)
    {
        // The fold runs from left to right, which keeps the parameters in declared order. The
        // first one opens with a quote and later ones with a comma before it, so float* and
        // int32_t become "float32*", "int32". A routine without parameters leaves the string empty
        // and prints [].
        std::string parameters;
        ((parameters += (parameters.empty() ? "\"" : ", \"") + typeName<A>() + "\""), ...);
        std::printf("%s\n    {\"name\": \"%s\", \"result\": \"%s\", \"parameters\": [%s]}", first ? "" : ",", name,
                    typeName<R>().c_str(), parameters.c_str());
        first = false;
    }
};

void printRoutines()
{
    bool first = true;
// `params` brings its own parentheses, so result, calling convention and params join into a
// function pointer type. `args` is not needed. Only the type is used: no routine is called.
#define ZELK_PRINT_ROUTINE(result, name, params, args) Signature<result(PLEXA_CALL*) params>::print(#name, first);
    std::printf("  \"routines\": [");
    ZELK_ENGINE_ROUTINES(ZELK_PRINT_ROUTINE)
    std::printf("\n  ],\n  \"extensions\": [");
    // The extensions form a second JSON array, so the comma flag has to start again; otherwise
    // that array would begin with a comma.
    first = true;
    ZELK_ENGINE_EXTENSIONS(ZELK_PRINT_ROUTINE)
    std::printf("\n  ]\n");
#undef ZELK_PRINT_ROUTINE
}

void printConstants()
{
    // Plain limits and enumeration codes share one column of type long, so a single %ld prints
    // them all. The names are typed by hand and become the JSON keys. InitialConditionBytes is a
    // size in bytes, unlike the counts around it.
    const struct {
        const char* name;
        long value;
    } constants[] = {
        {"MaxStates", MaxStates}, {"MaxInputs", MaxInputs}, {"MaxOutputs", MaxOutputs},
        {"MaxPorts", MaxPorts}, {"NameWidth", NameWidth}, {"MaxMsgLines", MaxMsgLines},
        {"MaxTerms", MaxTerms}, {"MaxMatrixRows", MaxMatrixRows}, {"MaxMatrixCols", MaxMatrixCols},
        {"MaxOrder", MaxOrder}, {"MaxCoefficients", MaxCoefficients}, {"MaxRoots", MaxRoots},
        {"MaxInitialConditions", MaxInitialConditions}, {"MsgTextWidth", MsgTextWidth},
        {"IoHistoryMaxRowsPerSecond", IoHistoryMaxRowsPerSecond},
        {"Input", Input}, {"Output", Output}, {"Bidirectional", Bidirectional},
        {"Forward", Forward}, {"Backward", Backward}, {"Bilinear", Bilinear},
        {"PushAll", PushAll}, {"PushPeriodic", PushPeriodic}, {"RequestOnly", RequestOnly},
        {"InitialConditionBytes", static_cast<long>(sizeof(InitialConditionArray))},
        {"TestSignalMaxParams", TestSignalMaxParams},
    };
    std::printf("  \"constants\": {");
    // The separator is empty for the first entry and a comma from then on, which keeps commas
    // strictly between entries.
    const char* sep = "";
    for (const auto& c : constants) {
        std::printf("%s\n    \"%s\": %ld", sep, c.name, c.value);
        sep = ",";
    }
    std::printf("\n  },\n");
}

} // namespace

// record_layout OUTPUT: writes OUTPUT.part, then renames it over OUTPUT, so
// a failed run never leaves a cut layout behind for the package to read.
// The test-signal kinds of the device, with their codes and parameter counts.
void printTestSignalKinds()
{
    const struct {
        const char* name;
        TestSignalKind kind;
    } kinds[] = {{"constant", TestSignalKind::Constant}, {"step", TestSignalKind::Step},
                 {"ramp", TestSignalKind::Ramp},         {"sine", TestSignalKind::Sine},
                 {"square", TestSignalKind::Square},     {"counter", TestSignalKind::Counter}};
    // A kind added to the device raises TestSignalKindCount and breaks the build until it has a
    // row here. Only the number of rows is compared, so each name must be matched to its kind by
    // hand.
    static_assert(std::size(kinds) == TestSignalKindCount, "a test-signal kind is missing here");
    std::printf("  \"test_signal_kinds\": [");
    const char* sep = "";
    for (const auto& k : kinds) {
        // The code comes from the enumeration and the parameter count is looked up from that code,
        // so neither number is repeated in the table.
        const auto code = static_cast<std::int32_t>(k.kind);
        std::printf("%s\n    {\"name\": \"%s\", \"code\": %d, \"parameters\": %d}", sep, k.name, code,
                    testSignalParamCount(code));
        sep = ",";
    }
    std::printf("\n  ],\n");
}

// Returns 0 on success, 1 when the output can't be opened, written or renamed, and 2 for a wrong
// number of arguments.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: record_layout OUTPUT.json\n");
        return 2;
    }
    const std::string target = argv[1];
    const std::string part = target + ".part";
    // From here on stdout is the part file, so the print functions can use plain printf. Messages
    // for the user have to go to stderr, or they would end up in the JSON.
    if (!std::freopen(part.c_str(), "w", stdout)) {
        std::perror(part.c_str());
        return 1;
    }
    std::printf("{\n");
    // The first three sections each end with a comma and printRoutines() does not, so it must stay
    // last for the object to close as valid JSON.
    printConstants();
    printTestSignalKinds();
    printRecords();
    printRoutines();
    std::printf("}\n");
    // No single printf is checked. The stream's error flag stays set after a failed write, so
    // testing it once after the flush covers them all.
    const bool written = std::fflush(stdout) == 0 && !std::ferror(stdout);
    // The conditions run from left to right: the file is closed in every case, and the rename is
    // reached only if closing and all writing succeeded. On any failure the part file is removed,
    // and a failure before the rename leaves an earlier OUTPUT untouched.
    if (std::fclose(stdout) != 0 || !written || std::rename(part.c_str(), target.c_str()) != 0) {
        std::perror(target.c_str());
        std::remove(part.c_str());
        return 1;
    }
    return 0;
}
