// Sub-pixel estimation: the least-squares quadratic over the 3 x 3 x 3
// neighbourhood recovers the stationary point of exactly quadratic scores
// and the centre of symmetric ones.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include <opencv2/core.hpp>

#include "matching/pattern_matching.h"
#include "utils/common/angle_units.h"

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

namespace {

// The estimate as OpenCV's matrix expressions give it: the stationary point
// of the least-squares quadratic, (D^T D)^-1 D^T s, then K^-1 t.
cv::Vec3d ExpressionEstimate(const std::vector<s_MatchParameter>& records, double step, int index) {
  cv::Mat design(27, 10, CV_64F), scores(27, 1, CV_64F);
  for (int k = -1; k <= 1; ++k) {
    const s_MatchParameter& slice = records[index + k];
    const double t = (records[index].angle + k * step) * corvina_internal::kRadiansPerDegree;
    for (int dy = -1; dy <= 1; ++dy) {
      for (int dx = -1; dx <= 1; ++dx) {
        const int r = 9 * (k + 1) + 3 * (dy + 1) + (dx + 1);
        const double x = slice.position.x + dx, y = slice.position.y + dy;
        const double row[] = {x * x, y * y, t * t, x * y, x * t, y * t, x, y, t, 1};
        for (int i = 0; i < 10; ++i) design.at<double>(r, i) = row[i];
        scores.at<double>(r) = slice.neighbourScores[dx + 1][dy + 1];
      }
    }
  }
  cv::Mat inverse;
  if (cv::invert(design.t() * design, inverse, cv::DECOMP_LU) == 0) return cv::Vec3d();
  const cv::Mat z = inverse * design.t() * scores;
  const double* c = z.ptr<double>();
  const cv::Mat k = (cv::Mat_<double>(3, 3) << 2 * c[0], c[3], c[4], c[3], 2 * c[1], c[5], c[4], c[5], 2 * c[2]);
  const cv::Mat t = (cv::Mat_<double>(3, 1) << -c[6], -c[7], -c[8]);
  if (cv::invert(k, inverse, cv::DECOMP_LU) == 0) return cv::Vec3d();
  const cv::Mat s = inverse * t;
  return cv::Vec3d(s.at<double>(0), s.at<double>(1), s.at<double>(2) * corvina_internal::kDegreesPerRadian);
}

}  // namespace

// The estimate computes on the stack what the matrix expressions compute,
// to the last bit, for scores as a search leaves them: noisy, near-flat and
// at the ends of the score range.
TEST(SubPixEsimation, EqualsTheMatrixExpressionsBitForBit) {
  cv::RNG rng(20270103);
  for (int trial = 0; trial < 300; ++trial) {
    SCOPED_TRACE(trial);
    const double step = rng.uniform(0.5, 8.0), spread = trial % 3 == 0 ? 1e-7 : rng.uniform(0.01, 1.0);
    const double peak = trial % 5 == 0 ? 1.0 : rng.uniform(-1.0, 1.0);
    const cv::Point2d at(rng.uniform(1, 400), rng.uniform(1, 400));
    std::vector<s_MatchParameter> records =
        Records(3, 1, at.x, at.y, rng.uniform(-180.0, 180.0), step,
                [&](int, int, int) { return peak - spread * rng.uniform(0.0, 1.0); });
    // Slices around peaks of their own, as the refinement finds them.
    records[0].position += cv::Point2d(rng.uniform(-1, 2), rng.uniform(-1, 2));
    double x = -1, y = -1, angle = -1;
    SubPixEsimation(&records, &x, &y, &angle, step, 1);
    const cv::Vec3d expected = ExpressionEstimate(records, step, 1);
    EXPECT_EQ(x, expected[0]);
    EXPECT_EQ(y, expected[1]);
    EXPECT_EQ(angle, expected[2]);
  }
}

TEST(SubPixEsimation, SymmetricScoresGiveTheBestRecordItself) {
  // Even in dx, dy and the angle slice, falling off from the centre, and not
  // quadratic.
  const auto f = [](int dx, int dy, int k) { return std::exp(-0.7 * dx * dx - 0.4 * dy * dy) * (k == 0 ? 0.9 : 0.75); };
  std::vector<s_MatchParameter> records = Records(5, 2, 3, 2, 12.5, 2.8624, f);
  double x = 0, y = 0, angle = 0;
  SubPixEsimation(&records, &x, &y, &angle, 2.8624, 2);
  EXPECT_NEAR(x, 3, 1e-9);
  EXPECT_NEAR(y, 2, 1e-9);
  EXPECT_NEAR(angle, 12.5, 1e-9);
}

