// Peak extraction: the plain forms (rescanning the whole map, or keeping
// its row maxima) and the block-indexed form against a brute-force suppress-and-scan reference, the
// block layout, ties and the suppression rectangle at its limits.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <vector>

#include "matching/pattern_matching.h"

using namespace templateMatching;

namespace {

// Values fall in [-1, 1), so the fill value -1 used for suppression is never above an original
// cell. The generator comes in by reference: each call moves it on, and the fixed seeds in the
// tests make the maps repeat from run to run.
cv::Mat RandomMap(int rows, int cols, cv::RNG& rng) {
  cv::Mat m(rows, cols, CV_32FC1);
  rng.fill(m, cv::RNG::UNIFORM, -1.0, 1.0);
  return m;
}

// Fills the suppression rectangle cell by cell and scans for the first
// largest cell in row order.
struct BruteForcePeaks {
  // Next writes into these pixels, and copying a cv::Mat header shares them, so a caller hands in
  // a clone.
  cv::Mat map;
  // Suppresses around the peak passed in, then rescans everything. The map keeps its earlier
  // suppressions, so repeated calls walk down the peaks.
  cv::Point Next(cv::Point peak, cv::Size templ, double maxOverlap, double* value) {
    const double k = 1 - maxOverlap;
    // The casts cut toward zero and the size is cut separately from the origin. Peak (10, 10) with
    // template 8 x 6 and overlap 0 gives origin (2, 4) and size 16 x 12: columns 2 to 17, rows 4
    // to 15, one cell less past the peak than before it.
    const int x0 = static_cast<int>(peak.x - templ.width * k), y0 = static_cast<int>(peak.y - templ.height * k);
    const int w = static_cast<int>((2 * templ.width) * k), h = static_cast<int>((2 * templ.height) * k);
    // The end is counted from the unclipped origin; counting it from the clipped one would push
    // the rectangle too far right or down for a peak near the left or top edge.
    for (int y = std::max(y0, 0); y < std::min(y0 + h, map.rows); ++y)
      for (int x = std::max(x0, 0); x < std::min(x0 + w, map.cols); ++x) map.at<float>(y, x) = -1.f;
    return First(value);
  }
  // The strict comparison keeps the earliest of equal cells. On a map filled with -1 nothing beats
  // the starting cell, so the result is (0, 0) with value -1.
  cv::Point First(double* value) const {
    cv::Point best(0, 0);
    for (int y = 0; y < map.rows; ++y)
      for (int x = 0; x < map.cols; ++x)
        if (map.at<float>(y, x) > map.at<float>(best)) best = cv::Point(x, y);
    *value = map.at<float>(best);
    return best;
  }
};

// The plain form's next peak on a map whose row maxima are taken first.
cv::Point PlainNext(cv::Mat& map, cv::Point peak, cv::Size templ, double& value, double maxOverlap) {
  std::vector<float> rowMaxima(static_cast<size_t>(map.rows));
  double first;
  // The maxima have to describe the map before suppression, so they are taken here. The location
  // and value found are dropped, since the caller names the peak to suppress.
  MaxLoc(map, rowMaxima.data(), first);
  return GetNextMaxLoc(map, peak, templ, value, maxOverlap, rowMaxima.data());
}

}  // namespace

TEST(MaxLoc, EqualsOpenCVsMinMaxLocWithTiesAndViews) {
  // Maps of every row length up to past two 256-bit vectors, with values from
  // a few levels so that the maximum repeats within and across rows, maps of
  // one value, and views into wider maps.
  cv::RNG rng(8);
  // A 256-bit vector holds 8 floats, so 1 to 20 columns cover rows shorter than one vector, exact
  // multiples at 8 and 16, and remainders after one and two vectors.
  for (int cols = 1; cols <= 20; ++cols) {
    for (int rows = 1; rows <= 4; ++rows) {
      for (int kind = 0; kind < 3; ++kind) {
        SCOPED_TRACE(testing::Message() << cols << "x" << rows << " kind " << kind);
        // The three spare columns let the view below start at column 2 and still leave one column
        // to its right, so its rows are not contiguous in memory.
        cv::Mat whole(rows, cols + 3, CV_32FC1);
        for (int y = 0; y < rows; ++y) {
          for (int x = 0; x < cols + 3; ++x) {
            const int level = rng.uniform(0, 4);
            // Kind 2 has only the values 0 to -3, so a scan that started from 0 or -1 instead of
            // from a cell of the map would report a maximum that is not there.
            whole.at<float>(y, x) = kind == 0 ? level * 0.25f : kind == 1 ? 0.5f : -level;
          }
        }
        const cv::Mat map = kind == 2 ? whole(cv::Rect(2, 0, cols, rows)) : whole(cv::Rect(0, 0, cols, rows)).clone();
        double expected, value;
        cv::Point expectedLoc;
        cv::minMaxLoc(map, nullptr, &expected, nullptr, &expectedLoc);
        const cv::Point loc = MaxLoc(map, value);
        ASSERT_EQ(loc, expectedLoc);
        ASSERT_EQ(value, expected);
        // The form that keeps the row maxima, and the maxima it keeps.
        std::vector<float> rowMaxima(static_cast<size_t>(rows));
        ASSERT_EQ(MaxLoc(map, rowMaxima.data(), value), expectedLoc);
        ASSERT_EQ(value, expected);
        for (int y = 0; y < rows; ++y) {
          double rowMax;
          cv::minMaxLoc(map.row(y), nullptr, &rowMax);
          // Widening a float to double is exact, so equality needs no tolerance.
          ASSERT_EQ(rowMaxima[y], rowMax) << y;
        }
      }
    }
  }
}

