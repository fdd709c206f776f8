#include <corvina/utils/angle_filters.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

uint32_t BitsOf(float v) {
  uint32_t u;
  std::memcpy(&u, &v, sizeof u);
  return u;
}

// --- Alpha-beta filter -----------------------------------------------------

TEST(AlphaBetaFilter, DefaultGainsByBitPattern) {
  tagAglFilter filter;
  std::memset(&filter, 0x5A, sizeof filter);
  filter.lastFrame = 77;
  Filter_DefaultInit(&filter, 0.04f, {12.5f, -3.0f, 9.0f});
  EXPECT_EQ(BitsOf(filter.alpha), 0x3CA3D70Au);
  EXPECT_EQ(BitsOf(filter.beta), 0x3953D562u);
  EXPECT_EQ(filter.period, 0.04f);
  EXPECT_EQ(filter.azimuth, 12.5f);
  EXPECT_EQ(filter.pitch, -3.0f);
  EXPECT_EQ(filter.azimuthRate, 0.0f);
  EXPECT_EQ(filter.pitchRate, 0.0f);
  EXPECT_EQ(filter.updateCount, 0);
  EXPECT_EQ(filter.initialised, 1);
  EXPECT_EQ(filter.lastFrame, 77);  // left as it was
}

TEST(AlphaBetaFilter, FirstUpdateAdoptsTheMeasurement) {
  tagAglFilter filter{};
  filter.lastFrame = -5;
  Filter_Init(&filter, 0.5f, 0.25f, 2.0f, {10.0f, 20.0f, 0.0f});
  filter.azimuthRate = 3.0f;  // whatever was there before
  const tagAngle32F out = ABFilter(&filter, {300.0f, -40.0f, 7.0f}, 9);
  EXPECT_EQ(out.azimuth, 300.0f);
  EXPECT_EQ(out.pitch, -40.0f);
  EXPECT_EQ(out.reserved, 0.0f);
  EXPECT_EQ(filter.azimuthRate, 0.0f);
  EXPECT_EQ(filter.pitchRate, 0.0f);
  EXPECT_EQ(filter.updateCount, 1);
  EXPECT_EQ(filter.lastFrame, -5);  // the first update does not stamp a frame
}

