// The kernels for any x86-64 processor (SSE2).
#define PLEXA_KERNEL_NAMESPACE baseline_kernels
#define PLEXA_KERNEL_LABEL "SSE2"
#define PLEXA_KERNEL_SETS 1
#include "simengine/run/step_kernel_body.h"
