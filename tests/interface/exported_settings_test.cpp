// The settings record through the exported operations: what is refused, what
// a never-configured handle keeps reporting, and that a configured handle
// searches as the class API does with the same settings.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

#include <opencv2/imgproc.hpp>

#include <corvina/frame_search.h>
#include <corvina/matcher_api.h>
#include <corvina/matcher_settings.h>
#include <corvina/pattern_matcher.h>

#include "support/handle_helpers.h"
#include "support/test_scenes.h"

using namespace templateMatching;
using corvina_test::BytesOf;
using corvina_test::FrameBuffer;
using corvina_test::Handle;
using corvina_test::Output;
using corvina_test::StatusAt;

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

tagMatcherSettings Record(float tolerance, int32_t maxTargets, float minScore, float maxOverlap, float minArea,
                          int32_t subPixel, int32_t threads, int32_t prune = 0) {
  tagMatcherSettings s;
  // Clears the reserved bytes, which Matcher_Configure refuses unless they are zero, and gives
  // every byte a defined value for the comparisons of whole records.
  std::memset(&s, 0, sizeof s);
  // The size tells the library which record layout the caller was built with; any other value is
  // refused.
  s.size = sizeof s;
  s.toleranceAngle = tolerance;
  s.maxTargets = maxTargets;
  s.minScore = minScore;
  s.maxOverlap = maxOverlap;
  s.minReducedArea = minArea;
  s.subPixel = subPixel;
  s.searchThreads = threads;
  s.pruneCandidates = prune;
  return s;
}

// Whole records are compared as bytes, so the reserved bytes and the exact bits of the floats
// count too.
std::vector<unsigned char> BytesOfRecord(const tagMatcherSettings& s) {
  const auto* p = reinterpret_cast<const unsigned char*>(&s);
  return std::vector<unsigned char>(p, p + sizeof s);
}

tagMatcherSettings SettingsOf(Tamsel_Matcher* h) {
  tagMatcherSettings s;
  // A fill no valid record has: a field that Matcher_GetSettings fails to write keeps 0xEE and
  // breaks the comparison. The size has to be set after the fill, because the call checks it.
  std::memset(&s, 0xEE, sizeof s);
  s.size = sizeof s;
  // Not an ASSERT, since gtest's fatal checks return without a value and do not compile in a
  // function that returns one.
  EXPECT_EQ(Matcher_GetSettings(h, &s), MATCHER_OK);
  return s;
}

// FNV-1a over the bytes a handle reports for a run of searches whose windows
// lie inside the frame: one digest per pixel format, never configured or
// configured with `settings`.
uint64_t Fnv1a(uint64_t hash, const void* data, size_t bytes) {
  const auto* p = static_cast<const unsigned char*>(data);
  // The byte is mixed in before the multiplication, as FNV-1a requires, and the unsigned product
  // wraps modulo 2^64. The hash comes in and goes out, so several pieces can be chained into one
  // digest.
  for (size_t i = 0; i < bytes; ++i) hash = (hash ^ p[i]) * 1099511628211ull;
  return hash;
}

