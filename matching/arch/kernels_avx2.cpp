// The search's vector kernels at 256 bits, for x86-64 processors with AVX2.
// This file alone is built with -mavx2.
#include "utils/common/avx2_intrinsics.h"

#define CORVINA_KERNEL_NAMESPACE avx2
#include "matching/pyramid_kernels.simd.h"
#include "matching/search_kernels.simd.h"