TEST(GetNextMaxLoc, EveryFormFollowsTheSuppressAndScanReference) {
  // Template 2 x 2 with overlap 0.9 gives a size of trunc(0.4) = 0: nothing is suppressed and the
  // same peak returns at every step. At the other end, template 6 x 5 on the 11 x 9 map fills 12 x
  // 10 cells, so a peak at (5, 4) empties the map at once.
  struct Case {
    cv::Size map, templ;
    double maxOverlap;
  } cases[] = {
      {{40, 30}, {3, 3}, 0.0},   {{97, 61}, {5, 4}, 0.1},   {{64, 48}, {8, 6}, 0.0}, {{120, 90}, {7, 9}, 0.5},
      {{50, 200}, {4, 11}, 0.3}, {{11, 9}, {6, 5}, 0.0},    {{33, 17}, {2, 2}, 0.9}, {{200, 150}, {10, 10}, 0.1},
      {{25, 25}, {1, 1}, 0.0},   {{81, 80}, {20, 20}, 0.0},
  };
  cv::RNG rng(7);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.map << " template " << c.templ << " overlap " << c.maxOverlap);
    const cv::Mat original = RandomMap(c.map.height, c.map.width, rng);
    // Every form suppresses in its own clone; on a shared map one form's fill would change what
    // the next one finds.
    BruteForcePeaks ref{original.clone()};
    cv::Mat plain = original.clone();
    cv::Mat rescanned = original.clone();  // the five-argument form's
    cv::Mat indexed = original.clone();
    // The index shares the pixels of this clone, so the same pair has to be passed to each indexed
    // call below.
    s_BlockMax blockMax(indexed, c.templ);

    double refValue, plainValue, rescannedValue, blockValue;
    cv::Point refPeak = ref.First(&refValue);
    cv::Point rescannedPeak;
    cv::minMaxLoc(rescanned, nullptr, &rescannedValue, nullptr, &rescannedPeak);
    cv::Point blockPeak = blockMax.GetGlobalMaxLoc(blockValue);
    std::vector<float> rowMaxima(static_cast<size_t>(c.map.height));
    cv::Point plainPeak = MaxLoc(plain, rowMaxima.data(), plainValue);
    for (int step = 0; step < 30; ++step) {
      SCOPED_TRACE(step);
      ASSERT_EQ(plainValue, refValue);
      ASSERT_EQ(rescannedValue, refValue);
      ASSERT_EQ(blockValue, refValue);
      // Values are compared before this exit and positions after it: among equal cells the
      // reference takes the first in row order, while the index prefers a later block.
      if (refValue == -1.0) break;  // all suppressed: the -1 cells tie
      ASSERT_EQ(plainPeak, refPeak);
      ASSERT_EQ(rescannedPeak, refPeak);
      ASSERT_EQ(blockPeak, refPeak);
      // Each form continues from its own peak, which the assertions above have just shown to be
      // the common one.
      refPeak = ref.Next(refPeak, c.templ, c.maxOverlap, &refValue);
      plainPeak = GetNextMaxLoc(plain, plainPeak, c.templ, plainValue, c.maxOverlap, rowMaxima.data());
      rescannedPeak = GetNextMaxLoc(rescanned, rescannedPeak, c.templ, rescannedValue, c.maxOverlap);
      blockPeak = GetNextMaxLoc(indexed, blockPeak, c.templ, blockValue, c.maxOverlap, blockMax);
    }
    // Comparing whole maps also catches a wrongly filled or spared cell that never came up as a
    // peak.
    EXPECT_EQ(cv::norm(plain, ref.map, cv::NORM_INF), 0.0);
    EXPECT_EQ(cv::norm(rescanned, ref.map, cv::NORM_INF), 0.0);
    EXPECT_EQ(cv::norm(indexed, ref.map, cv::NORM_INF), 0.0);
  }
}