uint64_t UnconfiguredDigest(int32_t format, const tagMatcherSettings* settings) {
  cv::Mat first = corvina_test::TexturedScene(320, 240, 77);
  // The next frame: the scene moved by (3, -2) with a little noise, so that
  // scores are not all 1.
  cv::Mat next(first.size(), CV_8UC1);
  // The seed, and the row by row order in which the loops draw from it, are part of the stored
  // digests; changing either changes them all.
  cv::RNG rng(5);
  for (int y = 0; y < next.rows; ++y) {
    for (int x = 0; x < next.cols; ++x) {
      // Pixel (x, y) is read from (x - 3, y + 2), which moves the content by (3, -2). Clamping
      // repeats the border: x = 0 would read column -3 and takes column 0.
      const int sx = std::min(std::max(x - 3, 0), next.cols - 1), sy = std::min(std::max(y + 2, 0), next.rows - 1);
      // The upper bound is exclusive, so the noise is -6 to 6, and the cast clamps sums to 0 to
      // 255.
      next.at<uint8_t>(y, x) = cv::saturate_cast<uint8_t>(first.at<uint8_t>(sy, sx) + rng.uniform(-6, 7));
    }
  }
  FrameBuffer a(first, format), b(next, format);
  Handle h = corvina_test::CreateHandle();
  // Null settings leave the handle as created, which lets one function serve both sides of the
  // comparison in ConfiguringTheDefaultsChangesNoByte.
  if (settings != nullptr) EXPECT_EQ(Matcher_Configure(h.get(), settings), MATCHER_OK);
  Matcher_SetTemplate(h.get(), a.frame(), tagRect32S{140, 100, 24, 20});
  // The standard start value of 64-bit FNV-1a.
  uint64_t hash = 14695981039346656037ull;
  int found = 0;
  // Each window is 168 x 140. The outermost ones start at (16, 10) and end at (284, 220), inside
  // the 320 x 240 frame. The second centre has fractions, so truncation of the corner is covered
  // as well.
  const float centres[][2] = {{152, 110}, {150.5f, 112.25f}, {120, 95}, {200, 150}, {100, 80}};
  for (const auto& c : centres) {
    tagObjectStatus status = StatusAt(c[0], c[1], 24, 20);
    Output out;
    Matcher_Process(h.get(), b.frame(), &status, &out.record);
    // Hashing the count before the records lets a search without matches change the digest too.
    hash = Fnv1a(hash, &out.record.targetCount, sizeof out.record.targetCount);
    found += out.record.targetCount;
    const std::vector<unsigned char> bytes = out.Reported();
    hash = Fnv1a(hash, bytes.data(), bytes.size());
  }
  EXPECT_GE(found, 10);  // a digest of nothing would prove nothing
  return hash;
}

// A scene holding the template at `spots`, the first one turned by `degrees`.
cv::Mat SceneWithCopies(const cv::Mat& templ, const std::vector<cv::Point>& spots, double degrees) {
  cv::Mat scene = corvina_test::TexturedScene(320, 240, 9);
  for (size_t i = 0; i < spots.size(); ++i) {
    cv::Mat copy = templ.clone();
    // With no turn the copy stays an exact clone; warping would interpolate its pixels.
    if (i == 0 && degrees != 0) {
      // The middle of the pixel grid, (7.5, 7.5) for 16 x 16, so the turn does not shift the
      // content.
      const cv::Point2f centre((templ.cols - 1) * 0.5f, (templ.rows - 1) * 0.5f);
      cv::warpAffine(templ, copy, cv::getRotationMatrix2D(centre, degrees, 1.0), templ.size(), cv::INTER_LINEAR,
                     cv::BORDER_REFLECT);
    }
    corvina_test::Paste(scene, copy, spots[i].x, spots[i].y);
  }
  return scene;
}

}  // namespace

// The expected numbers are the ones the Create test reads from the class, here seen through the
// record, with one search thread and no sub-pixel step.
TEST(SettingsRecord, NeverConfiguredHandleHoldsTheExportedDefaults) {
  Handle h = corvina_test::CreateHandle();
  EXPECT_EQ(BytesOfRecord(SettingsOf(h.get())), BytesOfRecord(Record(0, 6, 0.5f, 0.1f, 256, 0, 1)));
}

// The first record holds the lower bounds, the second the upper ones, the third values in between.
// Reading back is exact, so storing 0.35f must not lose any of its bits.
TEST(SettingsRecord, EveryBoundOfEveryRangeIsAcceptedAndReadBack) {
  const tagMatcherSettings cases[] = {
      Record(0, 1, -1, 0, 1, 0, 1),
      Record(180, 256, 1, 1, 1e30f, 1, PatternMatcher::kMaxSearchThreads, 1),
      Record(12.5f, 17, 0.35f, 0.4f, 64, 1, 3),
  };
  for (const tagMatcherSettings& record : cases) {
    Handle h = corvina_test::CreateHandle();
    ASSERT_EQ(Matcher_Configure(h.get(), &record), MATCHER_OK);
    EXPECT_EQ(BytesOfRecord(SettingsOf(h.get())), BytesOfRecord(record));
  }
}