TEST(SubPixEsimation, SingularSystemGivesZerosWhateverCameBefore) {
  // A regular estimate first, so that anything it left behind would show.
  const auto peaked = [](int dx, int dy, int k) {
    return 0.9 - 0.1 * dx * dx - 0.05 * dy * dy - 0.02 * k * k + 0.01 * dx;
  };
  std::vector<s_MatchParameter> regular = Records(3, 1, 3, 3, 10, 2.0, peaked);
  double x = 0, y = 0, angle = 0;
  SubPixEsimation(&regular, &x, &y, &angle, 2.0, 1);
  ASSERT_NEAR(x, 3.05, 1e-9);
  ASSERT_NEAR(angle, 10, 1e-9);

  // Scores of zero (a neighbourhood on the border of every map) fit the zero
  // quadratic, which has no stationary point.
  std::vector<s_MatchParameter> flat = Records(3, 1, 3, 3, 10, 2.0, [](int, int, int) { return 0.0; });
  x = y = angle = 99;
  EXPECT_TRUE(SubPixEsimation(&flat, &x, &y, &angle, 2.0, 1));
  EXPECT_EQ(x, 0.0);
  EXPECT_EQ(y, 0.0);
  EXPECT_EQ(angle, 0.0);
}

TEST(SubPixEsimation, NeighbouringSlicesSitAroundTheirOwnPeaks) {
  // Turning the template about its corner moves the best corner from angle
  // to angle: each slice's scores surround its own peak cell.
  const double step = 2.3859, a0 = 5.0;
  const double mx = 3.3, my = 2.8, mt = (a0 + 0.2 * step) * kDegToRad;
  const auto f = [&](double x, double y, double t) {
    const double u = x - mx, v = y - my, w = t - mt;
    return 0.95 - 0.08 * u * u - 0.05 * v * v - 40 * w * w + 0.02 * u * v + 0.5 * u * w - 0.3 * v * w;
  };
  const cv::Point2d peaks[3] = {{2, 4}, {3, 3}, {4, 2}};
  std::vector<s_MatchParameter> records(3);
  for (int j = 0; j < 3; ++j) {
    records[j].position = peaks[j];
    records[j].angle = a0 + (j - 1) * step;
    for (int dx = -1; dx <= 1; ++dx)
      for (int dy = -1; dy <= 1; ++dy)
        records[j].neighbourScores[dx + 1][dy + 1] = f(peaks[j].x + dx, peaks[j].y + dy, records[j].angle * kDegToRad);
  }
  double x = 0, y = 0, angle = 0;
  SubPixEsimation(&records, &x, &y, &angle, step, 1);
  EXPECT_NEAR(x, mx, 1e-6);
  EXPECT_NEAR(y, my, 1e-6);
  EXPECT_NEAR(angle, a0 + 0.2 * step, 1e-6);
}

namespace {

// 3 x 3 scores [dx + 1][dy + 1] of f(dx, dy).
struct Grid {
  double s[3][3];
};
Grid GridOf(const std::function<double(double, double)>& f) {
  Grid g{};
  for (int dx = -1; dx <= 1; ++dx)
    for (int dy = -1; dy <= 1; ++dy) g.s[dx + 1][dy + 1] = f(dx, dy);
  return g;
}

}  // namespace

