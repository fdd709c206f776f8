// Targets at the border of the frame are found as reliably as inside it: the
// exact template, learned at an edge or in a corner of a photograph, is found
// where it was learned by a process call centred on it, at every size; so is
// a template as large as the frame.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include <corvina/matcher_api.h>
#include <corvina/pattern_matcher.h>
#include "support/handle_helpers.h"
#include "support/test_scenes.h"

using namespace templateMatching;
using corvina_test::CreateHandle;
using corvina_test::FrameBuffer;
using corvina_test::Handle;
using corvina_test::Output;
using corvina_test::StatusAt;

namespace {

// A binary PPM of the test data as the library's grey.
cv::Mat Photograph(const char* name) {
  std::ifstream in(std::string(CORVINA_TEST_DATA) + "/" + name, std::ios::binary);
  std::string magic;
  int w = 0, h = 0, maxValue = 0;
  in >> magic >> w >> h >> maxValue;
  in.get();
  cv::Mat rgb(h, w, CV_8UC3);
  in.read(reinterpret_cast<char*>(rgb.data), static_cast<std::streamsize>(rgb.total() * 3));
  EXPECT_TRUE(in && magic == "P6" && maxValue == 255) << name;
  return corvina_test::GreyOf(rgb);
}

const cv::Mat& Photographs(int i) {
  static const cv::Mat photos[] = {Photograph("astronaut.ppm"), Photograph("chelsea.ppm"), Photograph("coffee.ppm")};
  return photos[i % 3];
}

// Whether a process call centred (a little off) on `templ`, learned from the
// same frame, reports a target within half a pixel of it.
bool FoundWhereLearned(const Handle& h, const FrameBuffer& frame, tagRect32S templ) {
  Matcher_SetTemplate(h.get(), frame.frame(), templ);
  const float cx = templ.x + templ.width / 2.f, cy = templ.y + templ.height / 2.f;
  tagObjectStatus status =
      StatusAt(cx + 0.3f, cy - 0.6f, static_cast<float>(templ.width), static_cast<float>(templ.height));
  Output out;
  Matcher_Process(h.get(), frame.frame(), &status, &out.record);
  for (int i = 0; i < std::min(out.record.targetCount, 6); ++i) {
    if (std::abs(out.targets[i].centerX - cx) <= 0.5f && std::abs(out.targets[i].centerY - cy) <= 0.5f) return true;
  }
  return false;
}

constexpr int kSides[] = {16, 24, 32, 48, 64, 96, 128};

}  // namespace

// Per side, 48 templates: the four corners and a point of every edge of each
// photograph (the extractors keep the last column and row out of every
// region, so the frame's usable part ends one pixel before its size), and as
// many inside it, where the search has always found them.
TEST(EdgeTargets, TemplatesAtTheBorderAreFoundWhereTheyWereLearned) {
  Handle h = CreateHandle();
  for (const int side : kSides) {
    int missedAtBorder = 0, missedInside = 0, cases = 0;
    for (int p = 0; p < 3; ++p) {
      const cv::Mat& photo = Photographs(p);
      const FrameBuffer frame(photo, PIXEL_FMT_Y8);
      const int right = photo.cols - 1 - side, bottom = photo.rows - 1 - side;
      // Edge points move with the photograph and the side, so that they fall
      // on odd and even pixels.
      const int along = 7 + 37 * p + side / 3, across = 3 + 23 * p + side / 5;
      const cv::Point border[] = {{0, 0},
                                  {right, 0},
                                  {0, bottom},
                                  {right, bottom},
                                  {0, along % bottom},
                                  {right, (along + 11) % bottom},
                                  {(along + 5) % right, 0},
                                  {(along + 2) % right, bottom},
                                  {0, across % bottom},
                                  {right, (across + 1) % bottom},
                                  {(across + 8) % right, 0},
                                  {(across + 1) % right, bottom},
                                  {0, bottom / 2},
                                  {right, bottom / 2 + 1},
                                  {right / 2 + 1, 0},
                                  {right / 2, bottom}};
      for (const cv::Point& at : border) {
        ++cases;
        const tagRect32S templ{at.x, at.y, side, side};
        // A point at least 5 pixels from every edge.
        const tagRect32S inside{5 + at.x * (right - 10) / right, 5 + at.y * (bottom - 10) / bottom, side, side};
        if (!FoundWhereLearned(h, frame, templ)) {
          ++missedAtBorder;
          ADD_FAILURE() << "side " << side << ", photograph " << p << ", template at (" << at.x << ", " << at.y << ")";
        }
        if (!FoundWhereLearned(h, frame, inside)) {
          ++missedInside;
          ADD_FAILURE() << "side " << side << ", photograph " << p << ", template at (" << inside.x << ", " << inside.y
                        << ")";
        }
      }
    }
    EXPECT_EQ(missedAtBorder, 0) << "side " << side << ": missed at the border in " << missedAtBorder << " of "
                                 << cases;
    EXPECT_EQ(missedInside, 0) << "side " << side << ": missed inside in " << missedInside << " of " << cases;
  }
}

