// The utilities at inputs a diverged filter or a bad setting can send: not a
// number, infinities, positions far outside the image and int32 extremes.
// Each gives its documented result (0, (-1, -1), nothing written, a value
// that is not a number) and stays defined; the sanitizer build checks the
// latter.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include <corvina/utils/image_projection.h>
#include <corvina/utils/image_resampling.h>
#include <corvina/utils/image_statistics.h>
#include <corvina/utils/target_entropy.h>

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

std::vector<uint16_t> texturedImage(int width, int height) {
  std::vector<uint16_t> img(static_cast<size_t>(width) * height);
  for (size_t i = 0; i < img.size(); ++i) img[i] = static_cast<uint16_t>((i * 7919) % 4001);
  return img;
}

// Centres no window can be placed around: both measures give 0 and the
// target measure leaves the image as it was.
TEST(UtilityExtremes, EntropyOfACentreWithoutAWindowIsZero) {
  constexpr int kSize = 40;
  struct Case {
    const char* name;
    float cx, cy;
  };
  const Case cases[] = {
      {"x 1e10", 1e10f, 20.0f}, {"y 1e10", 20.0f, 1e10f}, {"x -1e10", -1e10f, 20.0f},
      {"x NaN", kNaN, 20.0f},   {"y NaN", 20.0f, kNaN},   {"both NaN", kNaN, kNaN},
      {"x +inf", kInf, 20.0f},  {"y -inf", 20.0f, -kInf}, {"x 3e9, y 3e9", 3e9f, 3e9f},
  };
  const std::vector<uint16_t> original = texturedImage(kSize, kSize);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint16_t> img = original;
    tagTargetObject target{};
    target.centerX = c.cx;
    target.centerY = c.cy;
    EXPECT_EQ(SO_CalcuTargetEntropy(img.data(), &target, kSize, kSize, 4, 16, 0.1, 0.0), 0.0);
    EXPECT_EQ(SO_CalcuBackGroundEntropy(img.data(), &target, kSize, kSize, 4, 16, 0.1, 0.0), 0.0);
    EXPECT_EQ(img, original);
  }
  // The same image and sizes give a measure where a window fits.
  std::vector<uint16_t> img = original;
  tagTargetObject target{};
  target.centerX = 20.0f;
  target.centerY = 20.0f;
  EXPECT_GT(SO_CalcuBackGroundEntropy(img.data(), &target, kSize, kSize, 4, 16, 0.1, 0.0), 0.01);
  EXPECT_GT(SO_CalcuTargetEntropy(img.data(), &target, kSize, kSize, 4, 16, 0.1, 0.0), 1.0);
}

// An angle that is not finite has no rotation: the destination is not
// touched. A huge finite angle still rotates (by whatever it reduces to).
TEST(UtilityExtremes, RotationByANonFiniteAngleWritesNothing) {
  constexpr int kSize = 8;
  constexpr uint16_t kUntouched = 0xBEEF;
  const std::vector<uint16_t> src = texturedImage(kSize, kSize);
  for (const float angle : {kNaN, kInf, -kInf}) {
    SCOPED_TRACE(angle);
    std::vector<uint16_t> dst(kSize * kSize, kUntouched);
    IMGO_RotateImg(src.data(), kSize, kSize, angle, dst.data(), kSize, kSize);
    EXPECT_EQ(dst, std::vector<uint16_t>(kSize * kSize, kUntouched));
  }
  std::vector<uint16_t> dst(kSize * kSize, kUntouched);
  IMGO_RotateImg(src.data(), kSize, kSize, 3.0e38f, dst.data(), kSize, kSize);
  EXPECT_NE(dst, std::vector<uint16_t>(kSize * kSize, kUntouched));
}

