// How long the store takes to turn the largest plants of each form into
// its state-space form (what one CallSetPlant* costs beyond the copy).
#include "simengine/model/plant_file.h"
#include "simengine/model/conversions.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// Sets all thirteen coefficients of each polynomial, indices 0 to 12, since order n needs n + 1 of
// them. None is zero: Num runs from 0.5 to 6.5 and Denom from 1 to 13.
zelk::TransferFunctionPlant orderTwelveTf()
{
    zelk::TransferFunctionPlant tf{};
    tf.NumOrder = 12;
    tf.DenomOrder = 12;
    for (int i = 0; i <= 12; ++i) {
        tf.Num[i] = 0.5f * static_cast<float>(i + 1);
        tf.Denom[i] = 1.0f + static_cast<float>(i);
    }
    tf.Frequency = 100;
    return tf;
}

zelk::ZpkPlant twelvePoleZpk()
{
    zelk::ZpkPlant z{};
    z.Gain = 3;
    z.NumPoles = 12;
    z.NumZeros = 12;
    // Each pass writes a conjugate pair into slots 2k and 2k + 1, so the expanded polynomials have
    // real coefficients. k = 0 gives poles -1 ± 1i and zeros -2 ± 1i; k = 5 gives poles -6 ± 6i
    // and zeros -7 ± 11i.
    for (int k = 0; k < 6; ++k) {
        z.Poles[2 * k] = {-(k + 1), k + 1};
        z.Poles[2 * k + 1] = {-(k + 1), -(k + 1)};
        z.Zeros[2 * k] = {-(k + 2), 2 * k + 1};
        z.Zeros[2 * k + 1] = {-(k + 2), -(2 * k + 1)};
    }
    z.Frequency = 100;
    return z;
}

// Times one conversion of a record that the store accepts.
template <class Record, class Convert>
void timeConversion(benchmark::State& state, const Record& record, Convert convert)
{
    // One untimed trial run: a refused record would otherwise be timed as a quick failure.
    // SkipWithError does not leave the function, hence the return.
    if (!convert(record)) {
        state.SkipWithError("refused");
        return;
    }
    // The result is also destroyed inside the loop, so its release counts towards the time.
    for (auto _ : state)
        benchmark::DoNotOptimize(convert(record));
}

void BM_TfOrder12(benchmark::State& state)
{
    const auto tf = orderTwelveTf();
    timeConversion(state, tf, &plexa::plantFromTf);
}
BENCHMARK(BM_TfOrder12);

void BM_ZpkTwelvePolesTwelveZeros(benchmark::State& state)
{
    const auto z = twelvePoleZpk();
    timeConversion(state, z, &plexa::plantFromZpk);
}
BENCHMARK(BM_ZpkTwelvePolesTwelveZeros);

// 4 x 4 cells of twelve states in all: the largest matrix the store takes.
void BM_TfMatrix4x4TwelveStates(benchmark::State& state)
{
    auto m = std::make_unique<zelk::TfMatrixPlant>();
    m->NumInputs = 4;
    m->NumOutputs = 4;
    m->Frequency = 100;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            auto& cell = m->Tfs[i][j];
            // (i * 4 + j) % 4 is just j, so the order 3 cells are those of column 0, one in each
            // row: 4 x 3 = 12 states. The other twelve cells are the constant 1 / 1.
            cell.DenomOrder = (i * 4 + j) % 4 == 0 ? 3 : 0; // 4 cells of order 3
            cell.NumOrder = 0;
            cell.Num[0] = 1;
            for (int k = 0; k <= cell.DenomOrder; ++k)
                cell.Denom[k] = static_cast<float>(k + 1);
        }
    timeConversion(state, *m, &plexa::plantFromTfMatrix);
}
BENCHMARK(BM_TfMatrix4x4TwelveStates);

void BM_ZpkMatrix4x4TwelveStates(benchmark::State& state)
{
    auto m = std::make_unique<zelk::ZpkMatrixPlant>();
    m->NumInputs = 4;
    m->NumOutputs = 4;
    m->Frequency = 100;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            auto& cell = m->Zpks[i][j];
            cell.Gain = 1;
            // Picks column 0 again: a conjugate pair and one real pole in each of four cells make
            // twelve states. The other cells carry only their gain.
            if ((i * 4 + j) % 4 == 0) {
                cell.NumPoles = 3;
                cell.Poles[0] = {-1, 2};
                cell.Poles[1] = {-1, -2};
                cell.Poles[2] = {-3, 0};
            }
        }
    timeConversion(state, *m, &plexa::plantFromZpkMatrix);
}
BENCHMARK(BM_ZpkMatrix4x4TwelveStates);

// Twelve states, four inputs, twelve outputs, six terms in every equation.
void BM_NonlinearLinearisation(benchmark::State& state)
{
    auto p = std::make_unique<zelk::NonlinearPlant>();
    p->NumStates = 12;
    p->NumInputs = 4;
    p->NumOutputs = 12;
    p->Frequency = 100;
    // One loop fills both state and output equations, which works because both counts are 12.
    for (int e = 0; e < 12; ++e) {
        p->EqValues[e] = 0.1f * static_cast<float>(e);
        p->StateTermCounts[e] = 6;
        p->OutputTermCounts[e] = 6;
        for (int t = 0; t < 6; ++t) {
            for (auto* term : {&p->StateTerms[e][t], &p->OutputTerms[e][t]}) {
                term->Coefficient = static_cast<float>(t + 1);
                // Powers cycle through 0, 1 and 2, shifted by equation and term: e = 1, t = 2
                // starts 0, 1, 2.
                for (int j = 0; j < 12; ++j)
                    term->StatePowers[j] = static_cast<float>((e + t + j) % 3);
                // Terms 0 to 3 each flag the input of their own number; terms 4 and 5 flag none.
                term->InputFlags[t % 4] = t < 4 ? 1.0f : 0.0f;
            }
        }
    }
    timeConversion(state, *p, &plexa::plantFromNonlinear);
}
BENCHMARK(BM_NonlinearLinearisation);

// Writing and reading back the largest linear plant file.
void BM_PlantFileRoundTrip(benchmark::State& state)
{
    const auto plant = plexa::plantFromZpk(twelvePoleZpk());
    // The plant is tested first, so a refused conversion is never dereferenced.
    if (!plant || !plexa::parsePlantFile(*plexa::splitText(plexa::plantFileText(*plant)))) {
        state.SkipWithError("refused");
        return;
    }
    for (auto _ : state) {
        const std::string text = plexa::plantFileText(*plant);
        benchmark::DoNotOptimize(plexa::parsePlantFile(*plexa::splitText(text)));
    }
}
BENCHMARK(BM_PlantFileRoundTrip);

} // namespace

// Stays outside the unnamed namespace, because it defines the program's main.
BENCHMARK_MAIN();