// Frames cut from the photographs at every side, each learned whole: the
// template is the frame's usable part, and the process call finds it there.
TEST(EdgeTargets, ATemplateAsLargeAsTheFrameIsFound) {
  Handle h = CreateHandle();
  for (const int side : kSides) {
    int missed = 0;
    for (int p = 0; p < 6; ++p) {
      const cv::Mat& photo = Photographs(p);
      const int x = (13 * p + 3) % (photo.cols - side), y = (29 * p + 1) % (photo.rows - side);
      const cv::Mat cut = photo(cv::Rect(x, y, side + 1, side + 1)).clone();
      const FrameBuffer frame(cut, PIXEL_FMT_Y8);
      missed += !FoundWhereLearned(h, frame, tagRect32S{0, 0, side, side});
    }
    EXPECT_EQ(missed, 0) << "side " << side << ": missed in " << missed << " of 6";
  }
}

// Templates that the coarse levels cannot place, cut from the photographs at
// their border and inside them:
// - on an edge or a stripe of the scene, the coarse level places them
//   anywhere along it, and the finest layer's map around that place holds a
//   strong local best with the true placement up to 7 pixels past the map,
//   where the scores along the stripe lead;
// - nearly flat ones (a deviation of a grey level or less) have coarse
//   levels that vary by less than a grey level, or not at all, and the
//   search starts below those levels.
TEST(EdgeTargets, TemplatesTheCoarseLevelsCannotPlaceAreFound) {
  const struct Case {
    bool nearlyFlat;
    int photograph;
    cv::Rect frame;  // cut from the photograph
    int side;
    cv::Point at;  // in the frame
  } cases[] = {
      {false, 2, {25, 0, 124, 213}, 24, {46, 188}},  {false, 2, {147, 0, 100, 213}, 24, {13, 188}},
      {false, 2, {117, 0, 40, 213}, 24, {13, 188}},  {false, 2, {71, 0, 160, 213}, 24, {86, 188}},
      {false, 2, {106, 3, 162, 205}, 24, {68, 13}},  {false, 2, {4, 0, 242, 213}, 24, {71, 182}},
      {false, 2, {120, 0, 110, 213}, 32, {20, 10}},  {true, 0, {0, 144, 320, 176}, 24, {295, 67}},
      {true, 0, {34, 13, 196, 280}, 24, {171, 223}}, {true, 0, {177, 36, 124, 284}, 24, {58, 259}},
      {true, 0, {253, 72, 50, 201}, 24, {5, 110}},   {true, 0, {55, 188, 264, 41}, 32, {231, 7}},
      {true, 0, {92, 24, 216, 293}, 24, {124, 268}}, {true, 0, {144, 37, 168, 277}, 24, {86, 252}},
  };
  Handle h = CreateHandle();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.side << " px at " << c.at << " of " << c.frame << " of photograph "
                                    << c.photograph);
    const cv::Mat cut = Photographs(c.photograph)(c.frame).clone();
    cv::Scalar mean, deviation;
    cv::meanStdDev(cut(cv::Rect(c.at, cv::Size(c.side, c.side))), mean, deviation);
    EXPECT_EQ(deviation[0] <= 1.0, c.nearlyFlat);
    const FrameBuffer frame(cut, PIXEL_FMT_Y8);
    EXPECT_TRUE(FoundWhereLearned(h, frame, tagRect32S{c.at.x, c.at.y, c.side, c.side}));
  }
}

