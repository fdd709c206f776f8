// Corner ordering: counter-clockwise on screen around the centroid, from the
// direction of increasing x.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "matching/pattern_matching.h"

using namespace templateMatching;

// Sorts small point sets in place with SortPtWithCenter and checks the order in three ways.
// Hand-worked sets are compared exactly, a set with two points at one angle accepts either order
// of that pair, and random sets are held against angles computed here with atan2. The tests share
// no state.
TEST(SortPtWithCenter, OrdersByAngleAroundTheCentroid) {
  using Points = std::vector<cv::Point2f>;
  struct Case {
    const char* what;
    Points points, expected;
  } cases[] = {
      {"empty", {}, {}},
      {"single point", {{3.5f, -2}}, {{3.5f, -2}}},
      // Top-right 45, top-left 135, bottom-left 225, bottom-right 315.
      {"axis-aligned rectangle", {{0, 10}, {20, 0}, {20, 10}, {0, 0}}, {{20, 0}, {0, 0}, {0, 10}, {20, 10}}},
      {"level with the centroid", {{0, 5}, {-10, 0}, {0, -5}, {10, 0}}, {{10, 0}, {0, -5}, {-10, 0}, {0, 5}}},
      // The centre point gets 180: after (1, -1) at 45, before (-1, 1) at 225.
      {"point on the centroid", {{-1, 1}, {0, 0}, {1, -1}}, {{1, -1}, {0, 0}, {-1, 1}}},
  };
  // Taken by non-const reference because the sort rewrites c.points.
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    SortPtWithCenter(c.points);
    EXPECT_EQ(c.points, c.expected);
  }
}

TEST(SortPtWithCenter, PointsAtOneAngleEndUpAdjacent) {
  // Centroid (0, 0): (1, -1) and (2, -2) both at 45, (-3, 1) at 198.4,
  // (0, 2) at 270.
  std::vector<cv::Point2f> points = {{-3, 1}, {2, -2}, {0, 2}, {1, -1}};
  SortPtWithCenter(points);
  // Stops the test on a wrong size, since the iterators and indices below need four elements.
  ASSERT_EQ(points.size(), 4u);
  const std::vector<cv::Point2f> first(points.begin(), points.begin() + 2);
  // Angle alone cannot separate two points on one ray, so both orders pass.
  EXPECT_TRUE(first == (std::vector<cv::Point2f>{{1, -1}, {2, -2}}) ||
              first == (std::vector<cv::Point2f>{{2, -2}, {1, -1}}));
  EXPECT_EQ(points[2], cv::Point2f(-3, 1));
  EXPECT_EQ(points[3], cv::Point2f(0, 2));
}

TEST(SortPtWithCenter, RandomPointsComeInIncreasingScreenAngle) {
  cv::RNG rng(23);
  for (int trial = 0; trial < 20; ++trial) {
    std::vector<cv::Point2f> points(3 + trial);
    for (cv::Point2f& p : points) p = cv::Point2f(rng.uniform(-50.f, 50.f), rng.uniform(-50.f, 50.f));
    std::vector<cv::Point2f> sorted = points;
    SortPtWithCenter(sorted);

    // The angle check below would not notice a lost or duplicated point; sorting both lists by
    // coordinates makes them equal only if they hold the same points.
    std::vector<cv::Point2f> a = points, b = sorted;  // a permutation of the input
    const auto byXY = [](const cv::Point2f& p, const cv::Point2f& q) { return p.x < q.x || (p.x == q.x && p.y < q.y); };
    std::sort(a.begin(), a.end(), byXY);
    std::sort(b.begin(), b.end(), byXY);
    ASSERT_EQ(a, b);

    double cx = 0, cy = 0;
    for (const cv::Point2f& p : points) cx += p.x, cy += p.y;
    cx /= points.size(), cy /= points.size();
    // Below every angle in 0..360, so the first point passes.
    double previous = -1;
    for (const cv::Point2f& p : sorted) {
      // Counter-clockwise as displayed: y grows downwards, so up is -y.
      double angle = std::atan2(-(p.y - cy), p.x - cx) * 180 / CV_PI;
      // atan2 gives -180..180; (-3, 1) about (0, 0) yields -161.6, which becomes 198.4.
      if (angle < 0) angle += 360;
      EXPECT_GE(angle, previous - 1e-3) << "trial " << trial;
      previous = angle;
    }
  }
}