// Second updates against a known estimate. Residuals go the short way round
// and each result is wrapped once; expected values worked by hand:
// rate += beta / T * r, estimate += alpha * r + T * rate.
TEST(AlphaBetaFilter, UpdateWrapsResidualAndEstimate) {
  const struct {
    const char* name;
    float alpha, beta, period;
    tagAngle32F start, measured;
    float azimuth, azimuthRate, pitch, pitchRate;
  } cases[] = {
      {"2 against 358 is +4, passes 360", 1.0f, 0.0f, 1.0f, {358, 0, 0}, {2, 0, 0}, 2, 0, 0, 0},
      {"358 against 2 is -4, passes 0", 1.0f, 0.0f, 1.0f, {2, 0, 0}, {358, 0, 0}, 358, 0, 0, 0},
      {"exactly 360 stays", 0.5f, 0.0f, 1.0f, {358, 0, 0}, {2, 0, 0}, 360, 0, 0, 0},
      {"rate takes beta / T", 0.5f, 0.25f, 2.0f, {358, 10, 0}, {2, 6, 0}, 1, 0.5f, 7.0f, -0.5f},
      {"pitch across -180/180", 1.0f, 0.0f, 1.0f, {0, 179, 0}, {0, -179, 0}, 0, 0, -179, 0},
      {"pitch the other way", 1.0f, 0.0f, 1.0f, {0, -179, 0}, {0, 179, 0}, 0, 0, 179, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    tagAglFilter filter{};
    Filter_Init(&filter, c.alpha, c.beta, c.period, c.start);
    Filter_Update(&filter, c.start, 1);
    const tagAngle32F out = ABFilter(&filter, c.measured, 42);
    EXPECT_EQ(out.azimuth, c.azimuth);
    EXPECT_EQ(out.pitch, c.pitch);
    EXPECT_EQ(out.reserved, 0.0f);
    EXPECT_EQ(filter.azimuthRate, c.azimuthRate);
    EXPECT_EQ(filter.pitchRate, c.pitchRate);
    EXPECT_EQ(filter.updateCount, 2);
    EXPECT_EQ(filter.lastFrame, 42);
  }
}

TEST(AlphaBetaFilter, PredictionAdvancesOnePeriodAndWraps) {
  tagAglFilter filter{};
  Filter_Init(&filter, 0.5f, 0.5f, 2.0f, {359.5f, 179.5f, 0});
  filter.azimuthRate = 0.5f;
  filter.pitchRate = 0.5f;
  const tagAngle32F out = ABFilter_Predict(&filter, 3);
  EXPECT_EQ(out.azimuth, 0.5f);
  EXPECT_EQ(out.pitch, -179.5f);
  EXPECT_EQ(out.reserved, 0.0f);
  EXPECT_EQ(filter.updateCount, 0);  // prediction ignores and keeps the count
  EXPECT_EQ(filter.azimuthRate, 0.5f);

  Filter_ResetPeriod(&filter, 4.0f);
  EXPECT_EQ(filter.azimuthRate, 0.0f);
  EXPECT_EQ(filter.pitchRate, 0.0f);
  EXPECT_EQ(filter.period, 4.0f);
  Filter_Predict(&filter, 4);
  EXPECT_EQ(filter.azimuth, 0.5f);
  EXPECT_EQ(filter.pitch, -179.5f);

  Filter_SetFilterParam(&filter, 0.125f, 0.0625f);
  EXPECT_EQ(filter.alpha, 0.125f);
  EXPECT_EQ(filter.beta, 0.0625f);
  EXPECT_EQ(filter.period, 4.0f);
  EXPECT_EQ(filter.azimuth, 0.5f);
}

// --- Angle track set -------------------------------------------------------

// A 640 x 512 angle-model camera centred at (320, 256), servo and attitude
// at rest, so an azimuth of n pixel angles lands n columns right of centre.
class AngleTracks : public testing::Test {
 protected:
  void SetUp() override {
    std::memset(&set_, 0, sizeof set_);
    Predict_CleanUpObjAglTrackInfo(&set_, 8);
    input_ = tagGlbInput{};
    input_.intervalBase = 13;
    input_.camera.imageWidth = 640;
    input_.camera.imageHeight = 512;
    input_.camera.focalLength = 100.0f;
    input_.camera.pixelSize = 15.0f;
    input_.camera.pixelAngle = 0.125f;
  }

  void record(uint32_t frame, float azimuth, float pitch, float x = 320, float y = 256) {
    input_.frameIndex = frame;
    tagTargetObject target{x, y, {azimuth, pitch, 0}};
    Predict_RecordObjAglTrackInfo(&set_, &target, &input_);
  }

  void predict(uint32_t frame) {
    input_.frameIndex = frame;
    Predict_ObjAglTrackPredict(&set_, 640, 512, &input_);
  }

  // `count` samples, all at one angle and frame, at rest.
  static void placeTrack(tagObjAngleR32F* track, int count, float azimuth, uint32_t frame) {
    for (int i = 0; i < count; ++i) track->samples[i] = {frame, azimuth, 0, 0, 0};
    track->count = count;
    track->newest = count - 1;
    track->rate = tagAngleSample{};
  }

  // Degrees per pixel of the camera: 15 um over 100 mm, 1.5e-4 rad.
  static float pixelDegrees() { return static_cast<float>(1.5e-4 / 3.141592653589793 * 180); }

  tagFilterMeanNL set_;
  tagGlbInput input_;
};

TEST_F(AngleTracks, CleanUpResetsHistoryAndKeepsOutputs) {
  set_.denseTrack.samples[7].azimuth = 3;
  set_.denseTrack.count = 9;
  set_.denseTrack.rate.azimuth = 1.5f;
  set_.sparseTrack.predicted.pitch = 2.5f;
  set_.denseWindow.width = 99;
  set_.outsideSparseCount = 4;
  set_.diverged = 1;
  set_.sparseOverride = 1;
  set_.disagreeCount = 3;
  Predict_CleanUpObjAglTrackInfo(&set_, -9);

  EXPECT_EQ(set_.denseTrack.count, 0);
  EXPECT_EQ(set_.denseTrack.interval, 1);
  EXPECT_EQ(set_.denseTrack.capacity, 100);
  EXPECT_EQ(set_.denseTrack.samples[7].azimuth, 0.0f);
  EXPECT_EQ(set_.sparseTrack.interval, -2);  // -9 / 4 truncates toward zero
  EXPECT_EQ(set_.sparseTrack.capacity, 100);
  EXPECT_EQ(set_.diverged, 0);
  EXPECT_EQ(set_.sparseOverride, 0);
  EXPECT_EQ(set_.disagreeCount, 0);
  // Untouched: rates, predictions, windows and the outside counters.
  EXPECT_EQ(set_.denseTrack.rate.azimuth, 1.5f);
  EXPECT_EQ(set_.sparseTrack.predicted.pitch, 2.5f);
  EXPECT_EQ(set_.denseWindow.width, 99);
  EXPECT_EQ(set_.outsideSparseCount, 4);
}

TEST_F(AngleTracks, SameFrameTwiceAddsASampleOnlyAtIntervalZero) {
  const struct {
    int sparseBase;
    int sparseCount;
  } cases[] = {{8, 1}, {3, 2}, {0, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "sparse base " << c.sparseBase);
    Predict_CleanUpObjAglTrackInfo(&set_, c.sparseBase);
    record(5, 10, 2);
    record(5, 12, 2);
    EXPECT_EQ(set_.denseTrack.count, 1);
    EXPECT_EQ(set_.sparseTrack.count, c.sparseCount);
    // Two samples of one frame: the rates stay 0 and nothing degenerates.
    EXPECT_EQ(set_.sparseTrack.rate.azimuth, 0.0f);
    EXPECT_TRUE(std::isfinite(set_.sparseTrack.mean.azimuth));
  }
}

TEST_F(AngleTracks, DenseMeanAcrossTheSeam) {
  input_.camera.pixelAngle = 1.0f;
  record(1, 358, 0);
  record(2, 359, 0);
  record(3, 1, 0);
  // 358, 359 and 361 averaged, not 358, 359 and 1.
  EXPECT_FLOAT_EQ(set_.denseTrack.mean.azimuth, (358.0f + 359.0f + 361.0f) / 3.0f);
  EXPECT_EQ(set_.denseTrack.mean.frame, 3u);
  EXPECT_FLOAT_EQ(set_.denseTrack.rate.azimuth, 1.5f);  // +3 degrees over 2 frames

  // Across the seam the other way: 361 and 359 average to 360, which the
  // wrap keeps (only values above 360 lose a turn).
  Predict_CleanUpObjAglTrackInfo(&set_, 8);
  record(1, 1, 0);
  record(2, 359, 0);
  EXPECT_FLOAT_EQ(set_.denseTrack.mean.azimuth, 360.0f);
}

// Pitch's seam lies at -180/180: lifting the values below 180, as for
// azimuth, would lift every pitch and average 170 and -170 to 0.
TEST_F(AngleTracks, PitchMeanAcrossItsSeam) {
  input_.camera.pixelAngle = 1.0f;
  const struct { float older, newer, mean; } cases[] = {{170, -170, 180}, {-175, 179, -178}, {-1, 2, 0.5f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.older << " then " << c.newer);
    Predict_CleanUpObjAglTrackInfo(&set_, 8);
    record(1, 100, c.older);
    record(2, 100, c.newer);
    EXPECT_FLOAT_EQ(set_.denseTrack.mean.pitch, c.mean);
  }
}

// A steady ramp of `step` degrees per frame at 0.125 degrees per pixel. The
// window is 1.5 x 20 / speed samples on azimuth and 20 / speed on pitch
// (speed at least 1 pixel per frame), so the mean trails the newest sample by
// step x (window - 1) / 2.
TEST_F(AngleTracks, WindowShrinksWithSpeed) {
  const struct {
    float step;
    int azimuthWindow, pitchWindow;
  } cases[] = {{0.0625f, 30, 20}, {0.625f, 6, 4}, {2.5f, 1, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.step << " degrees per frame");
    Predict_CleanUpObjAglTrackInfo(&set_, 8);
    for (uint32_t f = 0; f < 40; ++f) record(f, 50 + c.step * f, -60 + c.step * f);
    const float newestAzimuth = 50 + c.step * 39;
    const float newestPitch = -60 + c.step * 39;
    EXPECT_NEAR(set_.denseTrack.mean.azimuth, newestAzimuth - c.step * (c.azimuthWindow - 1) / 2, 1e-4);
    EXPECT_NEAR(set_.denseTrack.mean.pitch, newestPitch - c.step * (c.pitchWindow - 1) / 2, 1e-4);
    EXPECT_NEAR(set_.denseTrack.rate.azimuth, c.step, 1e-5);
    EXPECT_NEAR(set_.denseTrack.rate.pitch, c.step, 1e-5);
  }
}

// Windows never visit a ring slot twice, however long the window asked for.
TEST_F(AngleTracks, WindowLongerThanTheRingUsesEachSampleOnce) {
  for (uint32_t f = 0; f < 150; ++f) record(f, 100 + 0.01f * f, 0);
  tagObjAngleR32F* track = &set_.denseTrack;
  Predict_ObjAglTrackFilter(&set_, track, 200, nullptr, &input_);
  // The ring holds frames 50 .. 149.
  EXPECT_NEAR(track->mean.azimuth, 100 + 0.01f * 99.5f, 1e-3);
  EXPECT_NEAR(track->rate.azimuth, 0.01f, 1e-5);  // 99 frames apart
}

TEST_F(AngleTracks, WindowBelowTwoMarksValidAndStaysFinite) {
  record(1, 10, 0);
  record(2, 11, 0);
  for (int window : {1, 0, -3}) {
    SCOPED_TRACE(window);
    set_.denseTrack.valid = 0;
    set_.denseTrack.samples[set_.denseTrack.newest].aux = 4.0f;
    Predict_ObjAglTrackFilter(&set_, &set_.denseTrack, window, nullptr, &input_);
    EXPECT_EQ(set_.denseTrack.valid, 1);
    EXPECT_EQ(set_.denseTrack.mean.azimuth, 11.0f);  // the newest alone
    EXPECT_EQ(set_.denseTrack.mean.aux, 4.0f);
    EXPECT_EQ(set_.denseTrack.rate.aux, 0.0f);
  }
}

TEST_F(AngleTracks, PredictionExtrapolatesAndWraps) {
  placeTrack(&set_.denseTrack, 1, 359, 10);
  set_.denseTrack.samples[0].pitch = 5;
  set_.denseTrack.samples[0].aux = 2;
  set_.denseTrack.rate = {10, 0.5f, -1, 0, 0.25f};
  predict(14);
  const tagAngleSample& p = set_.denseTrack.predicted;
  EXPECT_EQ(p.frame, 14u);
  EXPECT_EQ(p.azimuth, 1.0f);  // 359 + 4 x 0.5, past 360
  EXPECT_EQ(p.pitch, 1.0f);
  EXPECT_EQ(p.aux, 3.0f);
  EXPECT_EQ(p.spare, 0.0f);

  // Fewer than three sparse samples: the sparse window is the dense one.
  EXPECT_EQ(set_.sparseTrack.predicted.azimuth, 1.0f);
  EXPECT_EQ(set_.sparseWindow.cx, set_.denseWindow.cx);
  EXPECT_EQ(set_.sparseWindow.cy, set_.denseWindow.cy);
  EXPECT_EQ(set_.sparseWindow.width, set_.denseWindow.width);
  EXPECT_EQ(set_.disagreeX, 0);
  EXPECT_EQ(set_.disagreeY, 0);
  // 1 degree right and up of the boresight, about 116 pixels each way.
  EXPECT_NEAR(set_.denseWindow.cx, 320 + 1 / pixelDegrees(), 1.0);
  EXPECT_NEAR(set_.denseWindow.cy, 256 - 1 / pixelDegrees(), 1.0);
}

// Side = 2 x trunc(2 x pixels per frame) + 1, but 61 while that is within
// -29 .. 29.
TEST_F(AngleTracks, WindowSizeFromRate) {
  const struct {
    float pixelsPerFrame;
    int side;
  } cases[] = {{0, 61}, {14.9f, 61}, {15, 61}, {15.5f, 63}, {-15.5f, 63}, {100, 401}, {1e9f, 32767}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pixelsPerFrame);
    placeTrack(&set_.denseTrack, 1, 0.5f * pixelDegrees(), 3);
    set_.denseTrack.rate = {3, c.pixelsPerFrame * 0.125f, 0, 0, 0};
    predict(3);
    EXPECT_EQ(set_.denseWindow.width, c.side);
    EXPECT_EQ(set_.denseWindow.height, 61);
    EXPECT_EQ(set_.denseWindow.area, c.side * 61);
    EXPECT_EQ(set_.denseWindow.cx, 320);
    EXPECT_EQ(set_.denseWindow.cy, 256);
    // The box keeps one pixel off the border.
    EXPECT_GE(set_.denseBox.minX, 1);
    EXPECT_LE(set_.denseBox.maxX, 638);
  }
}

