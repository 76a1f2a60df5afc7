// The linear step's arithmetic, built three times: once for any x86-64,
// once for processors with AVX2 and FMA and once for processors with
// AVX-512 (F and VL). PlantStepper picks one at setup.
//
// This header holds plain data and declarations only: the builds of the
// kernels must share no inline function, or the linker could keep the
// AVX2 or AVX-512 copy for every caller.
#pragma once

namespace plexa {

// A step's two products stacked into one: each column holds the rows of
// y[k] (0 .. 4 OutputBlocks) and below them the rows of x[k] (from
// UpdateRow = 4 OutputBlocks), so one broadcast of a value serves both and
// the vectors of a column run across the seam. Rows past the plant's are
// zero. The columns come in three groups of fixed slots, each times its
// own values:
//     0-11 times x[k-1], 12-15 times the plan's previous inputs
//     (u[k-1], or u[k-1] + u[k]), 16-19 times u[k].
// A kernel takes the state columns of its blocks of 4 states and each
// input group whole or not at all; columns past the plant's are zero, and
// so are the values they meet.
struct StepPanel {
    static constexpr int Rows = 24;
    static constexpr int Columns = 20;
    static constexpr int PreviousSlot = 12;
    static constexpr int InputSlot = 16;
    alignas(64) double Column[Columns][Rows];
    int TakesPrevious;     // 0: the previous inputs' columns are all zero
    int TakesInput;        // 0: the columns of u[k] are all zero
    int InputReachesState; // 0: u[k]'s columns are zero in the rows of x[k]
};

// What a linear plant steps, packed once at setup from
//     x[k] = Ad x[k-1] + B0 u[k-1] + B1 u[k],   y[k] = C x[k] + D u[k]:
// Next makes y[k] and x[k] from the same x[k-1], u[k-1] and u[k]
// (y[k] = C Ad x[k-1] + C B0 u[k-1] + (C B1 + D) u[k]), so neither waits
// on the other; First is [C 0 D] in the rows of y, for the first step's
// y[0] = C x[0] + D u[0].
//
// Where B0 = B1 (bilinear) the previous inputs are u[k-1] + u[k]:
// x[k] = Ad x + B0 (u[k-1] + u[k]), y[k] = C Ad x + C B0 (u[k-1] + u[k]) + D u[k].
struct StepPlan {
    StepPanel Next;
    StepPanel First;
    int UpdateRow;
    int States;
    int Outputs;
    int Inputs;
    int PreviousPlusInput; // 1: the previous inputs are u[k-1] + u[k]
    // Per input, all bits set: the plant has it; and the same where it
    // also adds to the previous inputs.
    alignas(32) long long InputMask[4];
    alignas(32) long long SumMask[4];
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
namespace avx512_kernels {
const StepKernels& table() noexcept;
}

} // namespace plexa
