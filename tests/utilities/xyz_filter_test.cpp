/*
 * Checks a three-axis position and rate filter through its life: initialisation, a first update
 * that adopts the measurement, later updates that blend, and predictions. The tests write rates
 * and counts straight into the struct to reach a state without a long run of updates. Points go in
 * and out as doubles while the state is held in floats, so expected values are either narrowed
 * first or exact in binary.
 */
#include <corvina/utils/xyz_filter.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace {

uint32_t BitsOf(float v) {
  uint32_t u;
  std::memcpy(&u, &v, sizeof u);
  return u;
}

// A round trip through float: 0.1 comes back slightly different, so comparing the output with the
// plain double would fail.
double narrowed(double v) { return static_cast<float>(v); }

TEST(XYZFilter, DefaultInitStoresGainBitPatternsAndNarrowedStart) {
  tagXYZFilter filter;
  // The non-zero fill exposes a field that initialisation forgets; lastFrame is set apart because
  // it must survive.
  std::memset(&filter, 0x5A, sizeof filter);
  filter.lastFrame = 31;
  PodXYZFilter_DefaultInit(&filter, 0.04f, {0.1, -2.7, 1e6 + 0.3});
  EXPECT_EQ(BitsOf(filter.alpha), 0x3CA3D70Au);
  EXPECT_EQ(BitsOf(filter.beta), 0x3953D562u);
  EXPECT_EQ(filter.x, 0.1f);
  EXPECT_EQ(filter.y, -2.7f);
  EXPECT_EQ(filter.z, static_cast<float>(1e6 + 0.3));
  EXPECT_EQ(filter.vx, 0.0f);
  EXPECT_EQ(filter.vy, 0.0f);
  EXPECT_EQ(filter.vz, 0.0f);
  EXPECT_EQ(filter.period, 0.04f);
  EXPECT_EQ(filter.updateCount, 0);
  EXPECT_EQ(filter.initialised, 1);
  EXPECT_EQ(filter.lastFrame, 31);
}

TEST(XYZFilter, FirstUpdateAdoptsTheNarrowedMeasurement) {
  tagXYZFilter filter{};
  filter.lastFrame = -1;
  PodXYZFilter_Init(&filter, 0.5f, 0.5f, 1.0f, {5, 5, 5});
  // A non-zero rate, and a start of 5 with gains of 0.5, make blending distinguishable from plain
  // adoption.
  filter.vx = 9.0f;
  const tgPointXYZ out = ABXYZFilter(&filter, {0.1, 123456.789, -3.3}, 4);
  EXPECT_EQ(out.x, narrowed(0.1));
  EXPECT_EQ(out.y, narrowed(123456.789));
  EXPECT_EQ(out.z, narrowed(-3.3));
  EXPECT_EQ(filter.vx, 0.0f);
  EXPECT_EQ(filter.updateCount, 1);
  EXPECT_EQ(filter.lastFrame, -1);
}

// Later updates, worked by hand: r = m - position; rate += beta / T * r;
// position += alpha * r + T * rate.
TEST(XYZFilter, LaterUpdatesBlend) {
  const struct {
    const char* name;
    float alpha, beta, period;
    float rate;  // on every axis before the update
    tgPointXYZ start, measured, position;
    float newRate[3];
  } cases[] = {
      {"alpha 1, beta 0: measurement plus T x rate", 1, 0, 0.5f, 2, {0, 0, 0}, {8, -4, 1.5}, {9, -3, 2.5}, {2, 2, 2}},
      {"after a reset, the measurement itself", 1, 0, 0.5f, 0, {1, 1, 1}, {8, -4, 1.5}, {8, -4, 1.5}, {0, 0, 0}},
      {"beta / T feeds the rate", 0.5f, 0.25f, 2, 0, {0, 10, -2}, {8, 2, 2}, {6, 4, 1}, {1, -1, 0.5f}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    tagXYZFilter filter{};
    PodXYZFilter_Init(&filter, c.alpha, c.beta, c.period, c.start);
    // This call uses up the adopting first update. The rate has to be set after it, because that
    // update clears the rates. In the last row x then has r = 8, rate 0.25 / 2 x 8 = 1 and
    // position 0.5 x 8 + 2 x 1 = 6.
    PodXYZFilter_Update(&filter, c.start, 1);
    filter.vx = filter.vy = filter.vz = c.rate;
    const tgPointXYZ out = ABXYZFilter(&filter, c.measured, 17);
    EXPECT_EQ(out.x, c.position.x);
    EXPECT_EQ(out.y, c.position.y);
    EXPECT_EQ(out.z, c.position.z);
    EXPECT_EQ(filter.vx, c.newRate[0]);
    EXPECT_EQ(filter.vy, c.newRate[1]);
    EXPECT_EQ(filter.vz, c.newRate[2]);
    EXPECT_EQ(filter.updateCount, 2);
    EXPECT_EQ(filter.lastFrame, 17);
  }
}

// A count at the int32 limit holds there; the update still blends.
TEST(XYZFilter, UpdateCountHoldsAtTheInt32Limit) {
  tagXYZFilter filter{};
  PodXYZFilter_Init(&filter, 0.5f, 0.25f, 1.0f, {0.0, 0.0, 0.0});
  filter.updateCount = INT32_MAX;
  PodXYZFilter_Update(&filter, {4.0, 4.0, 4.0}, 1);
  EXPECT_EQ(filter.updateCount, INT32_MAX);
  // Blending gives 0.5 x 4 + 1 x 1 = 3, strictly between the bounds; adopting the measurement
  // would give 4.
  EXPECT_GT(filter.x, 0.0f);
  EXPECT_LT(filter.x, 4.0f);
}

TEST(XYZFilter, PredictionAdvancesOnePeriodAndStampsTheFrame) {
  tagXYZFilter filter{};
  PodXYZFilter_Init(&filter, 0.5f, 0.5f, 0.25f, {1, 2, 3});
  filter.vx = 4;
  filter.vy = -8;
  filter.vz = 0.5f;
  const tgPointXYZ out = ABXYZFilter_Predict(&filter, 6);
  EXPECT_EQ(out.x, 2.0);
  EXPECT_EQ(out.y, 0.0);
  EXPECT_EQ(out.z, 3.125);
  EXPECT_EQ(filter.lastFrame, 6);
  EXPECT_EQ(filter.updateCount, 0);

  PodXYZFilter_ResetPeriod(&filter, 2.0f);
  EXPECT_EQ(filter.period, 2.0f);
  // This call stamps the frame but leaves the position: a further step at rate 4 and period 2
  // would take x from 2 to 10.
  PodXYZFilter_Predict(&filter, 7);
  EXPECT_EQ(filter.x, 2.0f);
  EXPECT_EQ(filter.y, 0.0f);
  EXPECT_EQ(filter.z, 3.125f);
  EXPECT_EQ(filter.lastFrame, 7);

  PodXYZFilter_SetFilterParam(&filter, 0.125f, 0.0625f);
  EXPECT_EQ(filter.alpha, 0.125f);
  EXPECT_EQ(filter.beta, 0.0625f);
  EXPECT_EQ(filter.period, 2.0f);
}

}  // namespace
