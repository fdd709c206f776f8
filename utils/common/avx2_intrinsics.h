// OpenCV's universal intrinsics at 256 bits, for the translation units built
// with -mavx2: tells OpenCV to use the AVX2 types, in their own namespace,
// whatever the rest of the build's baseline is. A unit also built with -mfma
// defines CORVINA_WITH_FMA3 first: its v_fma is then one fused multiply-add,
// and its types live in a namespace of their own, apart from the units that
// must not fuse.
#ifndef CORVINA_UTILS_COMMON_AVX2_INTRINSICS_H
#define CORVINA_UTILS_COMMON_AVX2_INTRINSICS_H

#ifdef CORVINA_WITH_FMA3
#define CV_CPU_DISPATCH_MODE AVX2_FMA3
#define CV_FMA3 1
#else
#define CV_CPU_DISPATCH_MODE AVX2
#endif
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

#endif  // CORVINA_UTILS_COMMON_AVX2_INTRINSICS_H
