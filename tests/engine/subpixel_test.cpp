// Sub-pixel estimation: the least-squares quadratic over the 3 x 3 x 3
// neighbourhood recovers the stationary point of exactly quadratic scores
// and the centre of symmetric ones.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "matching/pattern_matching.h"

using namespace templateMatching;

namespace {

constexpr double kDegToRad = 3.14159265358979323846 / 180;

// Refinement records around the best one at `index`: the best sits at cell
// (x0, y0) and angle a0, its neighbours `step` degrees either side, each
// record holding score(dx, dy, k) around the best record's cell.
std::vector<s_MatchParameter> Records(int count, int index, double x0, double y0, double a0, double step,
                                      const std::function<double(int, int, int)>& score) {
  std::vector<s_MatchParameter> records(count);
  for (int j = 0; j < count; ++j) {
    records[j].position = cv::Point2d(x0, y0);
    records[j].angle = a0 + (j - index) * step;
    for (int dx = -1; dx <= 1; ++dx)
      for (int dy = -1; dy <= 1; ++dy) records[j].neighbourScores[dx + 1][dy + 1] = score(dx, dy, j - index);
  }
  return records;
}

}  // namespace

TEST(SubPixEsimation, RecoversTheMaximumOfAnExactQuadratic) {
  struct Case {
    double x0, y0, a0, step;
    double ex, ey, ek;  // the maximum, in cells and angle steps from the best record
    int count, index;
  } cases[] = {
      {3, 3, 10, 2.3859, 0.25, -0.4, 0.3, 3, 1},
      {2, 4, -17.5, 4.7636, 0.25, -0.4, 0.3, 5, 2},
      {3, 3, 0, 1.5, -0.1, 0.45, -0.35, 5, 1},
      {1, 5, 170, 3.0, 1.7, -2.2, -1.5, 3, 1},  // beyond the sampled neighbourhood: returned as it is
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "maximum at " << c.ex << "," << c.ey << "," << c.ek);
    // A concave quadratic with cross terms in position and radians.
    const double mx = c.x0 + c.ex, my = c.y0 + c.ey, mt = (c.a0 + c.ek * c.step) * kDegToRad;
    const auto f = [&](int dx, int dy, int k) {
      const double u = c.x0 + dx - mx, v = c.y0 + dy - my, t = (c.a0 + k * c.step) * kDegToRad - mt;
      return 0.95 - 0.08 * u * u - 0.05 * v * v - 40 * t * t + 0.02 * u * v + 0.5 * u * t - 0.3 * v * t;
    };
    std::vector<s_MatchParameter> records = Records(c.count, c.index, c.x0, c.y0, c.a0, c.step, f);
    double x = 0, y = 0, angle = 0;
    EXPECT_TRUE(SubPixEsimation(&records, &x, &y, &angle, c.step, c.index));
    EXPECT_NEAR(x, mx, 1e-6);
    EXPECT_NEAR(y, my, 1e-6);
    EXPECT_NEAR(angle, c.a0 + c.ek * c.step, 1e-6);
  }
}

TEST(SubPixEsimation, SymmetricScoresGiveTheBestRecordItself) {
  // Even in dx, dy and the angle slice, falling off from the centre, and not
  // quadratic.
  const auto f = [](int dx, int dy, int k) {
    return std::exp(-0.7 * dx * dx - 0.4 * dy * dy) * (k == 0 ? 0.9 : 0.75);
  };
  std::vector<s_MatchParameter> records = Records(5, 2, 3, 2, 12.5, 2.8624, f);
  double x = 0, y = 0, angle = 0;
  SubPixEsimation(&records, &x, &y, &angle, 2.8624, 2);
  EXPECT_NEAR(x, 3, 1e-9);
  EXPECT_NEAR(y, 2, 1e-9);
  EXPECT_NEAR(angle, 12.5, 1e-9);
}
