/*
 * Turns a loaded FMU into a linear plant model with named inputs and outputs, and takes the same
 * FMU instance through the start and end of a run. Loading chooses and binds the numeric variables
 * first, because the linearisation that follows needs the bindings, the counts and the start
 * inputs. That linearisation already uses up one initialise and terminate pair, so a later
 * initialise resets the instance and sets the parameters again. Failures travel up as refusals
 * with a text for the user.
 */
#include "simengine/fmu/fmu_plant.h"

#include "simengine/model/limits.h"
#include "simengine/model/names.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <map>

namespace plexa::fmu {

namespace {

// Bounds the first event iteration in initialise, so that an FMU which keeps asking for another
// round is refused instead of hanging the load or the run.
constexpr int MaxEventIterations = 100;

// Cuts by bytes and may return fewer than asked, since a character that would be split is dropped
// whole. With bytes at 9, eight letters followed by a two-byte letter give just the eight letters.
std::string cutTo(std::string_view text, std::size_t bytes)
{
    if (text.size() <= bytes)
        return std::string(text);
    std::size_t n = bytes;
    // Not inside a UTF-8 sequence.
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
        --n;
    std::string cut(text.substr(0, n));
    // Spaces are trimmed only after a cut; a text that fits comes back as it is, trailing spaces
    // included.
    while (!cut.empty() && cut.back() == ' ')
        cut.pop_back();
    return cut;
}

std::string countText(std::size_t n, const char* one, const char* many)
{
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

bool scalarFloat64(const Variable& v)
{
    return v.Type == ValueType::Float64 && v.Elements == 1;
}

} // namespace

// Works in two passes, since a collision shows only once all the cuts are counted. The result
// lines up with names by position. A cut that is unique stays as it is, even if it already looks
// numbered, and the numbering steps over it.
std::vector<std::string> shownNames(const std::vector<std::string>& names)
{
    const std::size_t width = static_cast<std::size_t>(zelk::NameWidth);
    std::vector<std::string> shown;
    std::map<std::string, int> uses;
    for (const auto& n : names) {
        shown.push_back(cutTo(n, width));
        ++uses[shown.back()];
    }
    for (std::size_t i = 0; i < shown.size(); ++i) {
        if (uses[shown[i]] < 2)
            continue;
        for (int k = 1;; ++k) {
            const std::string suffix = "~" + std::to_string(k);
            // The cut makes room for the suffix: at width 9, "~1" leaves seven bytes of the name
            // and "~10" leaves six.
            std::string candidate = cutTo(names[i], width - suffix.size()) + suffix;
            if (uses.find(candidate) == uses.end()) {
                // Recording the candidate makes the next colliding name skip it. The count of the
                // original cut stays as it was: lowering it would let the last of the colliding
                // names keep the bare cut.
                uses[candidate] = 1;
                shown[i] = std::move(candidate);
                break;
            }
        }
    }
    return shown;
}

// A refusal after the FMU has loaded destroys the plant and the FMU with it. The plant is on the
// heap from the start because chooseVariables stores its address in the model.
Result<std::unique_ptr<FmuPlant>> FmuPlant::load(const FmuPlantSettings& settings, FmuLog* log)
{
    std::optional<FmuInterface> wanted;
    if (settings.Interface)
        wanted = *settings.Interface == FmuInterfaceChoice::CoSimulation ? FmuInterface::CoSimulation
                                                                         : FmuInterface::ModelExchange;
    auto loaded = LoadedFmu::load(settings.File, wanted, log);
    if (!loaded)
        return loaded.refusal();
    std::unique_ptr<FmuPlant> plant(new FmuPlant);
    plant->m_settings = settings;
    plant->m_fmu = std::move(*loaded);
    if (Status s = plant->chooseVariables(); !s)
        return s.refusal();
    if (Status s = plant->linearise(); !s)
        return s.refusal();
    return plant;
}

// A name the FMU lacks gives false here and is no error; applyParameters is what refuses it.
std::vector<bool> FmuPlant::textParameters() const
{
    std::vector<bool> text;
    for (const auto& p : m_settings.Parameters) {
        const Variable* v = description().find(p.Name);
        text.push_back(v && v->Type == ValueType::String);
    }
    return text;
}

// One pass over the variables fills the channels, names, start values and whole-number flags in
// declaration order, so that index i means the same input in each of them. linearise relies on
// this when it perturbs u[i].
Status FmuPlant::chooseVariables()
{
    const ModelDescription& md = description();
    std::vector<std::string> inNames, outNames;
    std::vector<std::string> notCarried;
    // Array elements are numbered from 1: a three-element q gives q[1], q[2] and q[3].
    auto elementName = [](const Variable& v, std::size_t e) {
        return v.Elements == 1 ? v.Name : v.Name + "[" + std::to_string(e + 1) + "]";
    };
    for (const Variable& v : md.Variables) {
        if (v.Cause != Causality::Input && v.Cause != Causality::Output)
            continue;
        // An input or output that is not a number does not stop the load; it is left out and named
        // in a note.
        if (!isNumeric(v.Type)) {
            notCarried.push_back(v.Name + " (" + v.TypeName + ")");
            continue;
        }
        const bool input = v.Cause == Causality::Input;
        (input ? m_inputChannels : m_outputChannels).push_back({v.Type, v.ValueReference, v.Elements});
        // Naming stops at 65 entries for each direction, so that an array of millions of elements
        // does not fill memory before the limits are checked. The counts compared with the limits
        // come from the channels and stay exact.
        for (std::size_t e = 0; e < v.Elements && (input ? inNames.size() : outNames.size()) <= 64; ++e) {
            (input ? inNames : outNames).push_back(elementName(v, e));
            if (input) {
                m_inputWhole.push_back(isInteger(v.Type));
                // These values become the point of linearisation. Array elements, and scalars with
                // a missing or non-finite start, take 0.
                double start = 0.0;
                if (v.Start && v.Elements == 1) {
                    if (v.Type == ValueType::Boolean)
                        start = (*v.Start == "true" || *v.Start == "1") ? 1.0 : 0.0;
                    else
                        start = std::strtod(v.Start->c_str(), nullptr);
                }
                m_inputStart.push_back(std::isfinite(start) ? start : 0.0);
            }
        }
    }
    std::size_t nIn = 0, nOut = 0;
    for (const auto& c : m_inputChannels)
        nIn += c.Elements;
    for (const auto& c : m_outputChannels)
        nOut += c.Elements;
    // Checked before anything is bound or stored, as linearise later writes a matrix column for
    // each input and a row for each output.
    if (nIn > static_cast<std::size_t>(zelk::MaxInputs) || nOut > static_cast<std::size_t>(zelk::MaxOutputs))
        return because("it has " + countText(nIn, "input", "inputs") + " and " + countText(nOut, "output", "outputs") +
                       "; a plant has at most " + std::to_string(zelk::MaxInputs) + " inputs and " +
                       std::to_string(zelk::MaxOutputs) + " outputs");
    if (nOut == 0)
        return because("it has no output of a float, integer or boolean type");
    const bool me = modelExchange();
    if (me && md.NumStates > static_cast<std::size_t>(MaxModelExchangeStates))
        return because("it has " + std::to_string(md.NumStates) + " continuous states; model exchange steps at most " +
                       std::to_string(MaxModelExchangeStates));
    // Co-simulation keeps its states to itself, so the count is 0 even where the description lists
    // some, and the linear model then has only D.
    m_numStates = me ? static_cast<int>(md.NumStates) : 0;

    auto in = instance().bind(m_inputChannels);
    if (!in)
        return in.refusal();
    auto out = instance().bind(m_outputChannels);
    if (!out)
        return out.refusal();
    m_inputs = std::move(*in);
    m_outputs = std::move(*out);

    // Directional derivatives where every state and derivative is a scalar float.
    if (me && instance().hasDirectionalDerivatives()) {
        // All or nothing: a single Float32 or array state leaves both lists empty, and linearise
        // then falls back to differences. States and Derivatives run in parallel, so entry i of
        // both lists belongs to the same state.
        bool scalar = true;
        for (std::size_t i = 0; i < md.States.size(); ++i)
            scalar = scalar && scalarFloat64(md.Variables[md.States[i]]) &&
                     scalarFloat64(md.Variables[md.Derivatives[i]]);
        if (scalar)
            for (std::size_t i = 0; i < md.States.size(); ++i) {
                m_stateRefs.push_back(md.Variables[md.States[i]].ValueReference);
                m_derivativeRefs.push_back(md.Variables[md.Derivatives[i]].ValueReference);
            }
    }

    // The plant model: counts, names, rate.
    std::vector<std::string> all = inNames;
    // Inputs and outputs are made unique together, so an input and an output with the same cut can
    // still be told apart. Output j is then at nIn + j.
    all.insert(all.end(), outNames.begin(), outNames.end());
    const std::vector<std::string> shown = shownNames(all);
    m_model = PlantModel{};
    m_model.NumStates = m_numStates;
    m_model.NumInputs = static_cast<int>(nIn);
    m_model.NumOutputs = static_cast<int>(nOut);
    m_model.IsDiscrete = !me;
    m_model.Fmu = this;
    for (std::size_t i = 0; i < zelk::MaxInputs; ++i)
        writeName(m_model.InputNames[i], i < nIn ? shown[i] : "");
    for (std::size_t j = 0; j < zelk::MaxOutputs; ++j)
        writeName(m_model.OutputNames[j], j < nOut ? shown[nIn + j] : "");

    // The plant file's frequency wins, then the default experiment's step, then the default. A
    // step of 0.0003 s gives 3333.3 and rounds to 3333 Hz. Capping the rate at 1e9 keeps a tiny
    // step from overflowing int before the range is tested.
    std::string rate;
    if (m_settings.Frequency) {
        m_model.Frequency = *m_settings.Frequency;
        rate = std::to_string(m_model.Frequency) + " Hz from the plant file";
    } else if (const auto step = md.Experiment.StepSize;
               step && *step > 0.0 && frequencyInRange(static_cast<int>(std::lround(std::min(1e9, 1.0 / *step))))) {
        m_model.Frequency = static_cast<int>(std::lround(1.0 / *step));
        char text[96];
        std::snprintf(text, sizeof text, "%d Hz from the default experiment's step of %g s", m_model.Frequency, *step);
        rate = text;
    } else {
        m_model.Frequency = DefaultFrequencyHz;
        rate = std::to_string(DefaultFrequencyHz) + " Hz, as the FMU gives no step from 1 to 20000 Hz";
    }

    // from shifts only the index into shown, which holds inputs and outputs together, while names
    // holds one direction.
    auto list = [&](std::size_t from, std::size_t count, const std::vector<std::string>& names) {
        std::string text;
        for (std::size_t i = 0; i < count; ++i) {
            if (i > 0)
                text += ", ";
            text += names[i] + " as \"" + shown[from + i] + "\"";
        }
        return text;
    };
    std::string carried = "FMU " + md.ModelName + " (" + fmiVersionName(md.Version) + ", " +
                          interfaceName(m_fmu->kind()) + ", " + rate + ") carries ";
    carried += nIn == 0 ? std::string("no inputs") : (nIn == 1 ? "input " : "inputs ") + list(0, nIn, inNames);
    carried += "; " + std::string(nOut == 1 ? "output " : "outputs ") + list(nIn, nOut, outNames);
    m_notes.push_back(carried);
    if (!notCarried.empty()) {
        std::string text = "FMU variables not carried (not numbers): ";
        for (std::size_t i = 0; i < notCarried.size(); ++i)
            text += (i > 0 ? ", " : "") + notCarried[i];
        m_notes.push_back(text);
    }
    return {};
}

// Runs between instantiation or reset and initialisation mode. It stops at the first refusal and
// leaves the earlier parameters set. A calculated parameter is refused too, as the FMU works out
// its value itself.
Status FmuPlant::applyParameters()
{
    const ModelDescription& md = description();
    for (const auto& p : m_settings.Parameters) {
        const Variable* v = md.find(p.Name);
        const std::string where = p.Line > 0 ? "line " + std::to_string(p.Line) : "parameter " + p.Name;
        if (!v || (v->Cause != Causality::Parameter && v->Cause != Causality::StructuralParameter))
            return because("\"" + p.Name + "\" is not a parameter of the FMU").under(where);
        if (auto set = instance().setStart(*v, p.Value); !set)
            return set.refusal().under(where);
    }
    return {};
}

// Serves both the linearisation and the runs. A co-simulation FMU returns the update untouched, as
// the event iteration belongs to model exchange.
Result<EventUpdate> FmuPlant::initialise()
{
    FmuInstance& in = instance();
    if (!m_fresh && !in.reset())
        return because("the FMU cannot be reset for the run: " + in.failure());
    // Cleared before the parameters are set, so that a start which fails halfway still counts as
    // used and the next attempt resets.
    m_fresh = false;
    if (Status s = applyParameters(); !s)
        return s.refusal();
    // Time starts at 0 without a stop time, whatever the default experiment says.
    if (!in.enterInitialization(0.0, std::nullopt) || !in.exitInitialization())
        return because("the FMU refused to be initialised: " + in.failure());
    EventUpdate update;
    if (!modelExchange())
        return update;
    // Set by hand to make the loop run at least once: model exchange leaves initialisation in
    // event mode.
    update.NeedsAnotherIteration = true;
    for (int i = 0; update.NeedsAnotherIteration && !update.Terminate; ++i) {
        // The test comes before the call, so 100 rounds are allowed and the refusal replaces the
        // 101st.
        if (i == MaxEventIterations)
            return because("the FMU's first event iteration does not end after " + std::to_string(MaxEventIterations) +
                           " rounds");
        if (!in.updateDiscreteStates(update))
            return because("the FMU refused to be initialised: " + in.failure());
    }
    if (!in.enterContinuousTimeMode())
        return because("the FMU refused to be initialised: " + in.failure());
    return update;
}

Status FmuPlant::terminate()
{
    if (!instance().terminate())
        return because("the FMU did not terminate cleanly: " + instance().failure());
    return {};
}

// Fills the matrices one column at a time, first the states and then the inputs, around the
// initialised FMU with its inputs at their start values. The states are read after those inputs
// are written.
Status FmuPlant::linearise()
{
    auto started = initialise();
    if (!started)
        return started.refusal();
    FmuInstance& in = instance();
    const int n = m_numStates, m = m_model.NumInputs, p = m_model.NumOutputs;
    std::vector<double> u = m_inputStart, y(static_cast<std::size_t>(p)), x(static_cast<std::size_t>(n)),
                        dx(static_cast<std::size_t>(n));
    auto fail = [&] { return because("the FMU cannot be linearised at its start point: " + in.failure()); };
    if (!in.write(m_inputs, u.data()))
        return fail();
    if (n > 0 && !in.getStates(x.data(), static_cast<std::size_t>(n)))
        return fail();

    // Every carried variable a scalar float: directional derivatives can give it all.
    bool directional = in.hasDirectionalDerivatives() && (n == 0 || directionalStates());
    // One array, Float32 or whole-number channel moves the whole linearisation to differences,
    // because a column covers all the unknowns at once.
    for (const auto& c : m_inputChannels)
        directional = directional && c.Type == ValueType::Float64 && c.Elements == 1;
    for (const auto& c : m_outputChannels)
        directional = directional && c.Type == ValueType::Float64 && c.Elements == 1;

    LinearModel& lin = m_model;
    // f(x, u) stacked: derivatives, then outputs.
    auto evaluate = [&](std::vector<double>& out) -> bool {
        // Both u and x are written on each call, so a value put back after its perturbation
        // reaches the FMU with the next call.
        out.assign(static_cast<std::size_t>(n + p), 0.0);
        if (!in.write(m_inputs, u.data()))
            return false;
        if (n > 0 && (!in.setStates(x.data(), static_cast<std::size_t>(n)) ||
                      !in.getDerivatives(out.data(), static_cast<std::size_t>(n))))
            return false;
        if (!in.read(m_outputs, y.data()))
            return false;
        std::copy(y.begin(), y.end(), out.begin() + n);
        return true;
    };
    // col holds n derivatives followed by p outputs. With two states, j = 2 in the loops below is
    // input column 0 and fills B and D, while j = 1 fills A and C.
    auto store = [&](int column, bool stateColumn, const std::vector<double>& col) {
        for (int i = 0; i < n; ++i)
            (stateColumn ? lin.A(i, column) : lin.B(i, column)) = static_cast<float>(col[static_cast<std::size_t>(i)]);
        for (int i = 0; i < p; ++i)
            (stateColumn ? lin.C(i, column) : lin.D(i, column)) =
                static_cast<float>(col[static_cast<std::size_t>(n + i)]);
    };
    std::string how;
    if (directional) {
        // Unknowns follow the row order store expects. Knowns are states, then inputs, so j means
        // the same column here as in the difference branch.
        std::vector<std::uint32_t> unknowns = m_derivativeRefs;
        for (const auto& c : m_outputChannels)
            unknowns.push_back(c.ValueReference);
        std::vector<std::uint32_t> knowns = m_stateRefs;
        for (const auto& c : m_inputChannels)
            knowns.push_back(c.ValueReference);
        std::vector<double> col(unknowns.size());
        // A seed of 1 on a single known makes the result the partial derivatives themselves, a
        // whole column in one call.
        const double one = 1.0;
        for (int j = 0; j < n + m; ++j) {
            if (!in.directionalDerivative(unknowns.data(), unknowns.size(), &knowns[static_cast<std::size_t>(j)], 1,
                                          &one, col.data()))
                return fail();
            store(j < n ? j : j - n, j < n, col);
        }
        how = "directional derivatives";
    } else {
        std::vector<double> plus, minus, col(static_cast<std::size_t>(n + p));
        for (int j = 0; j < n + m; ++j) {
            const bool stateColumn = j < n;
            double& v = stateColumn ? x[static_cast<std::size_t>(j)] : u[static_cast<std::size_t>(j - n)];
            // The step grows with the value to stay clear of rounding: 6e-6 at 0 and 6e-3 at 1000.
            // A whole-number input cannot hold a fraction, so it moves by 1 and its column is half
            // the change between the two neighbours.
            const double h = !stateColumn && m_inputWhole[static_cast<std::size_t>(j - n)]
                                 ? 1.0
                                 : 6e-6 * std::max(1.0, std::abs(v));
            const double keep = v;
            v = keep + h;
            if (!evaluate(plus))
                return fail();
            v = keep - h;
            if (!evaluate(minus))
                return fail();
            // Assigning the kept value restores it exactly, where adding h back could leave a
            // rounding error for the later columns.
            v = keep;
            for (std::size_t i = 0; i < col.size(); ++i)
                col[i] = (plus[i] - minus[i]) / (2.0 * h);
            store(stateColumn ? j : j - n, stateColumn, col);
        }
        // Without inputs, the last evaluation leaves a shifted state in the FMU; this puts the
        // start states back.
        if (n > 0 && !in.setStates(x.data(), static_cast<std::size_t>(n)))
            return fail();
        how = "central differences";
    }
    // Tested on the stored floats, so a derivative too large for a float is refused along with NaN
    // and infinity.
    if (!lin.A.allFinite() || !lin.B.allFinite() || !lin.C.allFinite() || !lin.D.allFinite())
        return because("its linearisation at the start point is not finite");
    if (Status s = terminate(); !s)
        return s.refusal();
    if (modelExchange())
        m_notes.push_back("FMU linearised at its start point from " + how + ": continuous, " +
                          countText(static_cast<std::size_t>(n), "state", "states"));
    else
        m_notes.push_back("FMU linearised at its start point from " + how +
                          ": co-simulation shows no states, only D, discrete at " + std::to_string(m_model.Frequency) +
                          " Hz");
    return {};
}

} // namespace plexa::fmu