// Centres n pixels apart: dense at +0.5 pixel, sparse at n + 0.5, both
// truncated.
TEST_F(AngleTracks, DivergenceAfterElevenFarApartPredictions) {
  auto predictApart = [&](int n) {
    placeTrack(&set_.denseTrack, 1, 0.5f * pixelDegrees(), 20);
    placeTrack(&set_.sparseTrack, 3, (n + 0.5f) * pixelDegrees(), 20);
    predict(20);
    ASSERT_EQ(set_.denseWindow.cx - set_.sparseWindow.cx, -n);
  };
  for (int call = 1; call <= 10; ++call) {
    predictApart(16);  // 256 > 250
    EXPECT_EQ(set_.disagreeCount, call);
    EXPECT_EQ(set_.diverged, 0);
  }
  predictApart(16);
  EXPECT_EQ(set_.disagreeCount, 11);
  EXPECT_EQ(set_.diverged, 1);
  EXPECT_EQ(set_.disagreeX, 16);
  EXPECT_EQ(set_.disagreeY, 0);

  predictApart(15);  // 225, and closer than before
  EXPECT_EQ(set_.disagreeCount, 0);
  EXPECT_EQ(set_.diverged, 0);
}

// A long lens (1000 mm, 5 um pixels) puts a target 90 degrees off the
// boresight some 314,000 pixels away: the centres saturate at the 16-bit
// limits instead of wrapping, and their distance squared needs 64 bits.
TEST_F(AngleTracks, FarOffCentresSaturate) {
  input_.camera.focalLength = 1000.0f;
  input_.camera.pixelSize = 5.0f;
  placeTrack(&set_.denseTrack, 1, 90, 20);
  placeTrack(&set_.sparseTrack, 3, 270, 20);
  predict(20);
  EXPECT_EQ(set_.denseWindow.cx, 32767);
  EXPECT_EQ(set_.sparseWindow.cx, -32768);
  EXPECT_EQ(set_.denseBox.maxX, 638);
  EXPECT_EQ(set_.sparseBox.minX, 1);
  EXPECT_EQ(set_.disagreeX, 65535);
  EXPECT_EQ(set_.disagreeCount, 1);
}

