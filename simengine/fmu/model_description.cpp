/*
 * Reads an FMI 2.0 or 3.x model description, or refuses it with a line number. It works in passes
 * because variables refer to each other: the first collects them and notes open references, then
 * array sizes are settled, derivatives are linked to their states, and the model structure is read
 * last. Pending entries, states and derivatives are indices into the variable list, so its order
 * must not change between passes. FMI 2.0 refers to a variable by its position from 1, FMI 3.0 by
 * its value reference.
 */
#include "simengine/fmu/model_description.h"

#include <pugixml.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <utility>

namespace plexa::fmu {

namespace {

// An array may be large, but not so large that counting its elements
// overflows or that a description claims more values than memory holds.
constexpr std::size_t MaxElements = std::size_t{1} << 24;

int lineAt(std::string_view xml, std::ptrdiff_t offset)
{
    if (offset < 0)
        return 0;
    // An offset beyond the text is pulled back to its end, which keeps the count inside the
    // buffer.
    const auto end = std::min<std::size_t>(static_cast<std::size_t>(offset), xml.size());
    return 1 + static_cast<int>(std::count(xml.begin(), xml.begin() + static_cast<std::ptrdiff_t>(end), '\n'));
}

// Keeps a view of the XML text so that a node's offset can be turned into a line for messages. The
// text must outlive the reader.
class Reader {
public:
    explicit Reader(std::string_view xml) : m_xml(xml) {}

