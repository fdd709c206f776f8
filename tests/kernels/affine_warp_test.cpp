// The search's own bilinear warp gives the bytes of cv::warpAffine with the
// same matrix, size, interpolation and constant border.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "matching/pattern_matching.h"
#include "support/guarded_buffer.h"
#include "support/test_scenes.h"

using namespace templateMatching;
using corvina_test::RandomImage;

namespace {

// Number of destination pixels where our warps, the scalar one and that of
// every kernel set this processor runs, from the source and from its tap
// quads (`quads`, or quads made here), differ from the library's.
int Mismatches(const cv::Mat& src, const cv::Matx23d& m, cv::Size size, uint8_t border,
               const uint8_t* quads = nullptr) {
  std::vector<uint8_t> made;
  if (quads == nullptr) {
    made.resize(4 * static_cast<size_t>(std::max(src.rows - 1, 0)) * src.cols + 1);
    WarpTapQuads(src, made.data());
    quads = made.data();
  }
  cv::Mat library, ours;
  cv::warpAffine(src, library, m, size, cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar(border));
  int count = 0;
  // Each warp writes over the complement of the library's bytes, so that a
  // pixel it leaves unwritten differs too.
  const auto compare = [&](const auto& warp) {
    cv::bitwise_not(library, ours);
    warp();
    if (ours.size() != library.size() || ours.type() != library.type()) return -1;
    return cv::countNonZero(ours != library);
  };
  count += compare([&] { WarpAffineLinear8uScalar(src, ours, m, size, border); });
  for (const KernelSet& kernels : AvailableKernelSets()) {
    count += compare([&] { WarpAffineLinear8u(src, ours, m, size, border, kernels); });
    count += compare([&] { WarpAffineLinear8u(src, quads, ours, m, size, border, kernels); });
  }
  return count;
}

}  // namespace

TEST(AffineWarp, TurnsAndShiftsLikeTheLibrary) {
  cv::RNG rng(2027);
  const cv::Size sources[] = {{1, 1}, {1, 9}, {9, 1}, {2, 2}, {38, 38}, {70, 45}, {117, 120}, {255, 3}};
  int cases = 0;
  for (const cv::Size source : sources) {
    const cv::Mat src = RandomImage(source.height, source.width, rng);
    for (int i = 0; i < 60; ++i) {
      // Angles over the whole circle, with the quarter turns and tiny turns
      // among them; centres and shifts at arbitrary fractions of a pixel.
      double angle = rng.uniform(-180.0, 180.0);
      if (i % 10 == 0) angle = 90.0 * (i / 10 % 4);
      if (i % 10 == 1) angle = rng.uniform(-1e-3, 1e-3);
      const cv::Point2f centre(static_cast<float>(rng.uniform(-2.0, source.width + 2.0)),
                               static_cast<float>(rng.uniform(-2.0, source.height + 2.0)));
      cv::Matx23d m = cv::getRotationMatrix2D(centre, angle, i % 7 == 3 ? rng.uniform(0.5, 2.0) : 1.0);
      m(0, 2) += rng.uniform(-3.0, 3.0);
      m(1, 2) += rng.uniform(-3.0, 3.0);
      // Destinations smaller than, equal to and larger than the source.
      const cv::Size size(std::max(1, source.width + rng.uniform(-source.width / 2, 40)),
                          std::max(1, source.height + rng.uniform(-source.height / 2, 40)));
      const uint8_t border = static_cast<uint8_t>(i % 3 == 0 ? 0 : (i % 3 == 1 ? 255 : rng.uniform(0, 256)));
      ASSERT_EQ(Mismatches(src, m, size, border), 0)
          << "source " << source << " angle " << angle << " centre " << centre << " size " << size;
      ++cases;
    }
  }
  EXPECT_EQ(cases, 480);
}

TEST(AffineWarp, WholePixelShiftsAndTheEdgesOfTheSource) {
  // Integer and half-pixel shifts, and windows that reach past every edge or
  // lie wholly outside, where every pixel is the border value.
  cv::RNG rng(7);
  const cv::Mat src = RandomImage(40, 50, rng);
  for (const double tx : {0.0, -3.0, 3.0, 0.5, -0.5, 47.25, -49.75, 60.0, -1000.0}) {
    for (const double ty : {0.0, 2.0, -0.5, 38.5, -45.0, 1000.0}) {
      SCOPED_TRACE(testing::Message() << tx << ", " << ty);
      const cv::Matx23d shift(1, 0, tx, 0, 1, ty);
      EXPECT_EQ(Mismatches(src, shift, cv::Size(44, 46), 0), 0);
      EXPECT_EQ(Mismatches(src, shift, cv::Size(3, 2), 200), 0);
    }
  }
}