// A tracker that runs long enough, or a record handed over with a count at
// the int32 limit: every counter holds at INT32_MAX instead of overflowing,
// and the tests made on it still hold.
TEST_F(AngleTracks, CountersHoldAtTheInt32Limit) {
  tagAglFilter filter{};
  Filter_Init(&filter, 0.5f, 0.25f, 1.0f, {10.0f, 20.0f, 0.0f});
  filter.updateCount = INT32_MAX;
  Filter_Update(&filter, {11.0f, 21.0f, 0.0f}, 3);
  EXPECT_EQ(filter.updateCount, INT32_MAX);
  EXPECT_EQ(filter.lastFrame, 3);  // a later update, not a first one

  placeTrack(&set_.denseTrack, 1, 0.0f, 20);
  set_.denseTrack.count = INT32_MAX;
  set_.outsideDenseCount = INT32_MAX;
  set_.outsideSparseCount = INT32_MAX;
  record(21, 0.0f, 0.0f);  // outside both (empty) boxes
  EXPECT_EQ(set_.denseTrack.count, INT32_MAX);
  EXPECT_EQ(set_.denseTrack.newest, 1);  // the sample was still recorded
  EXPECT_EQ(set_.outsideDenseCount, INT32_MAX);
  EXPECT_EQ(set_.outsideSparseCount, INT32_MAX);

  placeTrack(&set_.denseTrack, 1, 0.5f * pixelDegrees(), 20);
  placeTrack(&set_.sparseTrack, 3, 16.5f * pixelDegrees(), 20);
  set_.disagreeCount = INT32_MAX;
  predict(20);
  EXPECT_EQ(set_.disagreeCount, INT32_MAX);
  EXPECT_EQ(set_.diverged, 1);
}

