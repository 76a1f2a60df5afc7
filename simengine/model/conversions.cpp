/*
 * Brings each kind of plant record to one PlantModel: state-space matrices rounded to single
 * precision, plus the original terms for a nonlinear plant. Transfer functions and pole-zero forms
 * are realised as a LinearModel in double precision, matrix plants realise each cell and join the
 * results, and nonlinear plants are linearised at their Eq Values. These paths all end in store,
 * which rounds and leaves the names blank, so the callers write names afterwards. Counts are
 * checked before they index an array, because records arrive with fixed-size arrays and separate
 * counts. stateSpaceRecord goes the other way, from a PlantModel to a record.
 */
#include "simengine/model/conversions.h"

#include "simengine/model/names.h"

#include <array>
#include <cmath>
#include <complex>
#include <limits>
#include <map>
#include <utility>
#include <vector>

namespace plexa {

namespace {

std::string cellName(const char* kind, int row, int col)
{
    return std::string(kind) + "(" + std::to_string(row) + "," + std::to_string(col) + ")";
}

// NaN and infinities fail as well as finite values beyond the float range. Very small values pass
// and may round to 0.
bool fitsFloat(double v) noexcept
{
    return std::isfinite(v) && std::abs(v) <= static_cast<double>(std::numeric_limits<float>::max());
}

bool allFinite(const float* values, int count) noexcept
{
    for (int i = 0; i < count; ++i)
        if (!std::isfinite(values[i]))
            return false;
    return true;
}

Status checkCount(const char* what, int value, int low, int high)
{
    // Both ends are allowed values.
    if (value < low || value > high)
        return because(std::string("the number of ") + what + " " + std::to_string(value) + " is outside " +
                       std::to_string(low) + " to " + std::to_string(high));
    return {};
}

// Rounds the model's values to floats, zero past the counts; fails when a
// value does not fit a float. Names are left blank.
Result<PlantModel> store(const LinearModel& m, bool discrete, int frequency)
{
    PlantModel out;
    const int n = m.NumStates, inputs = m.NumInputs, outputs = m.NumOutputs;
    bool ok = true;
    // A failure is only noted here, so the loops run on and one check after them covers all four
    // matrices. The cell stays a double but holds the float's value: 0.1 is kept as about
    // 0.1000000015.
    const auto put = [&ok](double& cell, double v) {
        if (!fitsFloat(v)) {
            ok = false;
            return;
        }
        // -0 (from negating a zero coefficient) would show as "-0".
        cell = v == 0.0 ? 0.0 : static_cast<double>(static_cast<float>(v));
    };
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j)
            put(out.A(i, j), m.A(i, j));
        for (int j = 0; j < inputs; ++j)
            put(out.B(i, j), m.B(i, j));
    }
    for (int i = 0; i < outputs; ++i) {
        for (int j = 0; j < n; ++j)
            put(out.C(i, j), m.C(i, j));
        for (int j = 0; j < inputs; ++j)
            put(out.D(i, j), m.D(i, j));
    }
    if (!ok)
        return because("the state-space form has values too large for single precision");
    out.NumStates = n;
    out.NumInputs = inputs;
    out.NumOutputs = outputs;
    out.IsDiscrete = discrete;
    out.Frequency = frequency;
    for (auto& name : out.InputNames)
        writeName(name, "");
    for (auto& name : out.OutputNames)
        writeName(name, "");
    return out;
}

// Coefficient list of prod (s - r) times gain, highest power first.
std::vector<double> expandRoots(const zelk::ZpkRoot* roots, int count, double gain)
{
    // Starts from the polynomial 1 and multiplies by (s - r) for each root: roots 2 and 3 give 1,
    // then 1 -2, then 1 -5 6. The work is complex because the two halves of a pair need not be
    // adjacent, so partial products can have imaginary parts. With no roots the result is the gain
    // alone.
    std::vector<std::complex<double>> poly{1.0};
    for (int k = 0; k < count; ++k) {
        const std::complex<double> r(roots[k].Real, roots[k].Complex);
        std::vector<std::complex<double>> next(poly.size() + 1, 0.0);
        for (std::size_t i = 0; i < poly.size(); ++i) {
            next[i] += poly[i];
            next[i + 1] -= poly[i] * r;
        }
        poly = std::move(next);
    }
    std::vector<double> out(poly.size());
    for (std::size_t i = 0; i < poly.size(); ++i)
        out[i] = gain * poly[i].real(); // conjugate pairs leave no imaginary part
    return out;
}

