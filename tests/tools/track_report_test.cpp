// Per-frame CSV lines, the closing summary, and the accuracy measure of the
// default sequence.
#include "track_report.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>

#include "path_accuracy.h"
#include "synthetic_sequence.h"
#include "test_targets.h"

namespace {

// The line takes score, centre, size and angle from the first target and the next-to-last field
// from the second target's score. Target() sets an angle of -0.0, which must print as 0.00 without
// the sign.
TEST(CsvLine, FieldsOfTheBestMatchOrEmptyWhenLost) {
  FrameRecord found;
  found.frame = 3;
  found.targets = {Target(0.5f, 10.25f, 20.5f), Target(0.25f, 1, 1)};
  found.latencyUs = 99;
  found.state = FrameState::kTracked;
  EXPECT_EQ(CsvLine(found), "3,2,0.5000,10.25,20.50,32,16,0.00,99,0.2500,tracked");

  // With a single target the runner-up field stays empty. The match fields are still filled in a
  // jump frame, so they depend on the targets and not on the state.
  FrameRecord alone;
  alone.frame = 4;
  alone.targets = {Target(0.5f, 10.25f, 20.5f)};
  alone.latencyUs = 5;
  alone.state = FrameState::kJump;
  EXPECT_EQ(CsvLine(alone), "4,1,0.5000,10.25,20.50,32,16,0.00,5,,jump");

  // The state is not set here, so this also pins the default of a fresh record: no-target.
  FrameRecord lost;
  lost.frame = 7;
  lost.latencyUs = 1234;
  EXPECT_EQ(CsvLine(lost), "7,0,,,,,,,1234,,no-target");
  // Every line has as many fields as the header.
  const std::string header = CsvHeader();
  // Ten commas make eleven fields; empty ones keep their commas, so columns line up in lost frames
  // too.
  EXPECT_EQ(std::count(header.begin(), header.end(), ','), 10);
  for (const FrameRecord* r : {&found, &alone, &lost}) {
    const std::string line = CsvLine(*r);
    EXPECT_EQ(std::count(line.begin(), line.end(), ','), 10) << line;
  }
}

// The value at 1-based rank ceil(percent / 100 * count) of the sorted values. For 1 to 100 the
// rank equals the value, and 0 percent is raised to rank 1.
TEST(NearestRankPercentile, RanksByHand) {
  std::vector<int64_t> hundred(100);
  std::iota(hundred.begin(), hundred.end(), 1);
  // Shuffled so that a function relying on sorted input would fail; the fixed seed keeps the order
  // repeatable.
  std::shuffle(hundred.begin(), hundred.end(), std::mt19937(7));
  struct Case {
    std::vector<int64_t> values;
    double percent;
    int64_t expected;
  };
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
  // Frames with targets count as lost when the loss rule says so.
  const FrameState states[] = {FrameState::kTracked, FrameState::kTracked, FrameState::kNoTarget,
                               FrameState::kAmbiguous, FrameState::kTracked};
  std::vector<FrameRecord> records(5);
  const int64_t latencies[] = {400, 100, 300, 200, 500};
  for (int i = 0; i < 5; ++i) {
    records[i].frame = i;
    records[i].latencyUs = latencies[i];
    records[i].state = states[i];
    // Frame 3 keeps its target but is ambiguous, so a count of empty target lists would give 1
    // lost frame, not 2.
    if (i != 2) records[i].targets = {Target(0.9f, 0, 0)};
  }
  const TrackSummary s = Summarise(records);
  EXPECT_EQ(s.frames, 5);
  EXPECT_EQ(s.tracked, 3);
  EXPECT_EQ(s.lost, 2);
  EXPECT_EQ(s.firstLoss, 2);
  // Sorted, the latencies are 100 to 500: the median has rank ceil(2.5) = 3, and p99 has rank
  // ceil(4.95) = 5.
  EXPECT_EQ(s.medianLatencyUs, 300);
  EXPECT_EQ(s.p99LatencyUs, 500);
  EXPECT_EQ(FormatSummary(s), "frames 5, tracked 3, lost 2, first loss at frame 2, latency median 300 us, p99 500 us");

  // Frame 2 still has no target but now counts as tracked: the summary goes by state alone. A
  // firstLoss of -1 drops its phrase from the text.
  for (FrameRecord& r : records) r.state = FrameState::kTracked;
  const TrackSummary whole = Summarise(records);
  EXPECT_EQ(whole.firstLoss, -1);
  EXPECT_EQ(FormatSummary(whole), "frames 5, tracked 5, lost 0, latency median 300 us, p99 500 us");
}

// Records whose only target sits at the known centre plus `offset`. State keeps its default, and
// the frames are compared all the same.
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
  // The limits lie on either side of 1 px, since the float centres do not give exactly 1.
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
    // Each angle is half a degree off, so the mean and the worst error differ once frame 30 gets
    // its extra 1.5.
    records[i].targets[0].angle = static_cast<float>(SyntheticSequence::TargetAngle(i, Scene::kRotate) + 0.5);
  }
  // One frame off by 2 degrees; a report of 179 against a turn of -179 would
  // be 2 degrees off too, not 358.
  records[30].targets[0].angle += 1.5f;
  const PathAccuracy a = MeasurePathAccuracy(records, rotating);
  // The centres are exact, so angle errors must not leak into the distance.
  EXPECT_LT(a.maxError, 1e-4);
  EXPECT_NEAR(a.maxAngleError, 2.0, 1e-4);
  EXPECT_EQ(a.worstAngleFrame, 30);
  EXPECT_NEAR(a.meanAngleError, (39 * 0.5 + 2.0) / 40, 1e-4);
  EXPECT_TRUE(WithinAngleLimit(a, 2.001));
  EXPECT_FALSE(WithinAngleLimit(a, 1.99));

  FrameRecord wrapped;
  wrapped.frame = 0;  // a turn of 0
  wrapped.targets = {Target(0.9f, 0, 0)};
  wrapped.targets[0].angle = 359.0f;
  // 359 against 0 is 1 degree the short way round, where a plain difference would give 359.
  EXPECT_NEAR(*AngleError(wrapped, rotating), 1.0, 1e-4);
  wrapped.targets.clear();
  EXPECT_FALSE(AngleError(wrapped, rotating).has_value());
}

// Nine exact frames do not make up for one without a target: both checks fail even at a limit of
// 100, far above the measured errors.
TEST(PathAccuracy, AMissedFrameFailsTheCheck) {
  std::vector<FrameRecord> records = OnPath(10, {0, 0});
  records[4].targets.clear();
  const PathAccuracy a = MeasurePathAccuracy(records);
  EXPECT_EQ(a.framesMissed, 1);
  EXPECT_FALSE(WithinLimit(a, 100.0));
  EXPECT_FALSE(WithinAngleLimit(a, 100.0));
}

}  // namespace