TEST_F(AngleTracks, GrowingDisagreementCountsWithoutDiverging) {
  const struct {
    int apart;
    int count;
  } steps[] = {{0, 0}, {2, 1}, {4, 2}, {6, 3}, {6, 0}, {7, 1}, {7, 0}};
  for (const auto& s : steps) {
    SCOPED_TRACE(s.apart);
    placeTrack(&set_.denseTrack, 1, 0.5f * pixelDegrees(), 20);
    placeTrack(&set_.sparseTrack, 3, (s.apart + 0.5f) * pixelDegrees(), 20);
    predict(20);
    EXPECT_EQ(set_.disagreeCount, s.count);
    EXPECT_EQ(set_.diverged, 0);
  }
}

TEST_F(AngleTracks, DivergedTracksKeepSparseHistoryUnlessOverridden) {
  record(0, 10, 0);
  record(4, 10, 0);  // sparse interval 8 / 4 = 2
  ASSERT_EQ(set_.sparseTrack.count, 2);
  set_.diverged = 1;
  record(8, 10, 0);
  EXPECT_EQ(set_.sparseTrack.count, 2);
  EXPECT_EQ(set_.denseTrack.count, 3);
  set_.sparseOverride = 1;
  record(12, 10, 0);
  EXPECT_EQ(set_.sparseTrack.count, 3);
}

