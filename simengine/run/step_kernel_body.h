// The kernels' one source, compiled by step_kernel_baseline.cpp,
// step_kernel_avx2.cpp and step_kernel_avx512.cpp into the namespace
// PLEXA_KERNEL_NAMESPACE. PLEXA_KERNEL_WIDE 1 takes 8 rows in a vector;
// PLEXA_KERNEL_SETS is how many columns are summed apart at a time, as
// many as the build's registers hold. Only compiler builtins here, no
// library code (see step_kernel.h).
#ifndef PLEXA_KERNEL_NAMESPACE
#  error "include from a kernel build file"
#endif
#ifndef PLEXA_KERNEL_WIDE
#  define PLEXA_KERNEL_WIDE 0
#endif

#include "simengine/run/step_kernel.h"

// The vector helpers never cross a call boundary of another build, so how
// a narrower build would pass them does not matter.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace plexa::PLEXA_KERNEL_NAMESPACE {

namespace {

typedef double V4 __attribute__((vector_size(32)));
typedef long long M4 __attribute__((vector_size(32)));
typedef double V4U __attribute__((vector_size(32), aligned(8), may_alias));
#if PLEXA_KERNEL_WIDE
typedef double Vec __attribute__((vector_size(64)));
#else
typedef V4 Vec;
#endif
constexpr int Width = sizeof(Vec) / sizeof(double);
constexpr int Sets = PLEXA_KERNEL_SETS;

constexpr double SmallestNormal = 2.2250738585072014e-308;
constexpr long long MagnitudeBits = 0x7fffffffffffffffLL;

// A panel's columns are aligned to the widest vector (step_kernel.h).
inline Vec load(const double* p) noexcept { return *reinterpret_cast<const Vec*>(p); }
inline V4 load4(const double* p) noexcept { return *reinterpret_cast<const V4*>(p); }
inline void store4(double* p, V4 v) noexcept { *reinterpret_cast<V4U*>(p) = v; }
inline Vec splat(double a) noexcept
{
#if PLEXA_KERNEL_WIDE
    return Vec{a, a, a, a, a, a, a, a};
#else
    return Vec{a, a, a, a};
#endif
}
inline V4 low(Vec v) noexcept
{
#if PLEXA_KERNEL_WIDE
    return __builtin_shufflevector(v, v, 0, 1, 2, 3);
#else
    return v;
#endif
}
#if PLEXA_KERNEL_WIDE
inline V4 high(Vec v) noexcept { return __builtin_shufflevector(v, v, 4, 5, 6, 7); }
#endif

// Subnormal lanes become zero; zeros, normal numbers, infinities and NaN
// pass unchanged (a comparison with NaN is false).
inline double flushSubnormal(double v) noexcept
{
    return __builtin_fabs(v) < SmallestNormal ? 0.0 : v;
}

inline V4 flushSubnormal(V4 v) noexcept
{
    const M4 magnitude = reinterpret_cast<M4>(v) & M4{MagnitudeBits, MagnitudeBits, MagnitudeBits, MagnitudeBits};
    const M4 tiny = reinterpret_cast<V4>(magnitude) < V4{SmallestNormal, SmallestNormal, SmallestNormal, SmallestNormal};
    return reinterpret_cast<V4>(reinterpret_cast<M4>(v) & ~tiny);
}

// The running sums of a stack of Blocks blocks of 4 rows: Full whole
// vectors and, in a wide build with an odd count, a last half one; by
// [every Sets-th column] so the multiply-adds do not wait on each other.
template <int Blocks>
struct Sums {
    static constexpr int Full = Blocks * 4 / Width;
    static constexpr bool Half = Blocks * 4 % Width != 0;
    Vec full[Sets][Full] = {};
    V4 half[Sets] = {};
};

// s += the group's Columns columns times v, in the first Live whole vectors
// of the stack (and the half one when WithHalf); one broadcast a value.
template <int Columns, int Live, bool WithHalf, int Blocks>
[[gnu::always_inline]] inline void group(Sums<Blocks>& s, const double (*column)[StepPanel::Rows],
                                         const double* v) noexcept
{
#pragma GCC unroll 12
    for (int c = 0; c < Columns; ++c) {
        const int set = c % Sets;
        const Vec b = splat(v[c]);
#pragma GCC unroll 6
        for (int i = 0; i < Live; ++i)
            s.full[set][i] += load(column[c] + Width * i) * b;
        if constexpr (WithHalf)
            s.half[set] += load4(column[c] + Width * Sums<Blocks>::Full) * low(b);
    }
}

template <int StateBlocks, int OutputBlocks>
void step(const StepPlan& plan, double* x, double* uPrev, const double* u, double* y, bool advance) noexcept
{
    // The inputs past the plant's are zero, as they meet the zero columns
    // that pad a group. The caller has just written u one by one, so it is
    // read so too: a wide load of narrower stores waits for them to retire.
    double now[4], previous[4];
#pragma GCC unroll 4
    for (int k = 0; k < 4; ++k) {
        now[k] = flushSubnormal(
            __builtin_bit_cast(double, __builtin_bit_cast(long long, u[k]) & plan.InputMask[k]));
        previous[k] =
            uPrev[k] + __builtin_bit_cast(double, __builtin_bit_cast(long long, now[k]) & plan.SumMask[k]);
    }
    constexpr int Blocks = OutputBlocks + StateBlocks;
    using S = Sums<Blocks>;
    // The whole vectors that hold rows of y (the last may reach into x's).
    constexpr int OutputFull = (OutputBlocks * 4 + Width - 1) / Width;
    static_assert(OutputFull <= S::Full, "the rows of y end before the half vector");
    const StepPanel& panel = advance ? plan.Next : plan.First;
    // The state's columns first, as they need not wait for this step's
    // inputs.
    S s;
    group<4 * StateBlocks, S::Full, S::Half>(s, panel.Column, x);
    if (panel.TakesPrevious)
        group<4, S::Full, S::Half>(s, panel.Column + StepPanel::PreviousSlot, previous);
    if (panel.InputReachesState)
        group<4, S::Full, S::Half>(s, panel.Column + StepPanel::InputSlot, now);
    else if (panel.TakesInput)
        group<4, OutputFull, false>(s, panel.Column + StepPanel::InputSlot, now);

    // The stack in blocks of 4 rows: y's, then x's.
    V4 rows[Blocks];
#pragma GCC unroll 6
    for (int i = 0; i < S::Full; ++i) {
        Vec sum = s.full[0][i];
#pragma GCC unroll 3
        for (int k = 1; k < Sets; ++k)
            sum += s.full[k][i];

#if PLEXA_KERNEL_WIDE
        rows[2 * i] = low(sum);
        rows[2 * i + 1] = high(sum);
#else
        rows[i] = sum;
#endif
    }
    if constexpr (S::Half) {
        V4 sum = s.half[0];
#pragma GCC unroll 3
        for (int k = 1; k < Sets; ++k)
            sum += s.half[k];

        rows[Blocks - 1] = sum;
    }
#pragma GCC unroll 3
    for (int r = 0; r < 3; ++r)
        store4(y + 4 * r, r < OutputBlocks ? rows[r] : V4{});
    if (advance) {
        // One by one: the next step reads them so, and a load from part
        // of a wider store can wait for that store to retire.
#pragma GCC unroll 3
        for (int r = 0; r < StateBlocks; ++r) {
            const V4 flushed = flushSubnormal(rows[OutputBlocks + r]);
#pragma GCC unroll 4
            for (int l = 0; l < 4; ++l)
                x[4 * r + l] = flushed[l];
        }
    }
#pragma GCC unroll 4
    for (int k = 0; k < 4; ++k)
        uPrev[k] = now[k];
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