    Refusal at(const pugi::xml_node& node, const std::string& why) const
    {
        return because("line " + std::to_string(lineAt(m_xml, node.offset_debug())) + ": " + why);
    }
    int line(const pugi::xml_node& node) const { return lineAt(m_xml, node.offset_debug()); }

private:
    std::string_view m_xml;
};

// Accepts a finite decimal number with optional white space around it, and nothing else: " +1.5 "
// gives 1.5, while "1.5s", "inf" and "1e400" give nothing. The result does not depend on the
// locale.
std::optional<double> readDouble(const char* text)
{
    if (!text || !*text)
        return std::nullopt;
    const char* first = text;
    while (*first == ' ' || *first == '\t' || *first == '\n' || *first == '\r')
        ++first;
    // from_chars accepts neither leading white space nor a plus sign, so both are skipped by hand.
    if (*first == '+')
        ++first;
    const char* last = first + std::strlen(first);
    while (last > first && (last[-1] == ' ' || last[-1] == '\t' || last[-1] == '\n' || last[-1] == '\r'))
        --last;
    double value = 0.0;
    const auto [end, ec] = std::from_chars(first, last, value);
    // Stopping short of the end means trailing characters, such as a unit, and the whole text is
    // refused rather than its leading number used.
    if (ec != std::errc() || end != last || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// Stricter than readDouble: the whole text must be digits that fit T, with a minus sign only for a
// signed T. " 5", "5 " and "+5" give nothing, and neither does 4294967296 for a 32-bit reference.
template <class T>
std::optional<T> readWhole(const char* text)
{
    if (!text || !*text)
        return std::nullopt;
    const char* last = text + std::strlen(text);
    T value{};
    const auto [end, ec] = std::from_chars(text, last, value);
    if (ec != std::errc() || end != last)
        return std::nullopt;
    return value;
}

// A missing attribute reads as an empty text and so counts as false, as does anything other than
// "true" or "1".
bool readFlag(const pugi::xml_node& node, const char* name)
{
    const std::string_view v = node.attribute(name).value();
    return v == "true" || v == "1";
}

// An absent causality means local, while an unknown word gives nothing and becomes a refusal in
// readCommon. structuralParameter exists only from FMI 3.0 on, so a 2.0 file that uses it is
// refused as well.
std::optional<Causality> causalityOf(std::string_view text, FmiVersion version)
{
    if (text.empty())
        return Causality::Local;
    static constexpr std::pair<std::string_view, Causality> Names[] = {
        {"parameter", Causality::Parameter},     {"calculatedParameter", Causality::CalculatedParameter},
        {"input", Causality::Input},             {"output", Causality::Output},
        {"local", Causality::Local},             {"independent", Causality::Independent},
        {"structuralParameter", Causality::StructuralParameter},
    };
    for (const auto& [name, c] : Names)
        if (text == name && (c != Causality::StructuralParameter || version == FmiVersion::V3))
            return c;
    return std::nullopt;
}

std::optional<Variability> variabilityOf(std::string_view text)
{
    if (text.empty())
        return Variability::Continuous;
    static constexpr std::pair<std::string_view, Variability> Names[] = {
        {"constant", Variability::Constant}, {"fixed", Variability::Fixed},
        {"tunable", Variability::Tunable},   {"discrete", Variability::Discrete},
        {"continuous", Variability::Continuous},
    };
    for (const auto& [name, v] : Names)
        if (text == name)
            return v;
    return std::nullopt;
}

// An enumeration is carried as its integer value, which is 64 bits wide in FMI 3.0 and 32 bits in
// FMI 2.0. The element's own name is kept in TypeName for messages.
std::optional<ValueType> fmi3TypeOf(std::string_view element)
{
    static constexpr std::pair<std::string_view, ValueType> Names[] = {
        {"Float32", ValueType::Float32}, {"Float64", ValueType::Float64}, {"Int8", ValueType::Int8},
        {"UInt8", ValueType::UInt8},     {"Int16", ValueType::Int16},     {"UInt16", ValueType::UInt16},
        {"Int32", ValueType::Int32},     {"UInt32", ValueType::UInt32},   {"Int64", ValueType::Int64},
        {"UInt64", ValueType::UInt64},   {"Boolean", ValueType::Boolean}, {"String", ValueType::String},
        {"Binary", ValueType::Binary},   {"Clock", ValueType::Clock},     {"Enumeration", ValueType::Int64},
    };
    for (const auto& [name, t] : Names)
        if (element == name)
            return t;
    return std::nullopt;
}

// Doubles as the test for whether a child of a ScalarVariable is its type element, so a name added
// here also changes which children readFmi2Variables picks.
std::optional<ValueType> fmi2TypeOf(std::string_view element)
{
    static constexpr std::pair<std::string_view, ValueType> Names[] = {
        {"Real", ValueType::Float64},        {"Integer", ValueType::Int32}, {"Boolean", ValueType::Boolean},
        {"Enumeration", ValueType::Int32},   {"String", ValueType::String},
    };
    for (const auto& [name, t] : Names)
        if (element == name)
            return t;
    return std::nullopt;
}

// A missing element is no error: the result then comes back without Offered set, and
// chooseInterface decides whether what is left is enough.
Result<Interface> readInterface(const pugi::xml_node& node, FmiVersion version, const Reader& r)
{
    Interface i;
    if (!node)
        return i;
    i.Offered = true;
    i.ModelIdentifier = node.attribute("modelIdentifier").value();
    if (i.ModelIdentifier.empty())
        return r.at(node, std::string("the ") + node.name() + " interface has no modelIdentifier");
    // It names the library file: nothing that could lead out of the binaries' folder.
    if (i.ModelIdentifier.find_first_of("/\\") != std::string::npos || i.ModelIdentifier == "." ||
        i.ModelIdentifier == "..")
        return r.at(node, "the modelIdentifier \"" + i.ModelIdentifier + "\" is not a file name");
    // The versions spell the derivative flag differently and turn the integrator flag round.
    // Without the attribute, a 2.0 FMU needs the completed-step call and a 3.0 FMU does not.
    if (version == FmiVersion::V2) {
        i.ProvidesDirectionalDerivatives = readFlag(node, "providesDirectionalDerivative");
        i.NeedsCompletedIntegratorStep = !readFlag(node, "completedIntegratorStepNotNeeded");
    } else {
        i.ProvidesDirectionalDerivatives = readFlag(node, "providesDirectionalDerivatives");
        i.NeedsCompletedIntegratorStep = readFlag(node, "needsCompletedIntegratorStep");
    }
    i.CanHandleVariableStepSize = readFlag(node, "canHandleVariableCommunicationStepSize");
    return i;
}

// Has three outcomes: a refusal for text that is no number, an empty optional for a missing
// attribute, and the value. Keeping missing apart from 0 lets the reader of the experiment choose
// its own default.
Result<std::optional<double>> experimentValue(const pugi::xml_node& node, const char* name, const Reader& r)
{
    const pugi::xml_attribute a = node.attribute(name);
    if (!a)
        return std::optional<double>{};
    const auto v = readDouble(a.value());
    if (!v)
        return r.at(node, std::string("the default experiment's ") + name + " \"" + a.value() + "\" is not a number");
    return std::optional<double>{*v};
}

Status readExperiment(const pugi::xml_node& node, DefaultExperiment& e, const Reader& r)
{
    if (!node)
        return {};
    // Pairs each attribute with the field it fills, so that one loop applies the same rules to all
    // four. A missing attribute clears its field.
    const std::pair<const char*, std::optional<double>*> fields[] = {
        {"startTime", &e.StartTime}, {"stopTime", &e.StopTime}, {"tolerance", &e.Tolerance}, {"stepSize", &e.StepSize}};
    for (const auto& [name, target] : fields) {
        auto v = experimentValue(node, name, r);
        if (!v)
            return v.refusal();
        *target = *v;
    }
    return {};
}

// Reads what both versions write as attributes of the variable's own element. Type, start value
// and size are left to the callers, as the versions place them differently.
Result<Variable> readCommon(const pugi::xml_node& node, FmiVersion version, const Reader& r)
{
    Variable v;
    v.Line = r.line(node);
    v.Name = node.attribute("name").value();
    if (v.Name.empty())
        return r.at(node, "a variable without a name");
    // A missing attribute reads as empty text and is refused here together with negative or
    // oversized numbers.
    const auto vr = readWhole<std::uint32_t>(node.attribute("valueReference").value());
    if (!vr)
        return r.at(node, "the variable \"" + v.Name + "\" has no valid valueReference");
    v.ValueReference = *vr;
    const auto c = causalityOf(node.attribute("causality").value(), version);
    if (!c)
        return r.at(node, "the variable \"" + v.Name + "\" has an unknown causality \"" +
                              node.attribute("causality").value() + "\"");
    v.Cause = *c;
    const auto va = variabilityOf(node.attribute("variability").value());
    if (!va)
        return r.at(node, "the variable \"" + v.Name + "\" has an unknown variability \"" +
                              node.attribute("variability").value() + "\"");
    v.Vary = *va;
    return v;
}

// References that cannot be followed while the list is still growing, because a variable may point
// to one further down. The first number in each pair is the index of the variable that holds the
// reference.
struct Pending {
    // Derivative attributes, resolved once every variable is known: the
    // 1-based variable index (2.0) or the value reference (3.0) of the state.
    std::vector<std::pair<std::size_t, std::uint64_t>> Derivatives;
    // FMI 3.0 dimensions given by a structural parameter's value reference.
    std::vector<std::pair<std::size_t, std::uint32_t>> SizedBy;
};

Status readFmi2Variables(const pugi::xml_node& list, ModelDescription& md, Pending& pending, const Reader& r)
{
    for (const pugi::xml_node sv : list.children()) {
        // Skipped children take no place in the list, so a variable's position matches the 1-based
        // index the file uses for it.
        if (std::string_view(sv.name()) != "ScalarVariable")
            continue;
        auto v = readCommon(sv, FmiVersion::V2, r);
        if (!v)
            return v.refusal();
        pugi::xml_node typed;
        // The first child with a known type name decides; others, such as annotations, are passed
        // over.
        for (const pugi::xml_node child : sv.children())
            if (child.type() == pugi::node_element && fmi2TypeOf(child.name())) {
                typed = child;
                break;
            }
        if (!typed)
            return r.at(sv, "the variable \"" + v->Name + "\" has no type (Real, Integer, Boolean, Enumeration or String)");
        v->Type = *fmi2TypeOf(typed.name());
        v->TypeName = typed.name();
        if (const pugi::xml_attribute s = typed.attribute("start"))
            v->Start = s.value();
        // In FMI 2.0 the attribute sits on the type element, not on the variable.
        if (const pugi::xml_attribute d = typed.attribute("derivative")) {
            const auto index = readWhole<std::uint64_t>(d.value());
            if (!index)
                return r.at(typed, "the variable \"" + v->Name + "\" has a derivative attribute that is not an index");
            // The variable is not in the list yet, so the current size is the index it is about to
            // get.
            pending.Derivatives.emplace_back(md.Variables.size(), *index);
        }
        md.Variables.push_back(std::move(*v));
    }
    return {};
}

// The element's name is the type here, so an unknown element is refused instead of skipped:
// leaving it out could hide a variable that others refer to.
Status readFmi3Variables(const pugi::xml_node& list, ModelDescription& md, Pending& pending, const Reader& r)
{
    for (const pugi::xml_node node : list.children()) {
        if (node.type() != pugi::node_element)
            continue;
        const auto type = fmi3TypeOf(node.name());
        if (!type)
            return r.at(node, std::string("an unknown kind of variable <") + node.name() + ">");
        auto v = readCommon(node, FmiVersion::V3, r);
        if (!v)
            return v.refusal();
        v->Type = *type;
        v->TypeName = node.name();
        // Refused only after the common attributes are read, so that the message can give the
        // clock's name.
        if (*type == ValueType::Clock)
            return r.at(node, "the variable \"" + v->Name +
                                  "\" is a clock; FMI 3.0 clocks are not supported");
        if (const pugi::xml_attribute s = node.attribute("start"))
            v->Start = s.value();
        else if (*type == ValueType::String || *type == ValueType::Binary) {
            // Their start values are child elements: the first stands for a scalar's.
            if (const pugi::xml_node first = node.child("Start"))
                v->Start = first.attribute("value").value();
        }
        if (const pugi::xml_attribute d = node.attribute("derivative")) {
            const auto vr = readWhole<std::uint32_t>(d.value());
            if (!vr)
                return r.at(node, "the variable \"" + v->Name + "\" has a derivative attribute that is not a value reference");
            pending.Derivatives.emplace_back(md.Variables.size(), *vr);
        }
        // Dimensions multiply, and a scalar has none and stays at 1. Fixed sizes 3 and 4 give 12;
        // a third one taken from a parameter is multiplied in later by resolveFmi3Sizes.
        std::size_t elements = 1;
        for (const pugi::xml_node dim : node.children("Dimension")) {
            if (const pugi::xml_attribute s = dim.attribute("start")) {
                const auto n = readWhole<std::uint64_t>(s.value());
                // Testing the new size alone first keeps the product from overflowing: both
                // factors are then at most 2^24, so the product is at most 2^48. A size of 0
                // passes and makes the array empty.
                if (!n || *n > MaxElements || elements * *n > MaxElements)
                    return r.at(dim, "the variable \"" + v->Name + "\" has a dimension that is not a count up to " +
                                         std::to_string(MaxElements));
                elements *= static_cast<std::size_t>(*n);
            } else if (const auto dvr = readWhole<std::uint32_t>(dim.attribute("valueReference").value())) {
                // A dimension given by reference waits in the list, as its parameter may come
                // later in the file.
                pending.SizedBy.emplace_back(md.Variables.size(), *dvr);
            } else {
                return r.at(dim, "the variable \"" + v->Name + "\" has a dimension without a size");
            }
        }
        v->Elements = elements;
        md.Variables.push_back(std::move(*v));
    }
    return {};
}

// Value reference to variable index, in FMI 3.0 unique across the
// variables (the first one where a faulty file repeats one).
using ReferenceIndex = std::unordered_map<std::uint32_t, std::size_t>;

// Built once the variable list is complete. emplace leaves an existing entry alone, which is what
// keeps the first of two equal references.
ReferenceIndex referenceIndex(const ModelDescription& md)
{
    ReferenceIndex index;
    index.reserve(md.Variables.size());
    for (std::size_t i = 0; i < md.Variables.size(); ++i)
        index.emplace(md.Variables[i].ValueReference, i);
    return index;
}

// Returns null for an unknown reference and leaves *index as it was. The pointer goes into
// md.Variables and holds only while that list does not grow.
const Variable* byReference(const ModelDescription& md, const ReferenceIndex& refs, std::uint32_t vr,
                            std::size_t* index = nullptr)
{
    const auto it = refs.find(vr);
    if (it == refs.end())
        return nullptr;
    if (index)
        *index = it->second;
    return &md.Variables[it->second];
}

// Multiplies each parameter-given dimension into the count of fixed ones. A variable with two such
// dimensions has two entries, and both are applied.
Status resolveFmi3Sizes(ModelDescription& md, const Pending& pending, const ReferenceIndex& refs)
{
    for (const auto& [index, vr] : pending.SizedBy) {
        Variable& v = md.Variables[index];
        const Variable* size = byReference(md, refs, vr);
        // The size comes from the start value written in the description, so a parameter without
        // one cannot give a size. The test on size guards against an unknown reference.
        const auto n = size && size->Start ? readWhole<std::uint64_t>(size->Start->c_str()) : std::nullopt;
        if (!size || !isInteger(size->Type) || !n)
            return because("line " + std::to_string(v.Line) + ": the variable \"" + v.Name +
                           "\" takes its size from value reference " + std::to_string(vr) +
                           ", which is no integer with a start value");
        // The same order of tests as for fixed dimensions, so the product cannot overflow here
        // either.
        if (*n > MaxElements || v.Elements * *n > MaxElements)
            return because("line " + std::to_string(v.Line) + ": the variable \"" + v.Name + "\" has more than " +
                           std::to_string(MaxElements) + " elements");
        v.Elements *= static_cast<std::size_t>(*n);
    }
    return {};
}

// Turns each open reference into an index in DerivativeOf. Later code then need not know which
// version the file had.
Status resolveDerivatives(ModelDescription& md, const Pending& pending, const ReferenceIndex& refs)
{
    for (const auto& [index, ref] : pending.Derivatives) {
        Variable& v = md.Variables[index];
        std::size_t state = 0;
        bool found = false;
        if (md.Version == FmiVersion::V2) {
            // Index 1 is the first variable, at position 0. For a 0 the subtraction wraps round,
            // but found is already false and the value is not used.
            found = ref >= 1 && ref <= md.Variables.size();
            state = static_cast<std::size_t>(ref - 1);
        } else {
            found = ref <= UINT32_MAX && byReference(md, refs, static_cast<std::uint32_t>(ref), &state);
        }
        // A variable named as its own derivative is refused with the same message as a missing
        // state.
        if (!found || state == index)
            return because("line " + std::to_string(v.Line) + ": the variable \"" + v.Name +
                           "\" is the derivative of a variable that does not exist");
        v.DerivativeOf = state;
    }
    return {};
}

// The model structure's derivatives give the states and their order.
Status readStructure(const pugi::xml_node& structure, ModelDescription& md, const ReferenceIndex& refs,
                     const Reader& r)
{
    // Needs DerivativeOf and the final sizes, so it must come after both resolve steps. It accepts
    // only floating-point variables already marked as derivatives of some state.
    auto addDerivative = [&](std::size_t index, const pugi::xml_node& at) -> Status {
        const Variable& d = md.Variables[index];
        if (!d.DerivativeOf || (d.Type != ValueType::Float64 && d.Type != ValueType::Float32))
            return r.at(at, "the model structure lists \"" + d.Name + "\" as a derivative, but it is none");
        const Variable& s = md.Variables[*d.DerivativeOf];
        if (s.Elements != d.Elements)
            return r.at(at, "the derivative \"" + d.Name + "\" and its state \"" + s.Name + "\" differ in size");
        // Entry i of Derivatives and of States form a pair, and their order is that of the FMU's
        // state vector. NumStates counts elements, so one state array of three adds one pair but
        // three states.
        md.Derivatives.push_back(index);
        md.States.push_back(*d.DerivativeOf);
        md.NumStates += d.Elements;
        return {};
    };
    // FMI 2.0 nests the list in a Derivatives element and counts variables from 1. Its event
    // indicators are not listed here but given as a number on the root element.
    if (md.Version == FmiVersion::V2) {
        for (const pugi::xml_node u : structure.child("Derivatives").children("Unknown")) {
            const auto index = readWhole<std::uint64_t>(u.attribute("index").value());
            if (!index || *index < 1 || *index > md.Variables.size())
                return r.at(u, "a derivative in the model structure names no variable");
            if (Status s = addDerivative(static_cast<std::size_t>(*index - 1), u); !s)
                return s;
        }
        return {};
    }
    for (const pugi::xml_node node : structure.children()) {
        const std::string_view name = node.name();
        // Outputs, initial unknowns and clocked states are passed over, as only the state vector
        // and the indicator count are taken from the structure.
        if (name != "ContinuousStateDerivative" && name != "EventIndicator")
            continue;
        const auto vr = readWhole<std::uint32_t>(node.attribute("valueReference").value());
        std::size_t index = 0;
        if (!vr || !byReference(md, refs, *vr, &index))
            return r.at(node, "the model structure's <" + std::string(name) + "> names no variable");
        // An indicator may be an array and counts with all its elements, one more reason why sizes
        // are settled first.
        if (name == "EventIndicator") {
            md.NumEventIndicators += md.Variables[index].Elements;
        } else if (Status s = addDerivative(index, node); !s) {
            return s;
        }
    }
    return {};
}

} // namespace

// An exact, case-sensitive search in file order, which returns the first match. The pointer stays
// good as long as the variable list is left unchanged.
const Variable* ModelDescription::find(std::string_view name) const noexcept
{
    for (const Variable& v : Variables)
        if (v.Name == name)
            return &v;
    return nullptr;
}

// Names the family of rules in use rather than the file's own text, so a 3.1 description is also
// shown as FMI 3.0.
const char* fmiVersionName(FmiVersion v) noexcept
{
    return v == FmiVersion::V2 ? "FMI 2.0" : "FMI 3.0";
}

// Returns either a complete description or the first refusal, without partial results. The text is
// needed only during the call, as names and values are copied into strings.
Result<ModelDescription> readModelDescription(std::string_view xml)
{
    pugi::xml_document doc;
    // No DOCTYPE expansion: pugixml knows only the predefined entities, so
    // a hostile description cannot reach files or grow without bound.
    const pugi::xml_parse_result parsed = doc.load_buffer(xml.data(), xml.size(), pugi::parse_default, pugi::encoding_auto);
    if (!parsed)
        return because("it is not well-formed XML: line " + std::to_string(lineAt(xml, parsed.offset)) + ": " +
                       parsed.description());
    // Created from the same text the parser was given, so that node offsets and line numbers
    // agree.
    const Reader r(xml);
    const pugi::xml_node root = doc.document_element();
    if (std::string_view(root.name()) != "fmiModelDescription")
        return r.at(root, std::string("the root element is <") + root.name() + ">, not <fmiModelDescription>");

    ModelDescription md;
    md.FmiVersionText = root.attribute("fmiVersion").value();
    const std::string_view ver = md.FmiVersionText;
    // 2.0 must match exactly, while for 3 a digit after the point is enough: "3.0" and
    // "3.0-beta.1" pass, "3" and "3.x" do not.
    if (ver == "2.0")
        md.Version = FmiVersion::V2;
    else if (ver.size() >= 3 && ver.substr(0, 2) == "3." && ver[2] >= '0' && ver[2] <= '9')
        md.Version = FmiVersion::V3;
    else
        return r.at(root, "fmiVersion \"" + md.FmiVersionText + "\" is neither 2.0 nor 3.x");
    md.ModelName = root.attribute("modelName").value();
    // Both versions carry the same kind of identifier for instantiation, under different attribute
    // names.
    md.Token = root.attribute(md.Version == FmiVersion::V2 ? "guid" : "instantiationToken").value();

    auto me = readInterface(root.child("ModelExchange"), md.Version, r);
    if (!me)
        return me.refusal();
    md.ModelExchange = std::move(*me);
    auto cs = readInterface(root.child("CoSimulation"), md.Version, r);
    if (!cs)
        return cs.refusal();
    md.CoSimulation = std::move(*cs);
    // Recorded only so that chooseInterface can say why such an FMU is refused.
    md.ScheduledExecution = md.Version == FmiVersion::V3 && root.child("ScheduledExecution");
    if (Status s = readExperiment(root.child("DefaultExperiment"), md.Experiment, r); !s)
        return s.refusal();

    Pending pending;
    const pugi::xml_node variables = root.child("ModelVariables");
    Status s = md.Version == FmiVersion::V2 ? readFmi2Variables(variables, md, pending, r)
                                            : readFmi3Variables(variables, md, pending, r);
    if (!s)
        return s.refusal();
    // The index is taken after the last variable is added; built earlier, it would miss those
    // still to come.
    const ReferenceIndex refs = referenceIndex(md);
    // Sizes come before the structure, which compares a state's size with its derivative's and
    // adds them up.
    if (md.Version == FmiVersion::V3)
        if (s = resolveFmi3Sizes(md, pending, refs); !s)
            return s.refusal();
    if (s = resolveDerivatives(md, pending, refs); !s)
        return s.refusal();
    if (s = readStructure(root.child("ModelStructure"), md, refs, r); !s)
        return s.refusal();
    // FMI 2.0 states the number directly, so it is set here rather than added up. An attribute
    // that is no whole number, or exceeds the element limit, is refused.
    if (md.Version == FmiVersion::V2) {
        const pugi::xml_attribute n = root.attribute("numberOfEventIndicators");
        if (n) {
            const auto count = readWhole<std::size_t>(n.value());
            if (!count || *count > MaxElements)
                return r.at(root, std::string("numberOfEventIndicators \"") + n.value() + "\" is not a count");
            md.NumEventIndicators = *count;
        }
    }
    return md;
}

} // namespace plexa::fmu