// A record is taken whole or not at all. If fields were stored while they are checked, those ahead
// of the bad one would remain changed.
TEST(SettingsRecord, RefusedRecordsLeaveTheHandleAsItWas) {
  // All values but pruneCandidates differ from the defaults, so a refusal that resets the handle
  // shows up as clearly as one that stores part of the record.
  const tagMatcherSettings valid = Record(20, 9, 0.6f, 0.2f, 64, 1, 2);
  struct Case {
    const char* what;
    // Changes one field of a valid record, so the returned code can stem from that field alone.
    // The limits sit close to the bounds accepted above: 256 targets pass and 257 do not.
    std::function<void(tagMatcherSettings&)> spoil;
    int code;
  } cases[] = {
      {"size 0", [](tagMatcherSettings& s) { s.size = 0; }, MATCHER_ERR_RECORD_SIZE},
      {"size 36", [](tagMatcherSettings& s) { s.size = 36; }, MATCHER_ERR_RECORD_SIZE},
      {"size 48", [](tagMatcherSettings& s) { s.size = 48; }, MATCHER_ERR_RECORD_SIZE},
      {"size max", [](tagMatcherSettings& s) { s.size = UINT32_MAX; }, MATCHER_ERR_RECORD_SIZE},
      {"reserved first", [](tagMatcherSettings& s) { s.reserved[0] = 1; }, MATCHER_ERR_RESERVED},
      {"reserved last", [](tagMatcherSettings& s) { s.reserved[3] = 0x80; }, MATCHER_ERR_RESERVED},
      {"tolerance NaN", [](tagMatcherSettings& s) { s.toleranceAngle = kNaN; }, MATCHER_ERR_SETTING},
      {"tolerance inf", [](tagMatcherSettings& s) { s.toleranceAngle = kInf; }, MATCHER_ERR_SETTING},
      {"tolerance -0.5", [](tagMatcherSettings& s) { s.toleranceAngle = -0.5f; }, MATCHER_ERR_SETTING},
      {"tolerance 180.01", [](tagMatcherSettings& s) { s.toleranceAngle = 180.01f; }, MATCHER_ERR_SETTING},
      {"maxTargets 0", [](tagMatcherSettings& s) { s.maxTargets = 0; }, MATCHER_ERR_SETTING},
      {"maxTargets -1", [](tagMatcherSettings& s) { s.maxTargets = -1; }, MATCHER_ERR_SETTING},
      {"maxTargets 257", [](tagMatcherSettings& s) { s.maxTargets = 257; }, MATCHER_ERR_SETTING},
      {"maxTargets INT_MIN", [](tagMatcherSettings& s) { s.maxTargets = INT_MIN; }, MATCHER_ERR_SETTING},
      {"maxTargets INT_MAX", [](tagMatcherSettings& s) { s.maxTargets = INT_MAX; }, MATCHER_ERR_SETTING},
      {"minScore NaN", [](tagMatcherSettings& s) { s.minScore = kNaN; }, MATCHER_ERR_SETTING},
      {"minScore -inf", [](tagMatcherSettings& s) { s.minScore = -kInf; }, MATCHER_ERR_SETTING},
      {"minScore 1.5", [](tagMatcherSettings& s) { s.minScore = 1.5f; }, MATCHER_ERR_SETTING},
      {"minScore -1.01", [](tagMatcherSettings& s) { s.minScore = -1.01f; }, MATCHER_ERR_SETTING},
      {"maxOverlap NaN", [](tagMatcherSettings& s) { s.maxOverlap = kNaN; }, MATCHER_ERR_SETTING},
      {"maxOverlap -0.01", [](tagMatcherSettings& s) { s.maxOverlap = -0.01f; }, MATCHER_ERR_SETTING},
      {"maxOverlap 1e9", [](tagMatcherSettings& s) { s.maxOverlap = 1e9f; }, MATCHER_ERR_SETTING},
      {"minArea NaN", [](tagMatcherSettings& s) { s.minReducedArea = kNaN; }, MATCHER_ERR_SETTING},
      {"minArea inf", [](tagMatcherSettings& s) { s.minReducedArea = kInf; }, MATCHER_ERR_SETTING},
      {"minArea 0.5", [](tagMatcherSettings& s) { s.minReducedArea = 0.5f; }, MATCHER_ERR_SETTING},
      {"minArea -1e30", [](tagMatcherSettings& s) { s.minReducedArea = -1e30f; }, MATCHER_ERR_SETTING},
      {"subPixel 2", [](tagMatcherSettings& s) { s.subPixel = 2; }, MATCHER_ERR_SETTING},
      {"subPixel -1", [](tagMatcherSettings& s) { s.subPixel = -1; }, MATCHER_ERR_SETTING},
      {"threads 0", [](tagMatcherSettings& s) { s.searchThreads = 0; }, MATCHER_ERR_SETTING},
      {"threads 65", [](tagMatcherSettings& s) { s.searchThreads = 65; }, MATCHER_ERR_SETTING},
      {"threads INT_MIN", [](tagMatcherSettings& s) { s.searchThreads = INT_MIN; }, MATCHER_ERR_SETTING},
      {"prune 2", [](tagMatcherSettings& s) { s.pruneCandidates = 2; }, MATCHER_ERR_SETTING},
      {"prune -1", [](tagMatcherSettings& s) { s.pruneCandidates = -1; }, MATCHER_ERR_SETTING},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Handle h = corvina_test::CreateHandle();
    // Without this step the handle would hold the defaults, and a reset could not be told from an
    // untouched handle.
    ASSERT_EQ(Matcher_Configure(h.get(), &valid), MATCHER_OK);
    tagMatcherSettings spoilt = valid;
    c.spoil(spoilt);
    EXPECT_EQ(Matcher_Configure(h.get(), &spoilt), c.code);
    // Read back through the exported call, which compares all settings and not just the spoilt
    // one.
    EXPECT_EQ(BytesOfRecord(SettingsOf(h.get())), BytesOfRecord(valid));
  }
}

