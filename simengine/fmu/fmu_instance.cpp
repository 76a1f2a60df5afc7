/*
 * Drives one FMU instance through either FMI version: the methods choose the FMI 2.0 or 3.0
 * function by m_version and pass its status to check(), which turns it into true or false and
 * keeps the failed call for describeFailure(). create() stores names, paths and function tables,
 * then instantiate() obtains m_component, the handle the later calls work on. Values travel
 * through a ValueBinding made by bind(): read() and write() convert between the engine's doubles
 * and the FMU's types, using buffers inside the binding. Log callbacks come back through the
 * environment pointer into logged(), whose text joins the failure message.
 */
#include "simengine/fmu/fmu_instance.h"

#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace plexa::fmu {

namespace {

// The FMU's log text, formatted into the instance's own buffer: the
// callback runs on whatever thread called in, the run thread too.
void fmi2Logger(fmi2ComponentEnvironment environment, fmi2String /*instanceName*/, fmi2Status status,
                fmi2String category, fmi2String message, ...)
{
    // The environment is the `this` that instantiate() placed in m_callbacks, so the object has to
    // stay at one address while the FMU holds it.
    auto* self = static_cast<FmuInstance*>(environment);
    if (!self)
        return;
    // FMI 2.0 sends a printf format with arguments, so the text is formatted here first. vsnprintf
    // cuts it to 511 characters plus the terminator, the same size as m_lastMessage.
    char text[FmuInstance::MessageBytes];
    va_list args;
    va_start(args, message);
    std::vsnprintf(text, sizeof text, message ? message : "", args);
    va_end(args);
    // The cast relies on FmuStatus listing its values in the standard's order, OK = 0 up to
    // Pending = 5. Reordering the enum would mislabel statuses here and in check().
    self->logged(static_cast<FmuStatus>(status), category ? category : "", text);
}

// FMI 3.0 delivers the message already formatted, so it goes straight to logged(), where it is cut
// to size. Its statuses run from OK = 0 to Fatal = 4 and share the numbering of FmuStatus.
void fmi3Logger(fmi3InstanceEnvironment environment, fmi3Status status, fmi3String category, fmi3String message)
{
    auto* self = static_cast<FmuInstance*>(environment);
    if (self)
        self->logged(static_cast<FmuStatus>(status), category ? category : "", message ? message : "");
}

// Memory for FMI 2.0 models. The standard asks for zeroed memory, which calloc gives and malloc
// would not.
void* allocate(std::size_t count, std::size_t size)
{
    return std::calloc(count, size);
}

// Counterpart of allocate(): both must use the same heap, so change them together. A null pointer
// is ignored by free.
void release(void* p)
{
    std::free(p);
}

std::string fileUri(const std::filesystem::path& path)
{
    static constexpr char Hex[] = "0123456789ABCDEF";
    std::string uri = "file://";
    // Unsigned matters: std::isalnum is undefined for negative values, and a negative char shifted
    // right would index outside Hex.
    for (const unsigned char c : path.string()) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '.' || c == '_' || c == '~')
            uri += static_cast<char>(c);
        else {
            uri += '%';
            uri += Hex[c >> 4];
            uri += Hex[c & 15];
        }
    }
    return uri;
}

// Bytes one element takes in a group's Values buffer. It has to agree with the C type that read()
// and write() pass to cells() for the same ValueType, or they would run past the buffer.
std::size_t valueBytes(ValueType t) noexcept
{
    switch (t) {
    case ValueType::Float32: return sizeof(float);
    case ValueType::Float64: return sizeof(double);
    case ValueType::Int8: case ValueType::UInt8: return 1;
    case ValueType::Int16: case ValueType::UInt16: return 2;
    case ValueType::Int32: case ValueType::UInt32: return 4;
    case ValueType::Int64: case ValueType::UInt64: return 8;
    // FMI 2.0 booleans are int and FMI 3.0 booleans are bool. The larger size serves both, so the
    // binding need not know the version here.
    case ValueType::Boolean: return sizeof(fmi3Boolean) > sizeof(fmi2Boolean) ? sizeof(fmi3Boolean) : sizeof(fmi2Boolean);
    default: return sizeof(void*);
    }
}

// A whole number from the engine's double: rounded, limited to the type,
// NaN as 0.
template <class T>
T toWhole(double v) noexcept
{
    if (std::isnan(v))
        return T{0};
    // Rounds by the current rounding mode, by default halves to even: 2.5 gives 2, 3.5 gives 4.
    const double r = std::nearbyint(v);
    // The limits are compared as doubles before the cast, because casting a double outside T's
    // range is undefined. For std::int8_t, 300 gives 127 and -200 gives -128; infinities end at
    // the limits too.
    if (r <= static_cast<double>(std::numeric_limits<T>::lowest()))
        return std::numeric_limits<T>::lowest();
    // `>=` is needed for 64-bit types: the largest std::int64_t becomes 2^63 as a double, one more
    // than the type holds, so a value equal to it must not reach the cast.
    if (r >= static_cast<double>(std::numeric_limits<T>::max()))
        return std::numeric_limits<T>::max();
    return static_cast<T>(r);
}