// Every non-real root's conjugate appears as often as the root itself.
Status checkConjugates(const zelk::ZpkRoot* roots, int count, const char* kind)
{
    // Counts equal roots, so multiplicity matters: 1+2i twice with 1-2i once is refused. Without
    // this check expandRoots would drop a real imaginary part and yield a different polynomial.
    std::map<std::pair<std::int64_t, std::int64_t>, int> seen;
    for (int k = 0; k < count; ++k)
        ++seen[{roots[k].Real, roots[k].Complex}];
    for (const auto& [root, times] : seen) {
        // A real root is its own conjugate and needs no partner.
        if (root.second == 0)
            continue;
        const auto conj = seen.find({root.first, -root.second});
        const int conjTimes = conj == seen.end() ? 0 : conj->second;
        if (conjTimes != times) {
            return because(std::string("the ") + kind + " " + std::to_string(root.first) +
                           (root.second < 0 ? " - " : " + ") + std::to_string(std::llabs(root.second)) +
                           "i has no matching conjugate among the " + kind + "s");
        }
    }
    return {};
}

double powerOf(double x, double p) noexcept
{
    // A power of 0 gives 1 whatever x is, so a state that a term does not use leaves the product
    // unchanged.
    return p == 0.0 ? 1.0 : std::pow(x, p);
}

// d/dx_j and d/du_k of one equation at (x0, 0) into the row of jac / feed.
template <class Jacobian, class Feed>
void differentiate(const zelk::NonlinearTerm* terms, int termCount, const double* x0, int states, int inputs,
                   Jacobian& jac, Feed& feed, int row)
{
    // Each term is its coefficient times the states raised to their powers times the flagged
    // inputs. Results are added to the row, since several terms can depend on the same state or
    // input. A constant term adds nothing.
    for (int t = 0; t < termCount; ++t) {
        const auto& term = terms[t];
        int flagged = 0;
        int onlyInput = -1;
        for (int k = 0; k < inputs; ++k) {
            if (term.InputFlags[k] != 0.0f) {
                ++flagged;
                onlyInput = k;
            }
        }
        double product = term.Coefficient;
        for (int j = 0; j < states; ++j)
            product *= powerOf(x0[j], term.StatePowers[j]);
        // With one input flagged, the derivative by that input is the rest of the term: 3 x0^2 u1
        // at x0 = 2 adds 12 to the column of u1. With two or more flagged, another input factor of
        // 0 always remains, so nothing is added.
        if (flagged == 1)
            feed(row, onlyInput) += product;
        if (flagged != 0)
            continue; // any input factor is 0 at u = 0
        for (int j = 0; j < states; ++j) {
            const double p = term.StatePowers[j];
            // Needed for more than speed: at a state of 0 the line below would compute 0 times
            // 0^-1, which is NaN.
            if (p == 0.0)
                continue;
            // The product is rebuilt for each state rather than divided by x0[j], which would fail
            // at 0. For 3 x0^2 x1 at (2, 5), the derivative by x0 is 3*2*2*5 = 60 and by x1 is 3*4
            // = 12.
            double d = term.Coefficient * p * powerOf(x0[j], p - 1.0);
            for (int l = 0; l < states; ++l)
                if (l != j)
                    d *= powerOf(x0[l], term.StatePowers[l]);
            jac(row, j) += d;
        }
    }
}

Status checkTerms(const zelk::NonlinearTerm* terms, int count, int states, int inputs)
{
    // Looks only at the entries the counts cover, so leftovers beyond them cannot cause a refusal.
    // The caller must have bounded count first.
    for (int t = 0; t < count; ++t) {
        if (!std::isfinite(terms[t].Coefficient) || !allFinite(terms[t].StatePowers, states) ||
            !allFinite(terms[t].InputFlags, inputs))
            return because("term " + std::to_string(t) + " holds a value that is not a finite number");
    }
    return {};
}

} // namespace

