// The vector kernels rely on OpenCV's universal intrinsics mapping to a real
// 128-bit instruction set: NEON on the target, SSE2 on x86-64 build machines.
// A header or flag mix-up in the build silently turns them into the scalar
// fallback, which these cases catch.
#include <opencv2/core/hal/intrin.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

TEST(SimdBackend, UniversalIntrinsicsHave128BitVectors) {
#if CV_SIMD128
  SUCCEED();
#else
  FAIL() << "CV_SIMD128 is not set: OpenCV's universal intrinsics have no 128-bit backend";
#endif
}

TEST(SimdBackend, BackendMatchesTheArchitecture) {
#if defined(__aarch64__)
  EXPECT_EQ(CV_NEON, 1) << "aarch64 build without NEON intrinsics";
#elif defined(__x86_64__)
  EXPECT_EQ(CV_SSE2, 1) << "x86-64 build without SSE2 intrinsics";
#else
  GTEST_SKIP() << "no expected backend for this architecture";
#endif
}

#if CV_SIMD128
// Executes vector instructions, so an emulator or CPU lacking them fails here
// rather than in a kernel test. Saturating addition is checked lane by lane
// against min(a + b, 255).
TEST(SimdBackend, SaturatingAddRunsLaneByLane) {
  alignas(16) uint8_t a[16];
  alignas(16) uint8_t b[16];
  for (int i = 0; i < 16; ++i) {
    a[i] = static_cast<uint8_t>(i * 17);  // 0, 17, ..., 255
    b[i] = static_cast<uint8_t>(200 - i * 13);
  }
  alignas(16) uint8_t sum[16];
  cv::v_store(sum, cv::v_load(a) + cv::v_load(b));
  for (int i = 0; i < 16; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(sum[i], std::min(a[i] + b[i], 255));
  }
}
#endif