// Views the byte buffer as an array of T. The vector's default allocator returns storage aligned
// for the fundamental types, so doubles and 64-bit integers fit. The pointer lasts until the
// vector is resized, which happens only in bind().
template <class T>
T* cells(std::vector<std::byte>& b) noexcept
{
    return static_cast<T*>(static_cast<void*>(b.data()));
}

} // namespace

const char* statusName(FmuStatus s) noexcept
{
    switch (s) {
    case FmuStatus::Ok: return "OK";
    case FmuStatus::Warning: return "Warning";
    case FmuStatus::Discard: return "Discard";
    case FmuStatus::Error: return "Error";
    case FmuStatus::Fatal: return "Fatal";
    case FmuStatus::Pending: return "Pending";
    }
    // Reached when a number from the FMU, cast to FmuStatus, matches none of the enumerators.
    // Leaving out a default lets the compiler warn when a new enumerator has no case.
    return "an unknown status";
}

// Prepares the object, then asks the FMU for an instance. The instance keeps pointers into
// `binary`, so that object must outlive it and must not be moved meanwhile. The log is not owned
// either: it has to live as long as it is set, including during destruction, when the FMU may
// still log.
Result<std::unique_ptr<FmuInstance>> FmuInstance::create(const ModelDescription& md, const FmuBinary& binary,
                                                         FmuInterface which, const std::filesystem::path& root,
                                                         FmuLog* log)
{
    const Interface* it = offered(md, which);
    if (!it)
        return because(std::string("it offers no ") + interfaceName(which) + " interface");
    // The constructor is private, which rules out std::make_unique. The object lives on the heap
    // because its address is given to the FMU as the callback environment.
    std::unique_ptr<FmuInstance> self(new FmuInstance);
    self->m_version = md.Version;
    self->m_kind = which;
    self->m_fmi2 = &binary.fmi2();
    self->m_fmi3 = &binary.fmi3();
    self->m_providesDirectional = it->ProvidesDirectionalDerivatives;
    // Name, token and resources are copied into members because reset() may have to instantiate
    // again long after `md` is gone.
    self->m_name = it->ModelIdentifier;
    self->m_token = md.Token;
    const std::filesystem::path resources = root / "resources";
    self->m_resources = md.Version == FmiVersion::V2 ? fileUri(resources) : resources.string() + "/";
    self->m_log = log;
    // failure() is read before `self` is destroyed. The destructor then has nothing to free, since
    // m_component is still null.
    if (!self->instantiate())
        return because("the FMU refused to be instantiated: " + self->failure());
    return self;
}

// Creates the FMU's instance from the stored members alone, so that create() and reset() can share
// it. Any earlier instance must have been freed first, as m_component is simply overwritten.
bool FmuInstance::instantiate()
{
    // Emptied so that a failure here shows only what the FMU logs during this attempt.
    m_lastMessage[0] = '\0';
    if (m_version == FmiVersion::V2) {
        // The FMU may keep the pointer to this struct for the life of the instance, hence a member
        // and not a local. The null entry is the step-finished callback: steps are expected to
        // complete within the call.
        m_callbacks = {fmi2Logger, allocate, release, nullptr, this};
        // The last two arguments mean not visible and logging on; without logging, failure
        // messages would often have no text from the FMU.
        m_component = m_fmi2->fmi2Instantiate(m_name.c_str(),
                                              m_kind == FmuInterface::CoSimulation ? fmi2CoSimulation
                                                                                   : fmi2ModelExchange,
                                              m_token.c_str(), m_resources.c_str(), &m_callbacks, fmi2False,
                                              fmi2True);
        if (!m_component)
            return fail("fmi2Instantiate", FmuStatus::Error);
        return true;
    }
    // Not visible, logging on, then no event mode and no early return, which is why doStep() makes
    // no use of the matching outputs of fmi3DoStep. No intermediate variables are asked for, so
    // that callback is null.
    if (m_kind == FmuInterface::CoSimulation)
        m_component = m_fmi3->fmi3InstantiateCoSimulation(m_name.c_str(), m_token.c_str(), m_resources.c_str(),
                                                          false, true, false, false, nullptr, 0, this, fmi3Logger,
                                                          nullptr);
    else
        m_component = m_fmi3->fmi3InstantiateModelExchange(m_name.c_str(), m_token.c_str(), m_resources.c_str(),
                                                           false, true, this, fmi3Logger);
    if (!m_component)
        return fail(m_kind == FmuInterface::CoSimulation ? "fmi3InstantiateCoSimulation"
                                                         : "fmi3InstantiateModelExchange",
                    FmuStatus::Error);
    return true;
}