Result<LinearModel> realiseTf(std::span<const double> num, std::span<const double> den)
{
    // Coefficients come highest power first. The emptiness test must precede the read of den[0],
    // and the size tests below keep shift from wrapping and the fixed arrays from overflowing.
    if (den.empty() || den[0] == 0.0)
        return because("the leading denominator coefficient is 0");
    if (num.size() > den.size())
        return because("the numerator order is above the denominator order");
    if (den.size() > static_cast<std::size_t>(zelk::MaxStates) + 1)
        return because("the denominator order is above " + std::to_string(zelk::MaxStates));
    const int n = static_cast<int>(den.size()) - 1;
    const double lead = den[0];
    // Numerator padded to the denominator's length, both made monic.
    std::array<double, zelk::MaxStates + 1> b{}, a{};
    // Right-aligns the numerator so that equal indices mean equal powers. For 3 / (2s^2 + 4s + 6)
    // the shift is 2, giving b = 0 0 1.5 and a = 1 2 3.
    const std::size_t shift = den.size() - num.size();
    for (std::size_t i = 0; i < num.size(); ++i)
        b[shift + i] = num[i] / lead;
    for (std::size_t i = 0; i < den.size(); ++i)
        a[i] = den[i] / lead;

    LinearModel m;
    m.NumStates = n;
    m.NumInputs = 1;
    m.NumOutputs = 1;
    // The direct path is non-zero only when both orders are equal. For (s + 3) / (s + 1), D is 1
    // and the loop below leaves C = 3 - 1*1 = 2, which is 1 + 2 / (s + 1).
    m.D(0, 0) = b[0];
    // Each state's derivative is the next state; the last row, filled below, closes the chain with
    // the denominator. The example 3 / (2s^2 + 4s + 6) gets the rows 0 1 and -3 -2, with C = 1.5
    // 0.
    for (int i = 0; i + 1 < n; ++i)
        m.A(i, i + 1) = 1.0;
    for (int j = 0; j < n; ++j) {
        // x_1 is the lowest derivative, so column j pairs with power j.
        const auto k = static_cast<std::size_t>(n - j);
        m.A(n - 1, j) = -a[k];
        m.C(0, j) = b[k] - a[k] * b[0];
    }
    // Order 0 is a pure gain: it has no states, so there is no last row to drive.
    if (n > 0)
        m.B(n - 1, 0) = 1.0;
    return m;
}

Result<LinearModel> realiseTf(const zelk::TransferFunctionPlant& tf)
{
    // Orders are bounded before allFinite and the copies below, which read order + 1 coefficients
    // from the record's arrays.
    if (tf.NumOrder < 0 || tf.NumOrder > zelk::MaxOrder)
        return because("the numerator order " + std::to_string(tf.NumOrder) + " is outside 0 to 12");
    if (tf.DenomOrder < 0 || tf.DenomOrder > zelk::MaxOrder)
        return because("the denominator order " + std::to_string(tf.DenomOrder) +
                       " is outside 0 to 12");
    if (tf.NumOrder > tf.DenomOrder)
        return because("the numerator order is above the denominator order");
    if (!allFinite(tf.Num, tf.NumOrder + 1) || !allFinite(tf.Denom, tf.DenomOrder + 1))
        return because("a coefficient is not a finite number");
    std::vector<double> num(tf.Num, tf.Num + tf.NumOrder + 1);
    std::vector<double> den(tf.Denom, tf.Denom + tf.DenomOrder + 1);
    return realiseTf(num, den);
}

Result<LinearModel> realiseZpk(const zelk::ZpkPlant& zpk)
{
    // The counts must be known to be in range before checkConjugates and expandRoots walk the root
    // arrays.
    if (zpk.NumPoles < 0 || zpk.NumPoles > zelk::MaxRoots)
        return because("the number of poles " + std::to_string(zpk.NumPoles) + " is outside 0 to 12");
    if (zpk.NumZeros < 0 || zpk.NumZeros > zelk::MaxRoots)
        return because("the number of zeros " + std::to_string(zpk.NumZeros) + " is outside 0 to 12");
    if (zpk.NumZeros > zpk.NumPoles)
        return because("there are more zeros than poles");
    if (!std::isfinite(zpk.Gain))
        return because("the gain is not a finite number");
    if (auto paired = checkConjugates(zpk.Poles, zpk.NumPoles, "pole"); !paired)
        return paired.refusal();
    if (auto paired = checkConjugates(zpk.Zeros, zpk.NumZeros, "zero"); !paired)
        return paired.refusal();
    // The gain goes into the numerator only, so the denominator keeps a leading 1 and realiseTf
    // cannot refuse it for a zero lead.
    const auto num = expandRoots(zpk.Zeros, zpk.NumZeros, zpk.Gain);
    const auto den = expandRoots(zpk.Poles, zpk.NumPoles, 1.0);
    for (double v : den)
        if (!std::isfinite(v))
            return because("the poles are too large to expand");
    return realiseTf(num, den);
}

