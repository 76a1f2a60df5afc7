// The linear step's arithmetic, built twice: once for any x86-64 and once
// for processors with AVX2 and FMA. PlantStepper picks one at setup.
//
// This header holds plain data and declarations only: the two builds of
// the kernels must share no inline function, or the linker could keep the
// AVX2 copy for every caller.
#pragma once

namespace plexa {

// One product of a step: the sum of its columns, each times one value.
// Columns are 12 rows tall whatever the plant, rows past the plant's zero,
// so a kernel reads whole 4-row blocks; only the columns the plant has are
// read (a count of 0 leaves a group out).
struct StepProduct {
    static constexpr int Rows = 12;
    alignas(32) double State[12][Rows];   // times x[k-1][j]
    alignas(32) double Input[4][Rows];    // times u[k][j]
    alignas(32) double Previous[4][Rows]; // times u[k-1][j], or u[k-1][j] + u[k][j]
    int StateColumns;
    int InputColumns;
    int PreviousColumns;
    int PreviousPlusInput; // 1: Previous multiplies u[k-1] + u[k] (B0 = B1)
};

// What a linear plant steps, packed once at setup from
//     x[k] = Ad x[k-1] + B0 u[k-1] + B1 u[k],   y[k] = C x[k] + D u[k]:
// Update makes x[k]; Output makes y[k] from the same x[k-1], u[k-1] and
// u[k] (C Ad, C B0, C B1 + D), so the two products do not wait on each
// other; First is [C D], for the first step's y[0] = C x[0] + D u[0].
struct StepPlan {
    StepProduct Update;
    StepProduct Output;
    StepProduct First;
    int States;
    int Outputs;
};

// x: the 12 state values, advanced when advance is set; uPrev: the 4
// inputs of the previous step, replaced by u; y: the 12 outputs. Inputs
// and new states below the normal range are flushed to zero, so a
// decaying state never takes the processor's slow path.
using StepKernel = void (*)(const StepPlan& plan, double* x, double* uPrev, const double* u, double* y,
                            bool advance) noexcept;

// Kernels by [blocks of 4 states - 1][blocks of 4 outputs - 1].
struct StepKernels {
    StepKernel Step[3][3];
    const char* Name;
};

namespace baseline_kernels {
const StepKernels& table() noexcept;
}
namespace avx2_kernels {
const StepKernels& table() noexcept;
}

} // namespace plexa
