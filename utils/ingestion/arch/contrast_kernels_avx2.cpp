// The contrast mapping's vector passes at 256 bits, for x86-64 processors
// with AVX2 and FMA3; this file alone is built with -mavx2 -mfma.
#define CORVINA_WITH_FMA3
#include "utils/common/avx2_intrinsics.h"

#define CORVINA_KERNEL_NAMESPACE avx2
#include "utils/ingestion/contrast_kernels.simd.h"