// Object boxes that are not numbers count nothing; infinite edges stop at the
// frame's edges.
TEST(UtilityExtremes, CentroidOfABoxThatIsNotANumber) {
  constexpr int kWidth = 6, kHeight = 5;
  std::vector<uint16_t> samples(kWidth * kHeight, 0);
  samples[2 * kWidth + 4] = 1000;  // the one bright sample, at (4, 2)
  _qv_video_frame_s frame{};
  frame.width = kWidth;
  frame.height = kHeight;
  frame.pixelFormat = PIXEL_FMT_Y16;
  frame.data0 = reinterpret_cast<const uint8_t*>(samples.data());
  struct Case {
    const char* name;
    float cx, cy, w, h;
    float expectX, expectY;
  };
  const Case cases[] = {
      {"centre x NaN", kNaN, 2.0f, 6.0f, 6.0f, -1.0f, -1.0f},
      {"centre y NaN", 3.0f, kNaN, 6.0f, 6.0f, -1.0f, -1.0f},
      {"width NaN", 3.0f, 2.0f, kNaN, 6.0f, -1.0f, -1.0f},
      {"height NaN", 3.0f, 2.0f, 6.0f, kNaN, -1.0f, -1.0f},
      {"inf minus inf", kInf, 2.0f, kInf, 6.0f, -1.0f, -1.0f},
      {"centre 1e10", 1e10f, 1e10f, 6.0f, 6.0f, -1.0f, -1.0f},
      {"centre -1e10", -1e10f, -1e10f, 6.0f, 6.0f, -1.0f, -1.0f},
      {"size inf", 3.0f, 2.0f, kInf, kInf, 4.0f, 2.0f},
      {"size 1e10", 3.0f, 2.0f, 1e10f, 1e10f, 4.0f, 2.0f},
      {"whole frame", 3.0f, 2.5f, 6.0f, 5.0f, 4.0f, 2.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tagObjectStatus status{};
    status.centerX = c.cx;
    status.centerY = c.cy;
    status.width = c.w;
    status.height = c.h;
    calculateCentroid(frame, &status, 10.0f);
    EXPECT_EQ(status.centroidX, c.expectX);
    EXPECT_EQ(status.centroidY, c.expectY);
  }
}

// Corners at the int32 limits: sizes and centres are formed exactly, then
// narrowed to 16 bits.
TEST(UtilityExtremes, CornerBoxToCentreBoxAtTheIntLimits) {
  struct Case {
    const char* name;
    tagMINMAXRECT32S box;
    tagCENTERRECT expect;
  };
  const Case cases[] = {
      // width 1, centre INT_MAX (low 16 bits 0xFFFF)
      {"one pixel at INT_MAX", {INT_MAX, INT_MAX, INT_MAX, INT_MAX}, {-1, -1, 1, 1, 1}},
      // width 2^32 (low bits 0), centre -1
      {"INT_MIN to INT_MAX", {INT_MIN, INT_MIN, INT_MAX, INT_MAX}, {-1, -1, 0, 0, 0}},
      // width 2^31 (low bits 0), centre 2^30 - 1 (low bits 0xFFFF)
      {"0 to INT_MAX", {0, 0, INT_MAX, INT_MAX}, {-1, -1, 0, 0, 0}},
      // width 2^31 + 2 (low bits 2), centre (-2^31 + 1) >> 1 = -2^30 (low bits 0)
      {"INT_MIN to 1", {INT_MIN, INT_MIN, 1, 1}, {0, 0, 2, 2, 4}},
      {"ordinary box", {10, 20, 29, 59}, {19, 39, 20, 40, 800}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tagCENTERRECT out{};
    IMGO_MMRect32S2CenRect16S(c.box, &out);
    EXPECT_EQ(out.cx, c.expect.cx);
    EXPECT_EQ(out.cy, c.expect.cy);
    EXPECT_EQ(out.width, c.expect.width);
    EXPECT_EQ(out.height, c.expect.height);
    EXPECT_EQ(out.area, c.expect.area);
  }
}

// Image sizes at the int32 limits in the box conversion and the point tests.
TEST(UtilityExtremes, ImageSizesAtTheIntLimits) {
  tagMINMAXRECT32S box{};
  IMGO_CenRect16S2MMRect32S({50, 50, 10, 10, 100}, &box, INT_MIN, INT_MIN + 1);
  EXPECT_EQ(box.minX, 45);
  EXPECT_EQ(box.maxX, INT_MIN);  // limit - 2, held at INT_MIN
  EXPECT_EQ(box.maxY, INT_MIN);
  IMGO_CenRect16S2MMRect32S({50, 50, 10, 10, 100}, &box, INT_MAX, INT_MAX);
  EXPECT_EQ(box.minX, 45);
  EXPECT_EQ(box.maxX, 54);

  EXPECT_TRUE(IMGO_IsPoint16SOutImg(INT_MIN, INT_MIN, {50, 50}));
  EXPECT_FALSE(IMGO_IsPoint16SOutImg(INT_MAX, INT_MAX, {50, 50}));
  EXPECT_TRUE(IMGO_IsPoint16SOutImg(INT_MAX, INT_MAX, {9, 50}));

  struct Case {
    const char* name;
    tagPoint32F p;
  };
  const Case outside[] = {
      {"x NaN", {kNaN, 5.0f}},
      {"y NaN", {5.0f, kNaN}},
      {"x +inf", {kInf, 5.0f}},
      {"y -inf", {5.0f, -kInf}},
  };
  for (const Case& c : outside) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(IMGO_IsPoint32FOutImg(100, 100, c.p));
  }
  EXPECT_FALSE(IMGO_IsPoint32FOutImg(100, 100, {5.0f, 5.0f}));
}

// Integral-image reads whose corners lie outside the integral, and sizes
// and radii at the int32 limits: the documented "nothing" (0, not a number,
// nothing written or counted) instead of overflowing index arithmetic.
TEST(UtilityExtremes, IntegralImagesAtTheIntLimits) {
  const std::vector<uint16_t> img = {1, 2, 3, 4, 5, 6};  // 3 x 2
  const tagSize32S integralSize = {4, 3, 0};
  std::vector<int> integral(12, -7);
  IMGO_CalcIntegralImg(img.data(), {3, 2, 0}, integral.data(), integralSize);
  std::vector<unsigned> sums(12);
  std::vector<double> squares(12);
  IMGO_CalcSqSumImg(img.data(), {3, 2, 0}, sums.data(), squares.data());

  struct BoxCase {
    const char* name;
    tagMINMAXRECT32S box;
    int expect;
  };
  const BoxCase boxes[] = {
      {"whole image", {0, 0, 2, 1}, 21},           {"max x at INT_MAX", {0, 0, INT_MAX, 1}, 0},
      {"max y at INT_MAX", {0, 0, 2, INT_MAX}, 0}, {"min x at INT_MIN", {INT_MIN, 0, 2, 1}, 0},
      {"past the last column", {0, 0, 3, 1}, 0},
  };
  for (const BoxCase& c : boxes) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(IMGO_CalcIntegralInMMRect(integral.data(), integralSize, c.box), c.expect);
  }

  struct RectCase {
    const char* name;
    tagRect32S rect;
  };
  const RectCase rects[] = {
      {"x at INT_MAX", {INT_MAX, 0, 3, 3}},
      {"width INT_MAX", {0, 0, INT_MAX, 3}},
      {"height INT_MIN", {0, 0, 3, INT_MIN}},
      {"y at INT_MIN", {0, INT_MIN, 3, 3}},
  };
  for (const RectCase& c : rects) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(std::isnan(IMGO_GetVar(sums.data(), squares.data(), integralSize, c.rect)));
  }
  // The samples at row 1, columns 1 .. 2: 5 and 6. Entry row 3 is past the integral.
  EXPECT_EQ(IMGO_GetVar(sums.data(), squares.data(), integralSize, {0, 0, 3, 2}), 0.25);
  EXPECT_TRUE(std::isnan(IMGO_GetVar(sums.data(), squares.data(), integralSize, {0, 0, 3, 3})));

  // Radii beyond any image copy the image unchanged.
  for (const int radius : {INT_MAX, 1 << 30}) {
    SCOPED_TRACE(radius);
    std::vector<uint16_t> out(6, 0xBEEF);
    IMGO_MeanFilter(img.data(), 3, 2, sums.data(), radius, out.data());
    EXPECT_EQ(out, img);
  }

  // A width of INT_MAX has no integral of int width: nothing is written.
  std::vector<int> untouched(4, -7);
  IMGO_CalcIntegralImg(img.data(), {INT_MAX, 0, 0}, untouched.data(), {INT_MIN, 1, 0});
  EXPECT_EQ(untouched, std::vector<int>(4, -7));
  std::vector<unsigned> untouchedSums(4, 7u);
  std::vector<double> untouchedSquares(4, 7.0);
  IMGO_CalcSqSumImg(img.data(), {INT_MAX, 0, 0}, untouchedSums.data(), untouchedSquares.data());
  EXPECT_EQ(untouchedSums, std::vector<unsigned>(4, 7u));
  EXPECT_EQ(untouchedSquares, std::vector<double>(4, 7.0));

  // Column spans past int count nothing.
  std::vector<int> hist(8, 0);
  for (const tagMINMAXRECT32S roi : {tagMINMAXRECT32S{0, 0, INT_MAX, 0}, tagMINMAXRECT32S{INT_MIN, 0, INT_MAX, 0}}) {
    IMGO_CalcImgHistInRectY16(img.data(), 3, 2, &roi, 0, hist.data());
    EXPECT_EQ(hist, std::vector<int>(8, 0));
  }
}