// Frees the FMU's instance if there is one. Clearing the handle makes a second call do nothing,
// which the destructor depends on when reset() has freed the instance but could not make a new
// one.
void FmuInstance::freeInstance() noexcept
{
    if (!m_component)
        return;
    if (m_version == FmiVersion::V2)
        m_fmi2->fmi2FreeInstance(m_component);
    else
        m_fmi3->fmi3FreeInstance(m_component);
    m_component = nullptr;
}

FmuInstance::~FmuInstance()
{
    freeInstance();
}

// Keeps the message for describeFailure() and forwards the same, possibly shortened, text. It runs
// inside a call into the FMU, so the message is already in place when check() sees that call's
// status.
void FmuInstance::logged(FmuStatus status, const char* category, const char* text) noexcept
{
    // "%s" keeps percent signs in the FMU's text from being taken as format directives.
    std::snprintf(m_lastMessage, sizeof m_lastMessage, "%s", text);
    if (m_log)
        m_log->fmuMessage(status, category, m_lastMessage);
}

// Records the failure and answers false, so callers can write `return fail(...)`. Only the pointer
// to the name is kept, so `call` must be a string literal or live as long as the instance.
bool FmuInstance::fail(const char* call, FmuStatus status) noexcept
{
    m_failedCall = call;
    m_failedStatus = status;
    return false;
}

// OK and Warning pass; Discard, Error, Fatal, Pending and unknown numbers count as failures. A
// success does not clear the previous failure, so describeFailure() is meaningful only after a
// call that answered false.
bool FmuInstance::check(const char* call, int status) noexcept
{
    const auto s = static_cast<FmuStatus>(status);
    if (s == FmuStatus::Ok || s == FmuStatus::Warning)
        return true;
    return fail(call, s);
}

bool FmuInstance::hasDirectionalDerivatives() const noexcept
{
    return m_providesDirectional;
}

void FmuInstance::describeFailure(char* out, std::size_t size) const noexcept
{
    // With no room at all not even the terminator could be written; for other sizes snprintf cuts
    // the text and terminates it.
    if (size == 0)
        return;
    // Instantiation answers with a handle and not a status, so its failure gets its own wording:
    // "fmi2Instantiate returned no instance: ..." in place of the Error that instantiate()
    // recorded. Other calls are named with their status. The colon appears only when there is a
    // message.
    const bool noInstance = !m_component || m_failedStatus == FmuStatus::Ok;
    const char* what = noInstance && std::strstr(m_failedCall, "Instantiate") ? "returned no instance" : nullptr;
    if (what)
        std::snprintf(out, size, "%s %s%s%s", m_failedCall, what, m_lastMessage[0] ? ": " : "", m_lastMessage);
    else
        std::snprintf(out, size, "%s returned %s%s%s", m_failedCall, statusName(m_failedStatus),
                      m_lastMessage[0] ? ": " : "", m_lastMessage);
}

std::string FmuInstance::failure() const
{
    // 128 bytes beyond the longest message leave room for the call's name, the status and the
    // punctuation.
    char text[MessageBytes + 128];
    describeFailure(text, sizeof text);
    return text;
}