TEST(AffineWarp, EdgesCrossedAtEveryPixelOfAVectorStep) {
  // Rows wholly inside the source, rows that cross an edge and rows wholly
  // outside in one destination: each edge of the source is put at every
  // destination column or row near a vector step's pixels, so that a step
  // holds pixels inside, across the edge and outside in every mix, in rows of
  // every tail length. Slight turns make the crossing move along the
  // destination.
  cv::RNG rng(12);
  const cv::Mat src = RandomImage(37, 45, rng);
  int cases = 0;
  for (const double angle : {0.0, 0.4, -0.6, 180.3, 89.8}) {
    for (int width = 4; width <= 40; width += 3) {
      for (int edge = -2; edge <= width + 1; ++edge) {
        const cv::Matx23d m = cv::getRotationMatrix2D(cv::Point2f(22.3f, 18.6f), angle, 1.0);
        // The source's left edge, then its right edge, near destination column `edge`.
        for (const double tx : {edge + 0.375, edge - src.cols - 0.625}) {
          const cv::Matx23d shifted(m(0, 0), m(0, 1), m(0, 2) + tx, m(1, 0), m(1, 1), m(1, 2) + 0.25 * edge);
          ASSERT_EQ(Mismatches(src, shifted, cv::Size(width, 9), 201), 0) << angle << " " << width << " " << tx;
          // The same along a destination column, against the top and bottom edges.
          const cv::Matx23d down(m(0, 0), m(0, 1), m(0, 2) + 0.25 * edge, m(1, 0), m(1, 1),
                                 m(1, 2) + (tx > 0 ? tx : edge - src.rows - 0.625));
          ASSERT_EQ(Mismatches(src, down, cv::Size(width, width + 2), 3), 0) << angle << " " << width << " " << tx;
          ++cases;
        }
      }
    }
  }
  EXPECT_GT(cases, 1000);
}

TEST(AffineWarp, DegenerateAndFarReachingMatrices) {
  cv::RNG rng(8);
  const cv::Mat src = RandomImage(30, 30, rng);
  const cv::Matx23d cases[] = {
      cv::Matx23d(0, 0, 5, 0, 0, 5),           // singular: the library maps every pixel to the origin
      cv::Matx23d(1, 0, 1e7, 0, 1, 0),         // far outside the fixed point's range
      cv::Matx23d(1e-7, 0, 0, 0, 1e-7, 0),     // shrinks to nothing
      cv::Matx23d(1e4, 0, -3e5, 0, 1e4, 3e5),  // enlarges past the range
      cv::Matx23d(-1, 0, 29, 0, -1, 29),       // the half turn, on whole pixels
  };
  for (const cv::Matx23d& m : cases) {
    SCOPED_TRACE(testing::Message() << cv::Mat(m));
    EXPECT_EQ(Mismatches(src, m, cv::Size(33, 31), 9), 0);
  }
}

TEST(AffineWarp, SearchWindowsAndRotatedLevels) {
  // The two warps the search makes: windows of the template's size plus 6
  // around a turned corner, and whole levels turned about their centre into
  // the rotation size, for both template sizes of the benchmarks.
  const cv::Mat level = corvina_test::TexturedScene(112, 112, 3);
  cv::RNG rng(9);
  for (int i = 0; i < 200; ++i) {
    const double angle = rng.uniform(-180.0, 180.0);
    const cv::Point2f centre((level.cols - 1) * 0.5f, (level.rows - 1) * 0.5f);
    cv::Matx23d m = cv::getRotationMatrix2D(centre, angle, 1.0);
    const cv::Point2f corner(static_cast<float>(rng.uniform(-8.0, 120.0)),
                             static_cast<float>(rng.uniform(-8.0, 120.0)));
    m(0, 2) -= corner.x - 3;
    m(1, 2) -= corner.y - 3;
    ASSERT_EQ(Mismatches(level, m, cv::Size(38, 38), 0), 0) << angle << " " << corner;

    const cv::Size size = GetBestRotationSize(level.size(), cv::Size(16, 16), angle);
    cv::Matx23d turn = cv::getRotationMatrix2D(centre, angle, 1.0);
    turn(0, 2) += (size.width - 1) * 0.5f - centre.x;
    turn(1, 2) += (size.height - 1) * 0.5f - centre.y;
    ASSERT_EQ(Mismatches(level, turn, size, 255), 0) << angle;
  }
}

