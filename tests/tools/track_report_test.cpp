// Per-frame CSV lines, the closing summary, and the accuracy measure of the
// default sequence.
#include "track_report.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>

#include "path_accuracy.h"
#include "synthetic_sequence.h"

namespace {

// Fields not set here stay zero through the value-initialisation. The angle is negative zero, so
// the "0.00" expected in the CSV test also shows that its sign does not reach the text.
tagMatcherTarget Target(float score, float x, float y) {
  tagMatcherTarget t{};
  t.valid = 1;
  t.score = score;
  t.centerX = x;
  t.centerY = y;
  t.width = 32;
  t.height = 16;
  t.angle = -0.0f;  // what an unrotated search reports
  return t;
}

TEST(CsvLine, FieldsOfTheBestMatchOrEmptyWhenLost) {
  FrameRecord found;
  found.frame = 3;
  found.targets = {Target(0.5f, 10.25f, 20.5f), Target(0.25f, 1, 1)};
  found.latencyUs = 99;
  // The second field counts the targets, 2, while the score, centre, size and angle come from the
  // first target in the list; the 0.25 entry leaves no other trace.
  EXPECT_EQ(CsvLine(found), "3,2,0.5000,10.25,20.50,32,16,0.00,99");

  FrameRecord lost;
  lost.frame = 7;
  lost.latencyUs = 1234;
  // A lost frame keeps its latency but leaves the six target fields empty, so seven commas stand
  // between the 0 and 1234 and the columns stay aligned.
  EXPECT_EQ(CsvLine(lost), "7,0,,,,,,,1234");
  // Every line has as many fields as the header.
  const std::string header = CsvHeader();
  EXPECT_EQ(std::count(header.begin(), header.end(), ','), 8);
}

TEST(NearestRankPercentile, RanksByHand) {
  std::vector<int64_t> hundred(100);
  std::iota(hundred.begin(), hundred.end(), 1);
  // The input is out of order, so the function has to rank the values itself; the fixed seed gives
  // the same order on each run.
  std::shuffle(hundred.begin(), hundred.end(), std::mt19937(7));
  struct Case {
    std::vector<int64_t> values;
    double percent;
    int64_t expected;
  };
  // The rank is ceil(percent / 100 x count), counted from 1. At 0 percent that gives rank 0, which
  // has to be raised to 1, the smallest value.
  const Case cases[] = {
      {hundred, 50, 50},  {hundred, 99, 99},  {hundred, 100, 100},
      {hundred, 0, 1},    {{5, 1, 3}, 50, 3},  // rank ceil(1.5) = 2
      {{5, 1, 3}, 99, 5},                      // rank ceil(2.97) = 3
      {{42}, 99, 42},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.values.size()) + " values, " + std::to_string(c.percent) + "%");
    EXPECT_EQ(NearestRankPercentile(c.values, c.percent), c.expected);
  }
}

TEST(Summarise, CountsLostFramesAndRanksLatencies) {
  std::vector<FrameRecord> records(4);
  // Nearest rank picks a value from the list and never averages: 50% of four is rank 2, so the
  // median is 200 and not 250, and 99% is rank ceil(3.96) = 4, so 400. A frame is lost when its
  // target list is empty, here frame 2.
  const int64_t latencies[] = {400, 100, 300, 200};
  for (int i = 0; i < 4; ++i) {
    records[i].frame = i;
    records[i].latencyUs = latencies[i];
    if (i != 2) records[i].targets = {Target(0.9f, 0, 0)};
  }
  const TrackSummary s = Summarise(records);
  EXPECT_EQ(s.frames, 4);
  EXPECT_EQ(s.tracked, 3);
  EXPECT_EQ(s.lost, 1);
  EXPECT_EQ(s.medianLatencyUs, 200);
  EXPECT_EQ(s.p99LatencyUs, 400);
}