TEST(SettingsRecord, NullPointersAndWrongSizesAreRefusedWithoutWriting) {
  const tagMatcherSettings valid = Record(0, 6, 0.5f, 0.1f, 256, 0, 1);
  EXPECT_EQ(Matcher_Configure(nullptr, &valid), MATCHER_ERR_NULL_HANDLE);
  // A copy of a valid record has the right size, so the null handle is the one thing left to
  // refuse.
  tagMatcherSettings out = valid;
  EXPECT_EQ(Matcher_GetSettings(nullptr, &out), MATCHER_ERR_NULL_HANDLE);
  Handle h = corvina_test::CreateHandle();
  EXPECT_EQ(Matcher_Configure(h.get(), nullptr), MATCHER_ERR_NULL_RECORD);
  EXPECT_EQ(Matcher_GetSettings(h.get(), nullptr), MATCHER_ERR_NULL_RECORD);
  for (const uint32_t size : {0u, 32u, 64u}) {
    tagMatcherSettings wrong;
    // The pattern makes any write visible; the size is set afterwards, or the fill would overwrite
    // it.
    std::memset(&wrong, 0x5A, sizeof wrong);
    wrong.size = size;
    // Taken after the size is set: a refused call must not even correct the caller's size field.
    const std::vector<unsigned char> before = BytesOfRecord(wrong);
    EXPECT_EQ(Matcher_GetSettings(h.get(), &wrong), MATCHER_ERR_RECORD_SIZE);
    EXPECT_EQ(BytesOfRecord(wrong), before);
  }
}

// Digests of what a never-configured handle reports (Y8, NV12 and RGB24
// carry the same grey), windows inside the frame: a change of the engine's
// bytes shows here, on every architecture.
TEST(UnconfiguredHandle, ReportsTheBytesOfItsDigests) {
  struct Case {
    int32_t format;
    // Three digests are equal because those formats give the same grey image. Y16 has its own, as
    // its samples are mapped to grey levels first.
    uint64_t digest;
  } cases[] = {
      {PIXEL_FMT_Y8, 0x676851066be81edbull},
      {PIXEL_FMT_YUV420SP, 0x676851066be81edbull},
      {PIXEL_FMT_RGB24, 0x676851066be81edbull},
      {PIXEL_FMT_Y16, 0x066a96fecd47e569ull},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    // A mismatch means that reported bytes changed, or that the scene, seed, noise or centres in
    // UnconfiguredDigest did. Any of these calls for new digests.
    EXPECT_EQ(UnconfiguredDigest(c.format, nullptr), c.digest);
  }
}

// A record of the exported defaults changes nothing: the configured handle
// reports the bytes of a handle never configured, in every format.
TEST(UnconfiguredHandle, ConfiguringTheDefaultsChangesNoByte) {
  // The record can hold the overlap only as the float 0.1f, while a fresh handle holds the double
  // 0.1. Equal digests show that the difference reaches no reported byte.
  const tagMatcherSettings defaults = Record(0, 6, 0.5f, 0.1f, 256, 0, 1);
  for (const int32_t format : corvina_test::kPixelFormats) {
    SCOPED_TRACE(format);
    EXPECT_EQ(UnconfiguredDigest(format, &defaults), UnconfiguredDigest(format, nullptr));
  }
}

