// The kernels for processors with AVX-512 (F and VL), built with those
// instructions and multiply-adds fused (see simengine/CMakeLists.txt):
// 8 rows of the stacked products in one vector.
// PlantStepper calls them only where the processor has both.
#define PLEXA_KERNEL_NAMESPACE avx512_kernels
#define PLEXA_KERNEL_LABEL "AVX-512"
#define PLEXA_KERNEL_WIDE 1
#define PLEXA_KERNEL_SETS 4
#include "simengine/run/step_kernel_body.h"