TEST(SubPixPositionFit, MaximumOfAnExactQuadraticOrNothing) {
  const auto peakAt = [](double px, double py) {
    return [=](double x, double y) {
      const double u = x - px, v = y - py;
      return 0.9 - 0.06 * u * u - 0.04 * v * v + 0.015 * u * v;
    };
  };
  struct Case {
    const char* name;
    Grid scores;
    bool found;
    double dx, dy;
  } cases[] = {
      {"maximum inside", GridOf(peakAt(0.3, -0.45)), true, 0.3, -0.45},
      {"maximum at the centre", GridOf(peakAt(0, 0)), true, 0, 0},
      {"maximum a cell away", GridOf(peakAt(-1.0, 0.2)), true, -1.0, 0.2},
      {"maximum beyond a cell", GridOf(peakAt(1.4, 0.0)), false, 0, 0},
      {"saddle", GridOf([](double x, double y) { return 0.9 - 0.05 * x * x + 0.05 * y * y; }), false, 0, 0},
      {"minimum", GridOf([](double x, double y) { return 0.5 + 0.05 * x * x + 0.03 * y * y; }), false, 0, 0},
      {"flat", GridOf([](double, double) { return 0.7; }), false, 0, 0},
      {"ridge", GridOf([](double x, double) { return 0.9 - 0.05 * x * x; }), false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    double dx = 7, dy = 7;
    EXPECT_EQ(SubPixPositionFit(c.scores.s, &dx, &dy), c.found);
    EXPECT_NEAR(dx, c.dx, 1e-9);
    EXPECT_NEAR(dy, c.dy, 1e-9);
  }
}

TEST(SubPixelStep, WhichFitRunsAndWhatIsTaken) {
  const double step = 2.3859;
  const cv::Size templ(32, 32);
  // Scores of an exact quadratic in corner position and angle, its maximum at
  // corner (3.3, 2.8) and angle 5 + 0.2 steps; sampled around given peaks.
  const double mt = (5.0 + 0.2 * step) * kDegToRad;
  const auto f = [&](double x, double y, double t) {
    const double u = x - 3.3, v = y - 2.8, w = t - mt;
    return 0.95 - 0.08 * u * u - 0.05 * v * v - 40 * w * w + 0.02 * u * v;
  };
  const auto records = [&](int count, bool neighbourOnBorder) {
    std::vector<s_MatchParameter> r(count);
    for (int j = 0; j < count; ++j) {
      const int k = count == 1 ? 0 : j - 1;
      r[j].position = cv::Point2d(3, 3);
      r[j].angle = 5.0 + k * step;
      for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy)
          r[j].neighbourScores[dx + 1][dy + 1] = f(3 + dx, 3 + dy, r[j].angle * kDegToRad);
      r[j].score = r[j].neighbourScores[1][1];
    }
    if (neighbourOnBorder) r[0].isOnBorder = true;
    return r;
  };
  double fitX = 0, fitY = 0;
  {
    const std::vector<s_MatchParameter> one = records(1, false);
    SubPixPositionFit(one[0].neighbourScores, &fitX, &fitY);
  }

  // Three angles: the joint fit gives the maximum exactly.
  std::vector<s_MatchParameter> r = records(3, false);
  SubPixelStep(r, 1, step, templ);
  EXPECT_NEAR(r[1].position.x, 3.3, 1e-6);
  EXPECT_NEAR(r[1].position.y, 2.8, 1e-6);
  EXPECT_NEAR(r[1].angle, 5.0 + 0.2 * step, 1e-6);

  // One angle: the position fit alone, the angle untouched.
  r = records(1, false);
  SubPixelStep(r, 0, step, templ);
  EXPECT_NEAR(r[0].position.x, 3 + fitX, 1e-9);
  EXPECT_NEAR(r[0].position.y, 3 + fitY, 1e-9);
  EXPECT_EQ(r[0].angle, 5.0);

  // A neighbour on its map's border: the position fit, then the angle of the
  // parabola through the three scores, turning the corner about the
  // template's centre, which stays put.
  r = records(3, true);
  const double left = r[0].score, mid = r[1].score, right = r[2].score;
  const double turn = 0.5 * (left - right) / (left - 2 * mid + right) * step;
  SubPixelStep(r, 1, step, templ);
  EXPECT_NEAR(r[1].angle, 5.0 + turn, 1e-9);
  const cv::Point2f centreBefore(static_cast<float>(3 + fitX + 16), static_cast<float>(3 + fitY + 16));
  const cv::Point2f centreAfter =
      ptRotatePt2f(cv::Point2f(r[1].position) + cv::Point2f(16, 16), cv::Point2f(3, 3), -turn * kDegToRad);
  EXPECT_NEAR(centreAfter.x, centreBefore.x, 1e-4);
  EXPECT_NEAR(centreAfter.y, centreBefore.y, 1e-4);
  EXPECT_GT(std::hypot(r[1].position.x - 3 - fitX, r[1].position.y - 3 - fitY), 0.1);

  // The best peak on its border, or scores without a maximum: nothing moves.
  r = records(3, false);
  r[1].isOnBorder = true;
  SubPixelStep(r, 1, step, templ);
  EXPECT_EQ(r[1].position, cv::Point2d(3, 3));
  EXPECT_EQ(r[1].angle, 5.0);
  r = records(3, false);
  for (auto& row : r[1].neighbourScores)
    for (double& v : row) v = 0.8;
  SubPixelStep(r, 1, step, templ);
  EXPECT_EQ(r[1].position, cv::Point2d(3, 3));
  EXPECT_EQ(r[1].angle, 5.0);
}
