// The search's vector kernels at 256 bits, for x86-64 processors with AVX2.
// This file alone is built with -mavx2; it tells OpenCV's universal
// intrinsics to use the AVX2 types in their own namespace.
#define CV_CPU_DISPATCH_MODE AVX2
#define CV_AVX 1
#define CV_AVX2 1
#define CV_SSE4_1 1
#define CV_SSE4_2 1
#define CV_SSSE3 1
#define CV_SSE3 1
#define CV_POPCNT 1
#include <immintrin.h>

#include <opencv2/core/hal/intrin.hpp>

#if !CV_SIMD256
#error "the AVX2 kernels need 256-bit universal intrinsics"
#endif

#define CORVINA_KERNEL_NAMESPACE avx2
#include "matching/pyramid_kernels.h"
#include "matching/simd_kernels.h"