// Blocks are twice the template each way. A 30 x 20 map holds 2 x 2 of them and leaves 6 columns
// and 4 rows; the right strip takes the full height with the corner, and the bottom strip stops at
// column 24, so no cell is in two blocks.
TEST(BlockMax, GridThenRightStripThenBottomStrip) {
  // Template 6 x 4: blocks of 12 x 8.
  struct Case {
    const char* what;
    cv::Size map;
    std::vector<cv::Rect> blocks;
  } cases[] = {
      {"narrower than a block", {11, 40}, {}},
      {"lower than a block", {40, 7}, {}},
      {"exact division", {24, 16}, {{0, 0, 12, 8}, {12, 0, 12, 8}, {0, 8, 12, 8}, {12, 8, 12, 8}}},
      {"columns left over", {30, 16}, {{0, 0, 12, 8}, {12, 0, 12, 8}, {0, 8, 12, 8}, {12, 8, 12, 8}, {24, 0, 6, 16}}},
      {"rows left over", {24, 20}, {{0, 0, 12, 8}, {12, 0, 12, 8}, {0, 8, 12, 8}, {12, 8, 12, 8}, {0, 16, 24, 4}}},
      {"both left over",
       {30, 20},
       {{0, 0, 12, 8}, {12, 0, 12, 8}, {0, 8, 12, 8}, {12, 8, 12, 8}, {24, 0, 6, 20}, {0, 16, 24, 4}}},
      {"one block and both strips", {13, 9}, {{0, 0, 12, 8}, {12, 0, 1, 9}, {0, 8, 12, 1}}},
  };
  cv::RNG rng(11);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const cv::Mat map = RandomMap(c.map.height, c.map.width, rng);
    const s_BlockMax index(map, cv::Size(6, 4));
    EXPECT_EQ(index.scoreMap.data, map.data);  // shares the pixels
    ASSERT_EQ(index.blocks.size(), c.blocks.size());
    for (size_t i = 0; i < c.blocks.size(); ++i) {
      SCOPED_TRACE(i);
      const s_BlockMax::Block& block = index.blocks[i];
      EXPECT_EQ(block.rect, c.blocks[i]);
      double value;
      cv::Point loc;
      cv::minMaxLoc(map(c.blocks[i]), nullptr, &value, nullptr, &loc);
      EXPECT_EQ(block.maxValue, value);
      // minMaxLoc counts from the corner of the view, whereas the block stores its location in map
      // coordinates, hence the added corner.
      EXPECT_EQ(block.maxLoc, loc + c.blocks[i].tl());
    }
  }
}