TEST(AffineWarp, SidesAtTheLibrarysLimitAndViewsOfLargerImages) {
  // The library takes source sides up to 2^15 - 2 and refuses longer ones;
  // destinations may be longer. A view's
  // rows are a step apart that is not its width.
  cv::RNG rng(10);
  const cv::Mat wide = RandomImage(3, SHRT_MAX - 1, rng);
  for (const double tx : {-32700.25, -32760.5, -32766.0, 40.0}) {
    SCOPED_TRACE(tx);
    EXPECT_EQ(Mismatches(wide, cv::Matx23d(1, 0, tx, 0, 1, 0.5), cv::Size(64, 3), 7), 0);
    EXPECT_EQ(Mismatches(wide.t(), cv::Matx23d(1, 0, 0.5, 0, 1, tx), cv::Size(3, 64), 7), 0);
  }
  const cv::Mat wider = RandomImage(3, SHRT_MAX, rng);
  cv::Mat out;
  EXPECT_THROW(WarpAffineLinear8u(wider, out, cv::Matx23d(1, 0, 0, 0, 1, 0), cv::Size(8, 3), 0), cv::Exception);
  EXPECT_EQ(Mismatches(wide(cv::Rect(0, 0, 50, 3)), cv::Matx23d(0.5, 0, 0, 0, 1, 0), cv::Size(40000, 3), 7), 0);

  const cv::Mat large = RandomImage(80, 90, rng);
  const cv::Mat view = large(cv::Rect(13, 7, 41, 37));
  cv::Matx23d m = cv::getRotationMatrix2D(cv::Point2f(20.3f, 17.8f), 33.0, 1.0);
  EXPECT_EQ(Mismatches(view, m, cv::Size(45, 40), 0), 0);
}

TEST(AffineWarp, TouchesNothingOutsideItsImages) {
  // Sources, tap quads and destinations whose bytes end, or begin, at an
  // inaccessible page: a vector read or write past the last one or before
  // the first faults. Turns and shifts put taps on every edge, the last
  // column and row among them; destination widths are and are not multiples
  // of the vector steps.
  cv::RNG rng(11);
  const cv::Size sources[] = {{38, 38}, {9, 8}, {17, 3}, {8, 2}, {64, 5}};
  for (const cv::Size source : sources) {
    for (const bool atEnd : {true, false}) {
      GuardedBuffer<uint8_t> pixels(static_cast<size_t>(source.area()), atEnd);
      GuardedBuffer<uint8_t> quads(4 * static_cast<size_t>(source.height - 1) * source.width, atEnd);
      ASSERT_NE(pixels.data(), nullptr);
      ASSERT_NE(quads.data(), nullptr);
      cv::Mat src(source, CV_8UC1, pixels.data());
      rng.fill(src, cv::RNG::UNIFORM, 0, 256);
      WarpTapQuads(src, quads.data());
      for (int i = 0; i < 40; ++i) {
        const double angle = i % 4 == 0 ? 90.0 * (i / 4 % 4) : rng.uniform(-180.0, 180.0);
        const cv::Point2f centre(static_cast<float>(rng.uniform(0.0, source.width - 1.0)),
                                 static_cast<float>(rng.uniform(0.0, source.height - 1.0)));
        cv::Matx23d m = cv::getRotationMatrix2D(centre, angle, 1.0);
        m(0, 2) += rng.uniform(-2.0, 2.0);
        m(1, 2) += rng.uniform(-2.0, 2.0);
        const cv::Size size(source.width + rng.uniform(0, 12), source.height + rng.uniform(0, 12));
        ASSERT_EQ(Mismatches(src, m, size, 77, quads.data()), 0) << source << " " << atEnd << " " << angle;
        // A destination of the right size is written in place.
        GuardedBuffer<uint8_t> outPixels(static_cast<size_t>(size.area()), atEnd);
        ASSERT_NE(outPixels.data(), nullptr);
        cv::Mat library, out(size, CV_8UC1, outPixels.data());
        cv::warpAffine(src, library, m, size, cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar(77));
        for (const KernelSet& kernels : AvailableKernelSets()) {
          cv::bitwise_not(library, out);  // a pixel left unwritten differs
          WarpAffineLinear8u(src, quads.data(), out, m, size, 77, kernels);
          ASSERT_EQ(out.data, outPixels.data());
          ASSERT_EQ(cv::countNonZero(out != library), 0) << kernels.name << " " << size;
        }
      }
      // The identity reads every pixel, the last one through the vector path.
      EXPECT_EQ(Mismatches(src, cv::Matx23d(1, 0, 0, 0, 1, 0), source, 0, quads.data()), 0) << source << " " << atEnd;
    }
  }
}