// Each record's frame number equals its index, because the known centre is looked up by frame. The
// offset is added to each centre alike, so mean and maximum error should agree.
std::vector<FrameRecord> OnPath(int frames, cv::Point2d offset) {
  std::vector<FrameRecord> records(frames);
  for (int i = 0; i < frames; ++i) {
    const cv::Point2d c = SyntheticSequence::TargetCentre(i) + offset;
    records[i].frame = i;
    records[i].targets = {Target(0.9f, static_cast<float>(c.x), static_cast<float>(c.y))};
  }
  return records;
}

TEST(PathAccuracy, DistanceFromTheKnownCentre) {
  // The library's float centres round the path; an offset of (0.6, 0.8) is 1 px.
  const PathAccuracy exact = MeasurePathAccuracy(OnPath(10, {0, 0}));
  EXPECT_EQ(exact.framesCompared, 10);
  EXPECT_LT(exact.maxError, 1e-4);

  const PathAccuracy off = MeasurePathAccuracy(OnPath(10, {0.6, 0.8}));
  EXPECT_NEAR(off.meanError, 1.0, 1e-4);
  EXPECT_NEAR(off.maxError, 1.0, 1e-4);
  // The two limits bracket the error of 1 px; 1.001 leaves room for float rounding of the centres.
  EXPECT_TRUE(WithinLimit(off, 1.001));
  EXPECT_FALSE(WithinLimit(off, 0.99));
}

TEST(PathAccuracy, AngleErrorTheShortWayRound) {
  const KnownPath rotating{Scene::kRotate, SyntheticSequence::TemplateRect()};
  std::vector<FrameRecord> records(40);
  for (int i = 0; i < 40; ++i) {
    const cv::Point2d c = SyntheticSequence::TargetCentre(i, Scene::kRotate);
    records[i].frame = i;
    records[i].targets = {Target(0.9f, static_cast<float>(c.x), static_cast<float>(c.y))};
    // Each frame starts half a degree off the known turn, so the mean is not zero and the one
    // larger error at frame 30 stands out.
    records[i].targets[0].angle = static_cast<float>(SyntheticSequence::TargetAngle(i, Scene::kRotate) + 0.5);
  }
  // One frame off by 2 degrees; a report of 179 against a turn of -179 would
  // be 2 degrees off too, not 358.
  records[30].targets[0].angle += 1.5f;
  const PathAccuracy a = MeasurePathAccuracy(records, rotating);
  EXPECT_LT(a.maxError, 1e-4);
  EXPECT_NEAR(a.maxAngleError, 2.0, 1e-4);
  EXPECT_EQ(a.worstAngleFrame, 30);
  // 39 frames at 0.5 and one at 2.0 sum to 21.5 degrees, a mean of 0.5375.
  EXPECT_NEAR(a.meanAngleError, (39 * 0.5 + 2.0) / 40, 1e-4);
  EXPECT_TRUE(WithinAngleLimit(a, 2.001));
  EXPECT_FALSE(WithinAngleLimit(a, 1.99));

  FrameRecord wrapped;
  wrapped.frame = 0;  // a turn of 0
  wrapped.targets = {Target(0.9f, 0, 0)};
  // A plain difference would be 359 degrees; the short way round it is 1. Without a target there
  // is no angle to compare, so the result is empty rather than 0, which would read as a perfect
  // match.
  wrapped.targets[0].angle = 359.0f;
  EXPECT_NEAR(*AngleError(wrapped, rotating), 1.0, 1e-4);
  wrapped.targets.clear();
  EXPECT_FALSE(AngleError(wrapped, rotating).has_value());
}

// The nine other frames lie exactly on the path and the limits are very wide, so only the missed
// frame can make the two checks fail.
TEST(PathAccuracy, AMissedFrameFailsTheCheck) {
  std::vector<FrameRecord> records = OnPath(10, {0, 0});
  records[4].targets.clear();
  const PathAccuracy a = MeasurePathAccuracy(records);
  EXPECT_EQ(a.framesMissed, 1);
  EXPECT_FALSE(WithinLimit(a, 100.0));
  EXPECT_FALSE(WithinAngleLimit(a, 100.0));
}

}  // namespace