tgCameraParam cameraWithModel(uint8_t mirrorModel) {
  tgCameraParam camera{};
  camera.imageWidth = 640;
  camera.imageHeight = 512;
  camera.focalLength = 100.0f;
  camera.pixelSize = 15.0f;
  camera.pixelAngle = 0.0086f;
  camera.mirrorModel = mirrorModel;
  return camera;
}

// The mirror model takes whole pixels: a pixel without an int position has
// no direction. Optical centres and pixel differences at the int32 limits
// give finite directions.
TEST(UtilityExtremes, PixelToPoleAtNonFiniteAndExtremePixels) {
  const tgServoParam servo = {10.0f, 5.0f, 1.0f, 0.5f};
  const tgCameraParam mirror = cameraWithModel(1);
  struct Case {
    const char* name;
    tagPoint32F pixel;
  };
  const Case cases[] = {
      {"x NaN", {kNaN, 10.0f}},
      {"y NaN", {10.0f, kNaN}},
      {"x inf", {kInf, 10.0f}},
      {"y 3e9", {10.0f, 3e9f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const tgPointPole pole = getDevicePoleFromImagePos(c.pixel, mirror, servo);
    EXPECT_TRUE(std::isnan(pole.pitch));
    EXPECT_TRUE(std::isnan(pole.azimuth));
  }
  EXPECT_TRUE(std::isfinite(getDevicePoleFromImagePos({10.0f, 10.0f}, mirror, servo).pitch));

  for (const uint8_t model : {uint8_t{0}, uint8_t{1}}) {
    SCOPED_TRACE(static_cast<int>(model));
    tgCameraParam camera = cameraWithModel(model);
    camera.offsetX = INT_MAX;
    camera.offsetY = INT_MIN;
    const tgPointPole pole = getDevicePoleFromImagePos({-1e9f, 1e9f}, camera, servo);
    EXPECT_TRUE(std::isfinite(pole.pitch));
    EXPECT_TRUE(std::isfinite(pole.azimuth));
  }
  double train[9];
  PMS_MultiRefMat(servo.azimuth, servo.pitch, servo.mirrorYaw, servo.mirrorTilt, train);
  const tgPointPole far = PMS_ProjectPixelToWorld(INT_MIN, INT_MAX, train, 6666.0f, INT_MAX, INT_MIN);
  EXPECT_TRUE(std::isfinite(far.pitch));
  EXPECT_TRUE(std::isfinite(far.azimuth));
}

}  // namespace