Result<LinearModel> joinCells(std::span<const LinearModel> cells, int rows, int cols)
{
    // States are summed with no sharing between cells: two cells with the same pole need two
    // states. The limit is tested before any block is written.
    int n = 0;
    for (const auto& cell : cells)
        n += cell.NumStates;
    if (n > zelk::MaxStates)
        return because("the cells need " + std::to_string(n) + " states together, more than " +
                       std::to_string(zelk::MaxStates));
    LinearModel m;
    m.NumStates = n;
    m.NumInputs = cols;
    m.NumOutputs = rows;
    // at is the first state of the current cell, so the A blocks lie along the diagonal and the
    // cells do not affect each other. Orders 1, 2, 0, 1 in a 2 by 2 grid start at states 0, 1, 3
    // and 3.
    int at = 0;
    for (int i = 0; i < rows; ++i) {
        for (int j = 0; j < cols; ++j) {
            // Cells are stored row by row: the one at (i, j) carries input j to output i. Outputs
            // of cells in one row add up because they share the row of C.
            const auto& cell = cells[static_cast<std::size_t>(i * cols + j)];
            const int k = cell.NumStates;
            m.D(i, j) = cell.D(0, 0);
            for (int r = 0; r < k; ++r) {
                for (int c = 0; c < k; ++c)
                    m.A(at + r, at + c) = cell.A(r, c);
                m.B(at + r, j) = cell.B(r, 0);
                m.C(i, at + r) = cell.C(0, r);
            }
            at += k;
        }
    }
    return m;
}

Result<LinearModel> linearise(const zelk::NonlinearPlant& plant)
{
    // The counts are used as they come, so the caller must have checked them, as
    // plantFromNonlinear does. The operating point is these states with all inputs at 0; whether
    // the equations balance there is not tested.
    const int n = plant.NumStates, m = plant.NumInputs, p = plant.NumOutputs;
    double x0[zelk::MaxStates] = {};
    for (int j = 0; j < n; ++j)
        x0[j] = plant.EqValues[j];
    LinearModel lin;
    lin.NumStates = n;
    lin.NumInputs = m;
    lin.NumOutputs = p;
    for (int e = 0; e < n; ++e)
        differentiate(plant.StateTerms[e], plant.StateTermCounts[e], x0, n, m, lin.A, lin.B, e);
    for (int e = 0; e < p; ++e)
        differentiate(plant.OutputTerms[e], plant.OutputTermCounts[e], x0, n, m, lin.C, lin.D, e);
    // A state to the power 0.5 at 0, for instance, has the derivative 0.5 * 0^-0.5, which is
    // infinite. The sums are checked once here instead of in every term.
    if (!lin.A.allFinite() || !lin.B.allFinite() || !lin.C.allFinite() || !lin.D.allFinite())
        return because("the linearisation at the Eq Values is not finite "
                       "(a fractional or negative power of a state at 0 or below 0)");
    return lin;
}