// The scene turned about the template's centre: the configured handle
// reports byte for byte what a class-API matcher of the same settings
// reports on the same window image, and finds the template at its angle.
TEST(ConfiguredHandle, ReportsWhatTheClassApiReportsOnTheSameWindow) {
  const cv::Mat source = corvina_test::TexturedScene(320, 240, 4);
  const tagRect32S rect{140, 100, 32, 28};
  const cv::Mat templ = source(cv::Rect(rect.x, rect.y, rect.width, rect.height)).clone();
  // The middle of the 32 x 28 pixel grid, (155.5, 113.5). Turning about this point leaves the
  // template where it was learned, so only its angle changes.
  const cv::Point2f centre(rect.x + 15.5f, rect.y + 13.5f);
  cv::Mat scene;
  cv::warpAffine(source, scene, cv::getRotationMatrix2D(centre, 17.0, 1.0), source.size(), cv::INTER_LINEAR,
                 cv::BORDER_REFLECT);
  // The tolerance of 30 degrees has to cover the turn of 17. Every setting up to searchThreads
  // differs from its default, so one that is not passed on can show up in the comparison.
  const tagMatcherSettings settings = Record(30, 12, 0.45f, 0.2f, 64, 1, 3);

  Handle h = corvina_test::CreateHandle();
  ASSERT_EQ(Matcher_Configure(h.get(), &settings), MATCHER_OK);
  // The temporary frame ends with this statement, so the matcher has to have copied what it needs
  // from the pixels when the call returns.
  Matcher_SetTemplate(h.get(), FrameBuffer(source, PIXEL_FMT_Y8).frame(), rect);
  tagObjectStatus status = StatusAt(156, 114, 32, 28);
  // The array needs a place for each of the 12 targets the settings allow; two more are spare.
  std::vector<tagMatcherTarget> room(14);
  tagOrva_Output output{};
  output.targets = room.data();
  Matcher_Process(h.get(), FrameBuffer(scene, PIXEL_FMT_Y8).frame(), &status, &output);
  ASSERT_GE(output.targetCount, 1);

  MatcherParam param;
  param.maxTargets = 12;
  param.minScore = 0.45;
  param.maxOverlap = 0.2;
  param.toleranceAngle = 30;
  param.minReducedArea = 64;
  PatternMatcher matcher(param);
  // Sub-pixel search and the thread count are set on the matcher and not through MatcherParam;
  // leaving out either would compare two different searches.
  matcher.useSubPixel = true;
  matcher.setSearchThreads(3);
  ASSERT_EQ(matcher.setTemplate(templ), 0);
  // 7 x 32 = 224 and 7 x 28 = 196, so the corner is (44, 16), the same window the handle derives
  // from the status.
  const tagRect32S window{156 - 112, 114 - 98, 224, 196};  // seven object sizes, inside the frame
  std::vector<tagMatcherTarget> expected;
  // The image passed starts at its own (0, 0), while the window tells where it lies in the frame.
  // That is why centres come out near 156 and not near 112.
  ASSERT_EQ(matcher.match(scene(cv::Rect(window.x, window.y, window.width, window.height)), window, expected),
            output.targetCount);
  // Drops the unused places, so that both vectors have the same length for the byte comparison.
  room.resize(output.targetCount);
  EXPECT_EQ(BytesOf(room), BytesOf(expected));
  // Checks one side against the known scene: two equal but wrong results would pass the comparison
  // above.
  EXPECT_NEAR(expected[0].centerX, 156, 1.0);
  EXPECT_NEAR(expected[0].centerY, 114, 1.0);
  EXPECT_NEAR(expected[0].angle, 17.0, 1.0);  // counter-clockwise on screen
}

