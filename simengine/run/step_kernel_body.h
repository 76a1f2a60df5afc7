// The kernels' one source, compiled by step_kernel_baseline.cpp and
// step_kernel_avx2.cpp into the namespace PLEXA_KERNEL_NAMESPACE. Only
// compiler builtins here, no library code (see step_kernel.h).
#ifndef PLEXA_KERNEL_NAMESPACE
#  error "include from a kernel build file"
#endif

#include "simengine/run/step_kernel.h"

// The 4-wide helpers never cross a call boundary of another build, so how
// an SSE2 build would pass them does not matter.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace plexa::PLEXA_KERNEL_NAMESPACE {

namespace {

typedef double V __attribute__((vector_size(32)));
typedef long long Mask __attribute__((vector_size(32)));
typedef double VU __attribute__((vector_size(32), aligned(8), may_alias));

constexpr double SmallestNormal = 2.2250738585072014e-308;
constexpr long long MagnitudeBits = 0x7fffffffffffffffLL;

inline V load(const double* p) noexcept { return *reinterpret_cast<const VU*>(p); }
inline void store(double* p, V v) noexcept { *reinterpret_cast<VU*>(p) = v; }
inline V splat(double a) noexcept { return V{a, a, a, a}; }

// Subnormal lanes become zero; zeros, normal numbers, infinities and NaN
// pass unchanged (a comparison with NaN is false).
inline V flushSubnormal(V v) noexcept
{
    const Mask magnitude = reinterpret_cast<Mask>(v) & Mask{MagnitudeBits, MagnitudeBits, MagnitudeBits, MagnitudeBits};
    const Mask tiny = reinterpret_cast<V>(magnitude) < splat(SmallestNormal);
    return reinterpret_cast<V>(reinterpret_cast<Mask>(v) & ~tiny);
}

// The step's inputs as scalars: the caller has just written them one by
// one, and a 4-wide load of them would wait for those stores to retire.
struct Inputs {
    double Now[4];     // u[k], flushed
    double Before[4];  // u[k-1]
    double Sum[4];     // u[k-1] + u[k]
};

// out[0 .. 4 Blocks) = the product's columns times x and the inputs. Four
// interleaved sums keep the multiply-adds from waiting on each other; the
// state's columns come first, as they do not wait for this step's input.
template <int Blocks>
[[gnu::always_inline]] inline void product(const StepProduct& p, const double* x, const Inputs& u,
                                           V (&out)[Blocks]) noexcept
{
    V acc[4][Blocks] = {};
    const int n = p.StateColumns;
    int j = 0;
    for (; j + 4 <= n; j += 4) {
#pragma GCC unroll 4
        for (int s = 0; s < 4; ++s) {
            const V b = splat(x[j + s]);
#pragma GCC unroll 3
            for (int r = 0; r < Blocks; ++r)
                acc[s][r] += load(p.State[j + s] + 4 * r) * b;
        }
    }
    for (; j < n; ++j) {
        const V b = splat(x[j]);
#pragma GCC unroll 3
        for (int r = 0; r < Blocks; ++r)
            acc[3][r] += load(p.State[j] + 4 * r) * b;
    }
    const double* previous = p.PreviousPlusInput ? u.Sum : u.Before;
#pragma GCC unroll 4
    for (int k = 0; k < 4; ++k) {
        if (k < p.InputColumns) {
            const V b = splat(u.Now[k]);
#pragma GCC unroll 3
            for (int r = 0; r < Blocks; ++r)
                acc[k][r] += load(p.Input[k] + 4 * r) * b;
        }
        if (k < p.PreviousColumns) {
            const V b = splat(previous[k]);
#pragma GCC unroll 3
            for (int r = 0; r < Blocks; ++r)
                acc[(k + 2) % 4][r] += load(p.Previous[k] + 4 * r) * b;
        }
    }
#pragma GCC unroll 3
    for (int r = 0; r < Blocks; ++r)
        out[r] = (acc[0][r] + acc[1][r]) + (acc[2][r] + acc[3][r]);
}

inline double flushSubnormal(double v) noexcept
{
    return __builtin_fabs(v) < SmallestNormal ? 0.0 : v;
}

template <int StateBlocks, int OutputBlocks>
void step(const StepPlan& plan, double* x, double* uPrev, const double* u, double* y, bool advance) noexcept
{
    Inputs in;
#pragma GCC unroll 4
    for (int k = 0; k < 4; ++k) {
        in.Now[k] = flushSubnormal(u[k]);
        in.Before[k] = uPrev[k];
        in.Sum[k] = in.Before[k] + in.Now[k];
    }
    // y first, so nothing of one product is held while the other runs.
    V out[OutputBlocks];
    product<OutputBlocks>(advance ? plan.Output : plan.First, x, in, out);
#pragma GCC unroll 3
    for (int r = 0; r < OutputBlocks; ++r)
        store(y + 4 * r, out[r]);
#pragma GCC unroll 3
    for (int r = OutputBlocks; r < 3; ++r)
        store(y + 4 * r, V{});
    if (advance) {
        V next[StateBlocks];
        product<StateBlocks>(plan.Update, x, in, next);
        // One by one: the next step reads them so, and a load from part
        // of a wider store can wait for that store to retire.
#pragma GCC unroll 3
        for (int r = 0; r < StateBlocks; ++r) {
            const V flushed = flushSubnormal(next[r]);
#pragma GCC unroll 4
            for (int l = 0; l < 4; ++l)
                x[4 * r + l] = flushed[l];
        }
    }
#pragma GCC unroll 4
    for (int k = 0; k < 4; ++k)
        uPrev[k] = in.Now[k];
}

} // namespace

const StepKernels& table() noexcept
{
    static constexpr StepKernels kernels{
        {{step<1, 1>, step<1, 2>, step<1, 3>}, {step<2, 1>, step<2, 2>, step<2, 3>}, {step<3, 1>, step<3, 2>, step<3, 3>}},
        PLEXA_KERNEL_LABEL};
    return kernels;
}

} // namespace plexa::PLEXA_KERNEL_NAMESPACE