Result<PlantModel> plantFromStateSpace(const zelk::StateSpacePlant& plant, int minStates)
{
    // All the checks are evaluated before the loop starts, and the first refusal in this order is
    // the one reported. The lower limit for states is the caller's choice.
    for (const auto& check : {checkCount("states", plant.NumStates, minStates, zelk::MaxStates),
                              checkCount("inputs", plant.NumInputs, MinInputs, zelk::MaxInputs),
                              checkCount("outputs", plant.NumOutputs, MinOutputs, zelk::MaxOutputs),
                              checkFrequency(plant.Frequency)})
        if (!check)
            return check.refusal();
    const int n = plant.NumStates, m = plant.NumInputs, p = plant.NumOutputs;
    LinearModel model;
    model.NumStates = n;
    model.NumInputs = m;
    model.NumOutputs = p;
    // Covers just the counted part of each matrix. Values are still copied after a bad one is
    // found, but the model is then refused before use.
    bool finite = true;
    for (int i = 0; i < n; ++i) {
        finite = finite && allFinite(plant.StateMatrix[i], n) && allFinite(plant.InputMatrix[i], m);
        for (int j = 0; j < n; ++j)
            model.A(i, j) = plant.StateMatrix[i][j];
        for (int j = 0; j < m; ++j)
            model.B(i, j) = plant.InputMatrix[i][j];
    }
    for (int i = 0; i < p; ++i) {
        finite = finite && allFinite(plant.OutputMatrix[i], n) && allFinite(plant.FeedThroughMatrix[i], m);
        for (int j = 0; j < n; ++j)
            model.C(i, j) = plant.OutputMatrix[i][j];
        for (int j = 0; j < m; ++j)
            model.D(i, j) = plant.FeedThroughMatrix[i][j];
    }
    if (!finite)
        return because("a matrix element is not a finite number");
    auto out = store(model, plant.IsDiscrete != 0, plant.Frequency);
    // store has blanked every name, so only the counted ones are filled in here and the rest stay
    // blank.
    if (out) {
        for (int k = 0; k < m; ++k)
            writeName(out->InputNames[k], nameOf(plant.InputNames[k]));
        for (int k = 0; k < p; ++k)
            writeName(out->OutputNames[k], nameOf(plant.OutputNames[k]));
    }
    return out;
}

namespace {

Result<PlantModel> storeSiso(Result<LinearModel> model, const zelk::FixedName& in, const zelk::FixedName& out,
                               bool discrete, int frequency)
{
    // The realisation ran before the call, so its refusal is reported ahead of one about the
    // frequency.
    if (!model)
        return model.refusal();
    if (auto rate = checkFrequency(frequency); !rate)
        return rate.refusal();
    auto stored = store(*model, discrete, frequency);
    if (stored) {
        writeName(stored->InputNames[0], nameOf(in));
        writeName(stored->OutputNames[0], nameOf(out));
    }
    return stored;
}

template <class Cell, class Realise>
Result<PlantModel> storeMatrix(const Cell (&cells)[zelk::MaxMatrixRows][zelk::MaxMatrixCols], int inputs,
                                 int outputs, bool discrete, int frequency, const char* kind, Realise realise)
{
    // The grid's own dimensions are the upper limits here, which keeps both cells and parts within
    // bounds.
    for (const auto& check : {checkCount("inputs", inputs, MinInputs, zelk::MaxMatrixCols),
                              checkCount("outputs", outputs, MinOutputs, zelk::MaxMatrixRows),
                              checkFrequency(frequency)})
        if (!check)
            return check.refusal();
    std::array<LinearModel, zelk::MaxMatrixRows * zelk::MaxMatrixCols> parts;
    std::size_t count = 0;
    for (int i = 0; i < outputs; ++i) {
        for (int j = 0; j < inputs; ++j) {
            auto part = realise(cells[i][j]);
            // The refusal is put under the cell's name with indices from 0, such as TF(0,1), so
            // the user can tell which cell is at fault.
            if (!part)
                return part.refusal().under(cellName(kind, i, j));
            // Filled row by row without gaps, the layout joinCells reads.
            parts[count++] = *part;
        }
    }
    auto joined = joinCells(std::span<const LinearModel>(parts.data(), count), outputs, inputs);
    if (!joined)
        return joined.refusal();
    auto stored = store(*joined, discrete, frequency);
    if (stored) {
        // Each cell carries its own names; inputs take theirs from the first row and outputs from
        // the first column. Names in the other cells are not read.
        for (int j = 0; j < inputs; ++j)
            writeName(stored->InputNames[j], nameOf(cells[0][j].InputName));
        for (int i = 0; i < outputs; ++i)
            writeName(stored->OutputNames[i], nameOf(cells[i][0].OutputName));
    }
    return stored;
}

} // namespace