// In each case the first point also comes first in row order, so a plain scan would choose the
// other cell.
TEST(BlockMax, EqualMaximaGoToTheLaterBlock) {
  // Map 30 x 20, template 6 x 4: grid blocks 0..3, right strip 4, bottom strip 5.
  struct Case {
    const char* what;
    cv::Point first, second;
  } cases[] = {
      {"grid blocks", {2, 3}, {20, 12}},
      {"grid block and right strip", {13, 1}, {27, 18}},
      {"right and bottom strip", {26, 2}, {5, 18}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    cv::Mat map(20, 30, CV_32FC1, cv::Scalar(0.f));
    map.at<float>(c.first) = 0.75f;
    map.at<float>(c.second) = 0.75f;
    s_BlockMax index(map, cv::Size(6, 4));
    double value = 0;
    EXPECT_EQ(index.GetGlobalMaxLoc(value), c.second);
    EXPECT_EQ(value, 0.75);
  }
}

// From 1 upwards, 1 - maxOverlap is zero or negative and the rectangle has no area; with NaN no
// size can be computed. The same peak then comes back with its value, so a loop over peaks makes
// no progress.
TEST(GetNextMaxLoc, OverlapOfOneOrMoreOrNaNSuppressesNothing) {
  cv::RNG rng(13);
  const cv::Mat original = RandomMap(40, 50, rng);
  double top;
  cv::Point peak;
  cv::minMaxLoc(original, nullptr, &top, nullptr, &peak);
  for (const double maxOverlap :
       {1.0, 1.5, 3.0, 1e300, std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()}) {
    SCOPED_TRACE(maxOverlap);
    cv::Mat plain = original.clone();
    double value = 0;
    EXPECT_EQ(PlainNext(plain, peak, cv::Size(5, 5), value, maxOverlap), peak);
    EXPECT_EQ(value, top);
    cv::Mat indexed = original.clone();
    s_BlockMax index(indexed, cv::Size(5, 5));
    EXPECT_EQ(GetNextMaxLoc(indexed, peak, cv::Size(5, 5), value, maxOverlap, index), peak);
    EXPECT_EQ(value, top);
    EXPECT_EQ(cv::norm(plain, original, cv::NORM_INF), 0.0);
    EXPECT_EQ(cv::norm(indexed, original, cv::NORM_INF), 0.0);
  }
}

TEST(GetNextMaxLoc, SuppressionRectangleIsClippedAtTheMapEdges) {
  // Peak (1, 2), template 5 x 4, overlap 0.1: origin (trunc(1 - 4.5),
  // trunc(2 - 3.6)) = (-3, -1), size (trunc(9.0), trunc(7.2)) = 9 x 7, so
  // columns 0..5 and rows 0..5 are filled.
  cv::RNG rng(17);
  const cv::Mat original = RandomMap(24, 30, rng);
  cv::Mat expected = original.clone();
  // The ends follow from the unclipped origin: -3 + 9 = 6 columns and -1 + 7 = 6 rows.
  expected(cv::Rect(0, 0, 6, 6)).setTo(-1.f);
  double value;
  cv::Point expectedPeak;
  cv::minMaxLoc(expected, nullptr, &value, nullptr, &expectedPeak);

  cv::Mat plain = original.clone();
  double plainValue = 0;
  EXPECT_EQ(PlainNext(plain, cv::Point(1, 2), cv::Size(5, 4), plainValue, 0.1), expectedPeak);
  EXPECT_EQ(plainValue, value);
  EXPECT_EQ(cv::norm(plain, expected, cv::NORM_INF), 0.0);

  cv::Mat indexed = original.clone();
  // Blocks are 10 x 8 here, so the filled cells all lie in the first block and the maxima of the
  // others stay valid.
  s_BlockMax index(indexed, cv::Size(5, 4));
  double blockValue = 0;
  EXPECT_EQ(GetNextMaxLoc(indexed, cv::Point(1, 2), cv::Size(5, 4), blockValue, 0.1, index), expectedPeak);
  EXPECT_EQ(blockValue, value);
  EXPECT_EQ(cv::norm(indexed, expected, cv::NORM_INF), 0.0);
}

TEST(GetNextMaxLoc, FullySuppressedMapReturnsTheFillValue) {
  cv::RNG rng(19);
  cv::Mat map = RandomMap(6, 8, rng);
  double value = 0;
  // The returned location is ignored, as all cells tie at -1.
  PlainNext(map, cv::Point(4, 3), cv::Size(5, 5), value, 0.0);  // (-1, -2) .. (8, 7)
  EXPECT_EQ(value, -1.0);
}

TEST(GetNextMaxLoc, HugelyNegativeOverlapSuppressesTheWholeMap) {
  // 1 - maxOverlap times the template size leaves int far behind; the
  // rectangle covers every map.
  cv::RNG rng(23);
  const cv::Mat original = RandomMap(30, 40, rng);
  // With -1e9 the rectangle is already about 6e9 cells wide, past the int limit of 2147483647;
  // with minus infinity the factor itself is infinite.
  for (const double maxOverlap : {-1e9, -1e300, -std::numeric_limits<double>::infinity()}) {
    SCOPED_TRACE(maxOverlap);
    cv::Mat plain = original.clone();
    double value = 0;
    // The peak sits in the top right corner, and in the bottom left one for the indexed form, so
    // the fill has to cross the whole map in both directions.
    PlainNext(plain, cv::Point(39, 0), cv::Size(3, 3), value, maxOverlap);
    EXPECT_EQ(value, -1.0);
    EXPECT_EQ(cv::norm(plain, cv::Mat(original.size(), CV_32FC1, cv::Scalar(-1.0)), cv::NORM_INF), 0.0);
    cv::Mat indexed = original.clone();
    s_BlockMax index(indexed, cv::Size(3, 3));
    GetNextMaxLoc(indexed, cv::Point(0, 29), cv::Size(3, 3), value, maxOverlap, index);
    EXPECT_EQ(value, -1.0);
  }
}