// Sorts the channels into one group per type while numbering their elements in the order given.
// Float64, Int32, then a Float64 array of 3 give a Float64 group with slots 0, 2, 3, 4 and an
// Int32 group with slot 1; the size is 5. An empty list gives a binding for which read() and
// write() succeed without calling the FMU.
Result<ValueBinding> FmuInstance::bind(const std::vector<Channel>& channels) const
{
    ValueBinding b;
    std::size_t slot = 0;
    for (const Channel& c : channels) {
        ValueBinding::Group* group = nullptr;
        for (auto& g : b.m_groups)
            if (g.Type == c.Type)
                group = &g;
        if (!group) {
            b.m_groups.emplace_back();
            // Taken after emplace_back, which may move the groups. The pointer is looked up anew
            // for each channel for the same reason.
            group = &b.m_groups.back();
            group->Type = c.Type;
        }
        // One reference per variable but one slot per element, so an array has more slots than
        // references.
        group->References.push_back(c.ValueReference);
        for (std::size_t e = 0; e < c.Elements; ++e)
            group->Slots.push_back(slot++);
    }
    for (auto& g : b.m_groups) {
        // Sized once here, so that read() and write() need not allocate.
        g.Values.resize(g.Slots.size() * valueBytes(g.Type));
        if (!isNumeric(g.Type))
            return because("a carried variable is not a number");
        if (m_version == FmiVersion::V2 && g.Type != ValueType::Float64 && g.Type != ValueType::Int32 &&
            g.Type != ValueType::Boolean)
            return because("an FMI 2.0 variable of an FMI 3.0 type");
        // Both directions are required, since a binding does not record whether it will be read or
        // written. Having checked the pointers here, read() and write() call them without looking
        // again.
        const bool present = [&] {
            if (m_version == FmiVersion::V2) {
                switch (g.Type) {
                case ValueType::Int32: return m_fmi2->fmi2GetInteger && m_fmi2->fmi2SetInteger;
                case ValueType::Boolean: return m_fmi2->fmi2GetBoolean && m_fmi2->fmi2SetBoolean;
                default: return m_fmi2->fmi2GetReal && m_fmi2->fmi2SetReal;
                }
            }
            switch (g.Type) {
// Pastes the type's name into the enumerator and both function names: Int8 tests fmi3GetInt8 and
// fmi3SetInt8. It works only while ValueType uses the standard's spelling.
#define PLEXA_CASE(T) case ValueType::T: return m_fmi3->fmi3Get##T && m_fmi3->fmi3Set##T;
            PLEXA_CASE(Float32) PLEXA_CASE(Float64) PLEXA_CASE(Int8) PLEXA_CASE(UInt8) PLEXA_CASE(Int16)
            PLEXA_CASE(UInt16) PLEXA_CASE(Int32) PLEXA_CASE(UInt32) PLEXA_CASE(Int64) PLEXA_CASE(UInt64)
            PLEXA_CASE(Boolean)
#undef PLEXA_CASE
            default: return false;
            }
        }();
        if (!present)
            return because(std::string("its binary lacks the get or set function of the type of a carried variable"));
    }
    b.m_size = slot;
    return b;
}

