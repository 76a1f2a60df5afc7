// The kernels for processors with AVX2 and FMA, built with those
// instructions and multiply-adds fused (see simengine/CMakeLists.txt);
// PlantStepper calls them only where the processor has both.
#define PLEXA_KERNEL_NAMESPACE avx2_kernels
#define PLEXA_KERNEL_LABEL "AVX2+FMA"
#define PLEXA_KERNEL_SETS 2
#include "simengine/run/step_kernel_body.h"