// The target leaves the sparse box for six records in a row while staying in
// the dense box (bounds inclusive): only then, and only while diverged, the
// sparse track restarts with interval intervalBase >> 2.
TEST_F(AngleTracks, SparseResetRule) {
  const struct {
    const char* name;
    uint8_t diverged;
    float x;
    bool reset;
  } cases[] = {
      {"diverged, inside dense", 1, 100, true},
      {"not diverged", 0, 100, false},
      {"outside dense too", 1, 101, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Predict_CleanUpObjAglTrackInfo(&set_, 0);
    record(0, 10, 0);
    record(1, 10, 0);
    ASSERT_EQ(set_.sparseTrack.count, 2);
    set_.outsideSparseCount = 0;
    set_.outsideDenseCount = 0;
    set_.denseBox = {0, 0, 100, 100};
    set_.sparseBox = {200, 200, 300, 300};
    set_.diverged = c.diverged;
    set_.sparseOverride = 1;  // keep sampling until the reset
    for (uint32_t f = 2; f < 7; ++f) record(f, 10, 0, c.x, 100);
    EXPECT_EQ(set_.outsideSparseCount, 5);
    EXPECT_GT(set_.sparseTrack.count, 0);
    record(7, 10, 0, c.x, 100);
    EXPECT_EQ(set_.outsideSparseCount, 6);  // not cleared by the reset
    EXPECT_EQ(set_.outsideDenseCount, c.x <= 100 ? 0 : 6);
    if (c.reset) {
      EXPECT_EQ(set_.sparseTrack.count, 0);
      EXPECT_EQ(set_.sparseTrack.newest, 0);
      EXPECT_EQ(set_.sparseTrack.interval, 3);  // 13 >> 2
      EXPECT_EQ(set_.sparseTrack.samples[1].frame, 0u);
      EXPECT_EQ(set_.sparseTrack.mean.azimuth, 0.0f);
    } else {
      EXPECT_EQ(set_.sparseTrack.count, 8);
      EXPECT_EQ(set_.sparseTrack.interval, 0);
    }
  }
}

}  // namespace