namespace {

// Whether a target of a template of `size` lies on the image of `image`
// columns and rows: its turned rectangle's bounding box within the image, up
// to the pixel either way by which a turned rectangle's pixels reach past the
// centres of its corner pixels.
bool OnTheImage(const tagMatcherTarget& t, cv::Size size, cv::Size image) {
  const double a = t.angle * CV_PI / 180, c = std::abs(std::cos(a)), s = std::abs(std::sin(a));
  const double halfW = (size.width * c + size.height * s) / 2, halfH = (size.width * s + size.height * c) / 2;
  const double slack = t.angle == 0 ? 0 : 1;
  return t.centerX - halfW >= -slack && t.centerY - halfH >= -slack && t.centerX + halfW <= image.width + slack &&
         t.centerY + halfH <= image.height + slack;
}

}  // namespace

// A template dark on one side, whose textured side lies at a border of the
// image with the dark side beyond it, matches best where the warp's zeros
// beyond the image would stand for the dark side: the class API's targets
// stay on the image at every border, with and without a rotation tolerance,
// and an exact copy near each border is still found where it lies.
TEST(EdgeTargets, RefinementKeepsTargetsOnTheSearchedImage) {
  const cv::Mat scene = corvina_test::TexturedScene(240, 200, 57);
  const int side = 40, half = side / 2;
  struct Border {
    const char* what;
    cv::Rect dark;        // of the template
    cv::Point textured;   // where the textured part of the template goes
    cv::Point exactCopy;  // a whole copy, a few pixels in from the border
  } borders[] = {
      {"left", {0, 0, half, side}, {0, 30}, {3, 130}},
      {"right", {half, 0, half, side}, {240 - half, 120}, {240 - side - 2, 20}},
      {"top", {0, 0, side, half}, {150, 0}, {60, 1}},
      {"bottom", {0, half, side, half}, {30, 200 - half}, {170, 200 - side - 3}},
  };
  for (const Border& b : borders) {
    cv::Mat templ = scene(cv::Rect(100, 80, side, side)).clone();
    templ(b.dark).setTo(0);
    cv::Mat image = scene.clone();
    image(cv::Rect(10, 10, 220, 180)).setTo(90);  // nothing else to match
    const cv::Rect textured(b.dark.x == 0 && b.dark.width == half ? half : 0,
                            b.dark.y == 0 && b.dark.height == half ? half : 0, b.dark.width == half ? half : side,
                            b.dark.height == half ? half : side);
    templ(textured).copyTo(image(cv::Rect(b.textured, textured.size())));
    templ.copyTo(image(cv::Rect(b.exactCopy, templ.size())));
    for (const double tolerance : {0.0, 20.0}) {
      SCOPED_TRACE(testing::Message() << b.what << ", tolerance " << tolerance);
      MatcherParam param;
      param.maxTargets = 6;
      param.maxOverlap = 0.1;
      param.minScore = 0.3;
      param.toleranceAngle = tolerance;
      PatternMatcher matcher(param);
      ASSERT_EQ(matcher.setTemplate(templ), 0);
      std::vector<tagMatcherTarget> targets;
      ASSERT_GE(matcher.match(image, tagRect32S{0, 0, image.cols, image.rows}, targets), 1);
      bool exact = false;
      for (const tagMatcherTarget& t : targets) {
        EXPECT_TRUE(OnTheImage(t, templ.size(), image.size()))
            << "target at (" << t.centerX << ", " << t.centerY << "), angle " << t.angle << ", score " << t.score;
        exact = exact || (std::abs(t.centerX - (b.exactCopy.x + half)) <= 0.5f &&
                          std::abs(t.centerY - (b.exactCopy.y + half)) <= 0.5f);
      }
      EXPECT_TRUE(exact);
    }
  }
}