Result<PlantModel> plantFromTf(const zelk::TransferFunctionPlant& plant)
{
    return storeSiso(realiseTf(plant), plant.InputName, plant.OutputName, plant.IsDiscrete != 0, plant.Frequency);
}

Result<PlantModel> plantFromZpk(const zelk::ZpkPlant& plant)
{
    return storeSiso(realiseZpk(plant), plant.InputName, plant.OutputName, plant.IsDiscrete != 0, plant.Frequency);
}

Result<PlantModel> plantFromTfMatrix(const zelk::TfMatrixPlant& plant)
{
    // The lambda picks the record overload; realiseTf alone names two functions, so its type could
    // not be deduced.
    return storeMatrix(plant.Tfs, plant.NumInputs, plant.NumOutputs, plant.IsDiscrete != 0, plant.Frequency, "TF",
                       [](const zelk::TransferFunctionPlant& tf) { return realiseTf(tf); });
}

Result<PlantModel> plantFromZpkMatrix(const zelk::ZpkMatrixPlant& plant)
{
    return storeMatrix(plant.Zpks, plant.NumInputs, plant.NumOutputs, plant.IsDiscrete != 0, plant.Frequency, "ZPK",
                       [](const zelk::ZpkPlant& zpk) { return realiseZpk(zpk); });
}

Result<PlantModel> plantFromNonlinear(const zelk::NonlinearPlant& plant)
{
    // Everything is checked and copied into tidy first; the linearisation and the stored terms are
    // then both built from tidy, so they describe the same equations.
    for (const auto& check : {checkCount("states", plant.NumStates, MinStates, zelk::MaxStates),
                              checkCount("inputs", plant.NumInputs, MinInputs, zelk::MaxInputs),
                              checkCount("outputs", plant.NumOutputs, MinOutputs, zelk::MaxOutputs),
                              checkFrequency(plant.Frequency)})
        if (!check)
            return check.refusal();
    const int n = plant.NumStates, m = plant.NumInputs, p = plant.NumOutputs;
    if (!allFinite(plant.EqValues, n))
        return because("an Eq Value is not a finite number");
    // A tidy copy: counted entries only, names terminated, flags 0 or 1.
    zelk::NonlinearPlant tidy{};
    tidy.NumStates = n;
    tidy.NumInputs = m;
    tidy.NumOutputs = p;
    tidy.IsDiscrete = plant.IsDiscrete != 0 ? 1 : 0;
    tidy.Frequency = plant.Frequency;
    for (auto& name : tidy.InputNames)
        writeName(name, "");
    for (auto& name : tidy.OutputNames)
        writeName(name, "");
    for (int k = 0; k < m; ++k)
        writeName(tidy.InputNames[k], nameOf(plant.InputNames[k]));
    for (int k = 0; k < p; ++k)
        writeName(tidy.OutputNames[k], nameOf(plant.OutputNames[k]));
    // The order matters: the count is bounded before checkTerms reads that many terms, and toCount
    // is set only once they have passed. Any non-zero flag, such as 0.5, becomes 1. The label
    // tells the user which equation was refused.
    const auto copyEquation = [&](const zelk::NonlinearTerm* from, std::int32_t count, zelk::NonlinearTerm* to,
                                  std::int32_t& toCount, const std::string& label) -> Status {
        if (count < 0 || count > zelk::MaxTerms)
            return because(label + " has " + std::to_string(count) + " terms, outside 0 to " +
                           std::to_string(zelk::MaxTerms));
        if (auto terms = checkTerms(from, count, n, m); !terms)
            return terms.refusal().under(label);
        toCount = count;
        for (int t = 0; t < count; ++t) {
            to[t].Coefficient = from[t].Coefficient;
            for (int j = 0; j < n; ++j)
                to[t].StatePowers[j] = from[t].StatePowers[j];
            for (int k = 0; k < m; ++k)
                to[t].InputFlags[k] = from[t].InputFlags[k] != 0.0f ? 1.0f : 0.0f;
        }
        return {};
    };
    for (int e = 0; e < n; ++e)
        if (auto copied = copyEquation(plant.StateTerms[e], plant.StateTermCounts[e], tidy.StateTerms[e],
                                       tidy.StateTermCounts[e], "state equation " + std::to_string(e));
            !copied)
            return copied.refusal();
    for (int e = 0; e < p; ++e)
        if (auto copied = copyEquation(plant.OutputTerms[e], plant.OutputTermCounts[e], tidy.OutputTerms[e],
                                       tidy.OutputTermCounts[e], "output equation " + std::to_string(e));
            !copied)
            return copied.refusal();
    for (int j = 0; j < n; ++j)
        tidy.EqValues[j] = plant.EqValues[j];

    auto lin = linearise(tidy);
    if (!lin)
        return lin.refusal();
    // The matrices hold the linearisation, so code that only reads A to D sees a linear plant.
    auto stored = store(*lin, tidy.IsDiscrete != 0, tidy.Frequency);
    if (!stored)
        return stored;
    // A reference into stored, so what is filled in below is part of the returned result.
    PlantModel& model = *stored;
    for (int k = 0; k < m; ++k)
        model.InputNames[static_cast<std::size_t>(k)] = tidy.InputNames[k];
    for (int k = 0; k < p; ++k)
        model.OutputNames[static_cast<std::size_t>(k)] = tidy.OutputNames[k];
    model.IsNonlinear = true;
    // Copies the counted terms beside the matrices. Powers and input flags past the state and
    // input counts keep their defaults.
    const auto equation = [&](const zelk::NonlinearTerm* terms, int count, PlantEquation& out) {
        out.Count = count;
        for (int t = 0; t < count; ++t) {
            PlantTerm& term = out.Terms[static_cast<std::size_t>(t)];
            term.Coefficient = terms[t].Coefficient;
            for (int j = 0; j < n; ++j)
                term.Powers[static_cast<std::size_t>(j)] = terms[t].StatePowers[j];
            for (int k = 0; k < m; ++k)
                term.Inputs[static_cast<std::size_t>(k)] = terms[t].InputFlags[k] != 0.0f;
        }
    };
    for (int e = 0; e < n; ++e) {
        equation(tidy.StateTerms[e], tidy.StateTermCounts[e], model.State[static_cast<std::size_t>(e)]);
        // Kept with the equations, since the matrices hold only for deviations from this point.
        model.EqValues[static_cast<std::size_t>(e)] = tidy.EqValues[e];
    }
    for (int e = 0; e < p; ++e)
        equation(tidy.OutputTerms[e], tidy.OutputTermCounts[e], model.Output[static_cast<std::size_t>(e)]);
    return stored;
}