// Fetches each group with one call into its buffer, then scatters the values to their slots. `out`
// needs b.size() elements. On failure, groups read earlier have already changed `out`, while the
// failed group and those after it have not. The binding must come from an instance of the same FMI
// version, since its types were checked against that one.
bool FmuInstance::read(ValueBinding& b, double* out) noexcept
{
    for (auto& g : b.m_groups) {
        const std::uint32_t* refs = g.References.data();
        const std::size_t nr = g.References.size();
        const std::size_t nv = g.Slots.size();
        if (m_version == FmiVersion::V2) {
            switch (g.Type) {
            case ValueType::Int32: {
                int* v = cells<int>(g.Values);
                // FMI 2.0 calls take no count of values: they assume one per reference. FMI 3.0
                // has arrays, so its calls below also pass nv.
                if (!check("fmi2GetInteger", m_fmi2->fmi2GetInteger(m_component, refs, nr, v)))
                    return false;
                for (std::size_t i = 0; i < nv; ++i)
                    out[g.Slots[i]] = v[i];
                break;
            }
            case ValueType::Boolean: {
                int* v = cells<int>(g.Values);
                if (!check("fmi2GetBoolean", m_fmi2->fmi2GetBoolean(m_component, refs, nr, v)))
                    return false;
                for (std::size_t i = 0; i < nv; ++i)
                    out[g.Slots[i]] = v[i] ? 1.0 : 0.0;
                break;
            }
            default: {
                double* v = cells<double>(g.Values);
                if (!check("fmi2GetReal", m_fmi2->fmi2GetReal(m_component, refs, nr, v)))
                    return false;
                for (std::size_t i = 0; i < nv; ++i)
                    out[g.Slots[i]] = v[i];
            }
            }
            continue;
        }
        switch (g.Type) {
// C is the type the FMU writes, and its size must match valueBytes(). 64-bit integers beyond 2^53
// are rounded to the nearest double.
#define PLEXA_CASE(T, C)                                                                                    \
    case ValueType::T: {                                                                                    \
        C* v = cells<C>(g.Values);                                                                          \
        if (!check("fmi3Get" #T, m_fmi3->fmi3Get##T(m_component, refs, nr, v, nv)))                         \
            return false;                                                                                   \
        for (std::size_t i = 0; i < nv; ++i)                                                                \
            out[g.Slots[i]] = static_cast<double>(v[i]);                                                    \
        break;                                                                                              \
    }
        PLEXA_CASE(Float32, float) PLEXA_CASE(Float64, double) PLEXA_CASE(Int8, std::int8_t)
        PLEXA_CASE(UInt8, std::uint8_t) PLEXA_CASE(Int16, std::int16_t) PLEXA_CASE(UInt16, std::uint16_t)
        PLEXA_CASE(Int32, std::int32_t) PLEXA_CASE(UInt32, std::uint32_t) PLEXA_CASE(Int64, std::int64_t)
        PLEXA_CASE(UInt64, std::uint64_t) PLEXA_CASE(Boolean, bool)
#undef PLEXA_CASE
        default: break;
        }
    }
    return true;
}

// The reverse of read(): gathers each group's values from their slots, converts them and makes one
// call. It overwrites the same buffers read() uses. Groups set before a failing one stay set in
// the FMU.
bool FmuInstance::write(ValueBinding& b, const double* in) noexcept
{
    for (auto& g : b.m_groups) {
        const std::uint32_t* refs = g.References.data();
        const std::size_t nr = g.References.size();
        const std::size_t nv = g.Slots.size();
        if (m_version == FmiVersion::V2) {
            switch (g.Type) {
            case ValueType::Int32: {
                int* v = cells<int>(g.Values);
                for (std::size_t i = 0; i < nv; ++i)
                    v[i] = toWhole<int>(in[g.Slots[i]]);
                if (!check("fmi2SetInteger", m_fmi2->fmi2SetInteger(m_component, refs, nr, v)))
                    return false;
                break;
            }
            case ValueType::Boolean: {
                int* v = cells<int>(g.Values);
                for (std::size_t i = 0; i < nv; ++i)
                    v[i] = toWhole<int>(in[g.Slots[i]]) != 0 ? fmi2True : fmi2False;
                if (!check("fmi2SetBoolean", m_fmi2->fmi2SetBoolean(m_component, refs, nr, v)))
                    return false;
                break;
            }
            default: {
                double* v = cells<double>(g.Values);
                for (std::size_t i = 0; i < nv; ++i)
                    v[i] = in[g.Slots[i]];
                if (!check("fmi2SetReal", m_fmi2->fmi2SetReal(m_component, refs, nr, v)))
                    return false;
            }
            }
            continue;
        }
        switch (g.Type) {
// CONVERT is a macro or function that makes a C from the engine's double, applied before the FMU
// is called.
#define PLEXA_CASE(T, C, CONVERT)                                                                           \
    case ValueType::T: {                                                                                    \
        C* v = cells<C>(g.Values);                                                                          \
        for (std::size_t i = 0; i < nv; ++i)                                                                \
            v[i] = CONVERT(in[g.Slots[i]]);                                                                 \
        if (!check("fmi3Set" #T, m_fmi3->fmi3Set##T(m_component, refs, nr, v, nv)))                         \
            return false;                                                                                   \
        break;                                                                                              \
    }
#define PLEXA_FLOAT(x) static_cast<float>(x)
#define PLEXA_DOUBLE(x) (x)
// Follows the same rule as the FMI 2.0 branch, so a signal switches at the same level in both
// versions.
#define PLEXA_BOOL(x) (toWhole<int>(x) != 0)
        PLEXA_CASE(Float32, float, PLEXA_FLOAT) PLEXA_CASE(Float64, double, PLEXA_DOUBLE)
        PLEXA_CASE(Int8, std::int8_t, toWhole<std::int8_t>) PLEXA_CASE(UInt8, std::uint8_t, toWhole<std::uint8_t>)
        PLEXA_CASE(Int16, std::int16_t, toWhole<std::int16_t>)
        PLEXA_CASE(UInt16, std::uint16_t, toWhole<std::uint16_t>)
        PLEXA_CASE(Int32, std::int32_t, toWhole<std::int32_t>)
        PLEXA_CASE(UInt32, std::uint32_t, toWhole<std::uint32_t>)
        PLEXA_CASE(Int64, std::int64_t, toWhole<std::int64_t>)
        PLEXA_CASE(UInt64, std::uint64_t, toWhole<std::uint64_t>) PLEXA_CASE(Boolean, bool, PLEXA_BOOL)
#undef PLEXA_FLOAT
#undef PLEXA_DOUBLE
#undef PLEXA_BOOL
#undef PLEXA_CASE
        default: break;
        }
    }
    return true;
}

// Parses the text by the variable's type and sets it with a single-value call. Text that does not
// fit is refused before the FMU sees it; an FMU that turns the value down is reported through
// failure().
Status FmuInstance::setStart(const Variable& v, const std::string& text)
{
    const char* first = text.data();
    const char* last = first + text.size();
    const std::string name = "\"" + v.Name + "\"";
    // Parsed as a double, so "2.0" and "1e3" are whole numbers while "2.5" is not. The range is
    // tested here because write() would limit the value silently: 300 for a UInt8 is refused and
    // not set as 255.
    auto wholeIn = [&](double lo, double hi) -> Result<double> {
        double d = 0.0;
        const auto [end, ec] = std::from_chars(first, last, d);
        // from_chars stops at the first character it cannot use, so `end != last` refuses trailing
        // text as in "3 mm". Empty text fails through `ec`; "inf" and "nan" parse but are not
        // finite.
        if (ec != std::errc() || end != last || !std::isfinite(d) || d != std::floor(d) || d < lo || d > hi)
            return because("the value \"" + text + "\" of " + name + " is not a whole number from " +
                           std::to_string(static_cast<long long>(lo)) + " to " +
                           std::to_string(static_cast<unsigned long long>(hi)));
        return d;
    };
    const std::uint32_t ref = v.ValueReference;
    bool ok = false;
    if (v.Elements != 1)
        return because(name + " is an array; only scalar parameters can be set");
    if (v.Type == ValueType::String) {
        // The pointer is good only while `text` lives; the standard has the FMU copy strings
        // during the call.
        const char* s = text.c_str();
        ok = m_version == FmiVersion::V2 ? m_fmi2->fmi2SetString &&
                                               check("fmi2SetString", m_fmi2->fmi2SetString(m_component, &ref, 1, &s))
                                         : m_fmi3->fmi3SetString &&
                                               check("fmi3SetString", m_fmi3->fmi3SetString(m_component, &ref, 1, &s, 1));
    } else if (v.Type == ValueType::Boolean) {
        bool b = false;
        if (text == "true" || text == "1")
            b = true;
        else if (text != "false" && text != "0")
            return because("the value \"" + text + "\" of " + name + " is not true, false, 1 or 0");
        // The same value in both forms: FMI 2.0 takes an int, FMI 3.0 a bool.
        const int i = b ? fmi2True : fmi2False;
        ok = m_version == FmiVersion::V2 ? m_fmi2->fmi2SetBoolean &&
                                               check("fmi2SetBoolean", m_fmi2->fmi2SetBoolean(m_component, &ref, 1, &i))
                                         : m_fmi3->fmi3SetBoolean &&
                                               check("fmi3SetBoolean", m_fmi3->fmi3SetBoolean(m_component, &ref, 1, &b, 1));
    } else if (v.Type == ValueType::Float64 || v.Type == ValueType::Float32) {
        double d = 0.0;
        const auto [end, ec] = std::from_chars(first, last, d);
        if (ec != std::errc() || end != last || !std::isfinite(d))
            return because("the value \"" + text + "\" of " + name + " is not a number");
        if (m_version == FmiVersion::V2)
            ok = check("fmi2SetReal", m_fmi2->fmi2SetReal(m_component, &ref, 1, &d));
        else if (v.Type == ValueType::Float64)
            ok = check("fmi3SetFloat64", m_fmi3->fmi3SetFloat64(m_component, &ref, 1, &d, 1));
        else {
            const float f = static_cast<float>(d);
            ok = m_fmi3->fmi3SetFloat32 && check("fmi3SetFloat32", m_fmi3->fmi3SetFloat32(m_component, &ref, 1, &f, 1));
        }
    } else if (isInteger(v.Type)) {
        ValueBinding b;
        // A binding of one element lets write() pick the setter for the integer type, and bind()
        // check that the setter exists.
        auto bound = bind({Channel{v.Type, v.ValueReference, 1}});
        if (!bound)
            return bound.refusal().under(name);
        // These are the limits of Int32, which has no case below and keeps them.
        double lo = -2147483648.0, hi = 2147483647.0;
        switch (v.Type) {
        case ValueType::Int8: lo = -128; hi = 127; break;
        case ValueType::UInt8: lo = 0; hi = 255; break;
        case ValueType::Int16: lo = -32768; hi = 32767; break;
        case ValueType::UInt16: lo = 0; hi = 65535; break;
        case ValueType::UInt32: lo = 0; hi = 4294967295.0; break;
        // For 64-bit types the range ends at 2^53, up to which a double holds each whole number
        // exactly; beyond it the text could silently become a neighbouring number.
        case ValueType::Int64: lo = -9007199254740992.0; hi = 9007199254740992.0; break;
        case ValueType::UInt64: lo = 0; hi = 9007199254740992.0; break;
        default: break;
        }
        auto d = wholeIn(lo, hi);
        if (!d)
            return d.refusal();
        // The binding's one slot is 0, so the address of the single double serves as the whole
        // input vector.
        ok = write(*bound, &*d);
    } else {
        return because(name + " is of type " + v.TypeName + ", which cannot be set");
    }
    if (!ok)
        return because("the FMU refused the value \"" + text + "\" of " + name + ": " + failure());
    return {};
}

bool FmuInstance::enterInitialization(double startTime, std::optional<double> stopTime) noexcept
{
    if (m_version == FmiVersion::V2) {
        if (!check("fmi2SetupExperiment", m_fmi2->fmi2SetupExperiment(m_component, fmi2False, 0.0, startTime,
                                                                      stopTime ? fmi2True : fmi2False,
                                                                      stopTime.value_or(0.0))))
            return false;
        return check("fmi2EnterInitializationMode", m_fmi2->fmi2EnterInitializationMode(m_component));
    }
    return check("fmi3EnterInitializationMode", m_fmi3->fmi3EnterInitializationMode(
                                                    m_component, false, 0.0, startTime, stopTime.has_value(),
                                                    stopTime.value_or(0.0)));
}

bool FmuInstance::exitInitialization() noexcept
{
    return m_version == FmiVersion::V2
               ? check("fmi2ExitInitializationMode", m_fmi2->fmi2ExitInitializationMode(m_component))
               : check("fmi3ExitInitializationMode", m_fmi3->fmi3ExitInitializationMode(m_component));
}

// A request to stop is a success with `terminated` set, so callers must look at both. The `true`
// passed in either version promises that no state from before `time` will be restored.
bool FmuInstance::doStep(double time, double step, bool& terminated) noexcept
{
    terminated = false;
    if (m_version == FmiVersion::V2) {
        const int s = m_fmi2->fmi2DoStep(m_component, time, step, fmi2True);
        // A plain Discard falls through to check() and counts as a failed step.
        if (s == fmi2Discard && m_fmi2->fmi2GetBooleanStatus) {
            // Discard with the terminated status is the FMU's wish to stop.
            fmi2Boolean stop = fmi2False;
            if (m_fmi2->fmi2GetBooleanStatus(m_component, fmi2Terminated, &stop) == fmi2OK && stop) {
                terminated = true;
                return true;
            }
        }
        return check("fmi2DoStep", s);
    }
    bool eventNeeded = false, terminate = false, early = false;
    double lastTime = 0.0;
    const int s = m_fmi3->fmi3DoStep(m_component, time, step, true, &eventNeeded, &terminate, &early, &lastTime);
    // Set whatever the status: an FMU may finish its step with OK and still ask to stop. Discard
    // together with that request is accepted just below, as in FMI 2.0.
    terminated = terminate;
    if (terminate && s == fmi3Discard)
        return true;
    return check("fmi3DoStep", s);
}

bool FmuInstance::enterEventMode() noexcept
{
    return m_version == FmiVersion::V2 ? check("fmi2EnterEventMode", m_fmi2->fmi2EnterEventMode(m_component))
                                       : check("fmi3EnterEventMode", m_fmi3->fmi3EnterEventMode(m_component));
}

// One round of the event iteration; the caller repeats it while NeedsAnotherIteration is set. On
// failure `u` keeps its old contents. NextTime means something only when NextTimeDefined is true.
bool FmuInstance::updateDiscreteStates(EventUpdate& u) noexcept
{
    if (m_version == FmiVersion::V2) {
        fmi2EventInfo info{};
        if (!check("fmi2NewDiscreteStates", m_fmi2->fmi2NewDiscreteStates(m_component, &info)))
            return false;
        u.NeedsAnotherIteration = info.newDiscreteStatesNeeded;
        u.Terminate = info.terminateSimulation;
        u.StatesChanged = info.valuesOfContinuousStatesChanged;
        u.NextTimeDefined = info.nextEventTimeDefined;
        u.NextTime = info.nextEventTime;
        return true;
    }
    bool again = false, terminate = false, nominals = false, values = false, timeDefined = false;
    double next = 0.0;
    if (!check("fmi3UpdateDiscreteStates", m_fmi3->fmi3UpdateDiscreteStates(m_component, &again, &terminate, &nominals,
                                                                             &values, &timeDefined, &next)))
        return false;
    // Filled by position, so the order must match the fields of EventUpdate; two swapped bools
    // would still compile. The flag for changed nominal values is not passed on.
    u = {again, terminate, values, timeDefined, next};
    return true;
}

bool FmuInstance::enterContinuousTimeMode() noexcept
{
    return m_version == FmiVersion::V2
               ? check("fmi2EnterContinuousTimeMode", m_fmi2->fmi2EnterContinuousTimeMode(m_component))
               : check("fmi3EnterContinuousTimeMode", m_fmi3->fmi3EnterContinuousTimeMode(m_component));
}

// To be called after each accepted integrator step. Both outputs are assigned even on failure,
// starting from false, so they are never left uninitialised. The `true` passed along promises no
// return to a state before this point.
bool FmuInstance::completedIntegratorStep(bool& enterEventMode, bool& terminate) noexcept
{
    if (m_version == FmiVersion::V2) {
        fmi2Boolean event = fmi2False, stop = fmi2False;
        const bool ok = check("fmi2CompletedIntegratorStep",
                              m_fmi2->fmi2CompletedIntegratorStep(m_component, fmi2True, &event, &stop));
        enterEventMode = event;
        terminate = stop;
        return ok;
    }
    bool event = false, stop = false;
    const bool ok = check("fmi3CompletedIntegratorStep",
                          m_fmi3->fmi3CompletedIntegratorStep(m_component, true, &event, &stop));
    enterEventMode = event;
    terminate = stop;
    return ok;
}

bool FmuInstance::setTime(double time) noexcept
{
    return m_version == FmiVersion::V2 ? check("fmi2SetTime", m_fmi2->fmi2SetTime(m_component, time))
                                       : check("fmi3SetTime", m_fmi3->fmi3SetTime(m_component, time));
}

// n must be the model's number of continuous states, in the model's own order; getStates() and
// getDerivatives() use the same order, so index i is one state in all three.
bool FmuInstance::setStates(const double* x, std::size_t n) noexcept
{
    return m_version == FmiVersion::V2
               ? check("fmi2SetContinuousStates", m_fmi2->fmi2SetContinuousStates(m_component, x, n))
               : check("fmi3SetContinuousStates", m_fmi3->fmi3SetContinuousStates(m_component, x, n));
}

bool FmuInstance::getStates(double* x, std::size_t n) noexcept
{
    return m_version == FmiVersion::V2
               ? check("fmi2GetContinuousStates", m_fmi2->fmi2GetContinuousStates(m_component, x, n))
               : check("fmi3GetContinuousStates", m_fmi3->fmi3GetContinuousStates(m_component, x, n));
}

bool FmuInstance::getDerivatives(double* dx, std::size_t n) noexcept
{
    return m_version == FmiVersion::V2
               ? check("fmi2GetDerivatives", m_fmi2->fmi2GetDerivatives(m_component, dx, n))
               : check("fmi3GetContinuousStateDerivatives",
                       m_fmi3->fmi3GetContinuousStateDerivatives(m_component, dx, n));
}

bool FmuInstance::getEventIndicators(double* z, std::size_t n) noexcept
{
    // A model without event indicators needs no call, and `z` may then be null.
    if (n == 0)
        return true;
    return m_version == FmiVersion::V2
               ? check("fmi2GetEventIndicators", m_fmi2->fmi2GetEventIndicators(m_component, z, n))
               : check("fmi3GetEventIndicators", m_fmi3->fmi3GetEventIndicators(m_component, z, n));
}

// `seed` holds nKnowns values and `sensitivity` receives nUnknowns. For y = 3a + 2b with knowns a
// and b, seed {1, 0} gives 3 and {1, 1} gives 5. Call it only when hasDirectionalDerivatives() is
// true, as the function pointer is not tested here.
bool FmuInstance::directionalDerivative(const std::uint32_t* unknowns, std::size_t nUnknowns,
                                        const std::uint32_t* knowns, std::size_t nKnowns, const double* seed,
                                        double* sensitivity) noexcept
{
    if (m_version == FmiVersion::V2)
        return check("fmi2GetDirectionalDerivative",
                     m_fmi2->fmi2GetDirectionalDerivative(m_component, unknowns, nUnknowns, knowns, nKnowns, seed,
                                                          sensitivity));
    return check("fmi3GetDirectionalDerivative",
                 m_fmi3->fmi3GetDirectionalDerivative(m_component, unknowns, nUnknowns, knowns, nKnowns, seed, nKnowns,
                                                      sensitivity, nUnknowns));
}

// Ends the simulation but keeps the instance, which reset() can use again and the destructor
// frees.
bool FmuInstance::terminate() noexcept
{
    return m_version == FmiVersion::V2 ? check("fmi2Terminate", m_fmi2->fmi2Terminate(m_component))
                                       : check("fmi3Terminate", m_fmi3->fmi3Terminate(m_component));
}

// Uses the FMU's own reset where it exists, otherwise frees the instance and makes another from
// the stored members. Existing ValueBindings stay usable either way: they hold value references
// and buffers, not the handle.
bool FmuInstance::reset() noexcept
{
    if (m_version == FmiVersion::V2 && m_fmi2->fmi2Reset)
        return check("fmi2Reset", m_fmi2->fmi2Reset(m_component));
    if (m_version == FmiVersion::V3 && m_fmi3->fmi3Reset)
        return check("fmi3Reset", m_fmi3->fmi3Reset(m_component));
    // Freed first, since instantiate() overwrites the handle and the old instance would otherwise
    // be lost. If instantiation then fails, the handle stays null.
    freeInstance();
    return instantiate();
}

} // namespace plexa::fmu