// With more targets allowed than six, as many as are found are written, and
// never more than the configured number.
TEST(ConfiguredHandle, WritesUpToItsMaxTargetsAndNoFurther) {
  const cv::Mat source = corvina_test::TexturedScene(320, 240, 4);
  const cv::Mat templ = source(cv::Rect(40, 40, 16, 16)).clone();
  std::vector<cv::Point> spots;
  // Two rows of five with steps of 20 and 40, so the 16 x 16 copies do not overlap. For i = 7 the
  // spot is (110 + 2 x 20, 80 + 40) = (150, 120).
  for (int i = 0; i < 10; ++i) spots.emplace_back(110 + (i % 5) * 20, 80 + (i / 5) * 40);
  FrameBuffer frame(SceneWithCopies(templ, spots, 0), PIXEL_FMT_Y8);
  // With a limit of 256 the ten copies decide the count; with 8 or 2 the limit does.
  struct Case {
    int32_t maxTargets;
    int written;
  } cases[] = {{256, 10}, {10, 10}, {8, 8}, {2, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.maxTargets);
    Handle h = corvina_test::CreateHandle();
    // The minimum score of 0.9 keeps matches in the textured background out, so the count is that
    // of the copies.
    const tagMatcherSettings settings = Record(0, c.maxTargets, 0.9f, 0.1f, 256, 0, 1);
    ASSERT_EQ(Matcher_Configure(h.get(), &settings), MATCHER_OK);
    Matcher_SetTemplate(h.get(), FrameBuffer(source, PIXEL_FMT_Y8).frame(), tagRect32S{40, 40, 16, 16});
    // Two guard records follow the expected ones. With maxTargets 256 the array is far shorter
    // than the limit, so a write of unused places up to the limit would leave it.
    std::vector<tagMatcherTarget> room(c.written + 2);
    std::memset(room.data(), 0xCD, room.size() * sizeof(tagMatcherTarget));
    tagOrva_Output output{};
    output.targets = room.data();
    // The window is 112 x 112 from (104, 54) and holds all the copies, which span columns 110 to
    // 205 and rows 80 to 135.
    tagObjectStatus status = StatusAt(160, 110, 16, 16);
    Matcher_Process(h.get(), frame.frame(), &status, &output);
    EXPECT_EQ(output.targetCount, c.written);
    for (int i = 0; i < output.targetCount; ++i) EXPECT_GT(room[i].score, 0.99f);
    const auto* guard = reinterpret_cast<const unsigned char*>(&room[c.written]);
    // One changed byte in the guard means that a record past the reported count was written.
    EXPECT_TRUE(std::all_of(guard, guard + 2 * sizeof(tagMatcherTarget), [](unsigned char b) { return b == 0xCD; }));
  }
}

// A deeper pyramid configured after the template was learned searches as
// one configured before it.
TEST(ConfiguredHandle, SettingsAfterTheTemplateKeepItAndApplyInFull) {
  const cv::Mat scene = corvina_test::TexturedScene(320, 240, 12);
  FrameBuffer frame(scene, PIXEL_FMT_Y16);
  // A minReducedArea of 16 instead of the default 256 is what makes the pyramid deeper.
  const tagMatcherSettings settings = Record(10, 6, 0.5f, 0.1f, 16, 0, 1);
  const tagRect32S rect{120, 90, 48, 40};
  Handle before = corvina_test::CreateHandle(), after = corvina_test::CreateHandle();
  ASSERT_EQ(Matcher_Configure(before.get(), &settings), MATCHER_OK);
  Matcher_SetTemplate(before.get(), frame.frame(), rect);
  // This handle learns under the defaults, so configuring it afterwards has to bring the stored
  // template to the new depth as well as store the numbers.
  Matcher_SetTemplate(after.get(), frame.frame(), rect);
  ASSERT_EQ(Matcher_Configure(after.get(), &settings), MATCHER_OK);
  // The window of 336 x 280 is taller than the frame and starts left of it, so the comparison also
  // covers 16-bit windows with zeros around the frame. Moving the status must not move the answer.
  for (const float dx : {0.f, 7.f, -11.f}) {
    tagObjectStatus status = StatusAt(144 + dx, 110, 48, 40);
    Output a, b;
    Matcher_Process(before.get(), frame.frame(), &status, &a.record);
    Matcher_Process(after.get(), frame.frame(), &status, &b.record);
    ASSERT_GE(a.record.targetCount, 1);
    // Compares the bytes of the reported records, so even a score that differs in its last bit
    // fails.
    EXPECT_EQ(a.Reported(), b.Reported());
    // The template's centre, 120 + 24 = 144, for each dx: agreement alone would not show that the
    // right place was found.
    EXPECT_NEAR(a.targets[0].centerX, 144, 1.0);
  }
}