zelk::StateSpacePlant stateSpaceRecord(const PlantModel& plant)
{
    zelk::StateSpacePlant r{};
    r.NumStates = plant.NumStates;
    r.NumInputs = plant.NumInputs;
    r.NumOutputs = plant.NumOutputs;
    r.IsDiscrete = plant.IsDiscrete ? 1 : 0;
    r.Frequency = plant.Frequency;
    // Runs over the full array sizes, not the counts, so entries past the counts are copied as the
    // model holds them. For a model made by store the casts lose nothing, because its values were
    // already rounded to floats. A nonlinear plant is represented by its linearisation alone; its
    // terms have no place in this record.
    for (int i = 0; i < zelk::MaxStates; ++i) {
        for (int j = 0; j < zelk::MaxStates; ++j)
            r.StateMatrix[i][j] = static_cast<float>(plant.A(i, j));
        for (int j = 0; j < zelk::MaxInputs; ++j)
            r.InputMatrix[i][j] = static_cast<float>(plant.B(i, j));
    }
    for (int i = 0; i < zelk::MaxOutputs; ++i) {
        for (int j = 0; j < zelk::MaxStates; ++j)
            r.OutputMatrix[i][j] = static_cast<float>(plant.C(i, j));
        for (int j = 0; j < zelk::MaxInputs; ++j)
            r.FeedThroughMatrix[i][j] = static_cast<float>(plant.D(i, j));
    }
    // Unused names are copied too, blank where the model left them blank.
    for (int k = 0; k < zelk::MaxInputs; ++k)
        r.InputNames[k] = plant.InputNames[static_cast<std::size_t>(k)];
    for (int k = 0; k < zelk::MaxOutputs; ++k)
        r.OutputNames[k] = plant.OutputNames[static_cast<std::size_t>(k)];
    return r;
}

} // namespace plexa
