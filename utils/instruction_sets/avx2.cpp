// Every family's vector kernels at 256 bits, for x86-64 processors with AVX2
// and FMA3; this file alone is built with -mavx2 -mfma. OpenCV is told to
// use its AVX2 types, in a namespace of their own, whatever the rest of the
// build's baseline is; its v_fma is then one fused multiply-add, which only
// the contrast mapping asks for (the build does not fuse otherwise).
#define CV_CPU_DISPATCH_MODE AVX2_FMA3
#define CV_FMA3 1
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
#include "matching/kernels/pyramid_kernels.simd.h"
#include "matching/kernels/search_kernels.simd.h"
#include "utils/ingestion/kernels/contrast_kernels.simd.h"
