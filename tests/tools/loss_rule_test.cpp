// The loss rule: each test in its order, the last tracked position it keeps,
// and the settings at their edges.
#include "loss_rule.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "test_targets.h"

namespace {

// A 40x20 object centred on (100, 50): its size is 40, so with the default
// jump of 0.5 the best target may lie up to 20 px from the last tracked centre.
constexpr tagRect32S kTemplate{80, 40, 40, 20};

TEST(LossRule, EachTestOnAFirstFrame) {
  struct Case {
    const char* name;
    std::vector<tagMatcherTarget> targets;
    FrameState expected;
  };
  const float nan = std::nanf("");
  // clang-format off
  const std::vector<Case> cases = {
      {"no target", {}, FrameState::kNoTarget},
      {"good match", {Target(0.9f, 105, 52)}, FrameState::kTracked},
      {"score just below the threshold", {Target(0.5999f, 100, 50)}, FrameState::kLowScore},
      {"score at the threshold", {Target(0.6f, 100, 50)}, FrameState::kTracked},
      {"score not a number", {Target(nan, 100, 50)}, FrameState::kLowScore},
      {"jump of just over half the size", {Target(0.9f, 112, 66.1f)}, FrameState::kJump},  // 20.07 px
      {"jump of half the size", {Target(0.9f, 112, 66)}, FrameState::kTracked},            // 20 px
      {"centre not a number", {Target(0.9f, nan, 50)}, FrameState::kJump},
      {"second target within the margin", {Target(0.9f, 100, 50), Target(0.895f, 300, 50)}, FrameState::kAmbiguous},
      {"second target just outside it", {Target(0.9f, 100, 50), Target(0.889f, 300, 50)}, FrameState::kTracked},
      // The first failing test names the frame.
      {"low score before jump", {Target(0.5f, 300, 300)}, FrameState::kLowScore},
      {"jump before ambiguity", {Target(0.9f, 300, 300), Target(0.9f, 100, 50)}, FrameState::kJump},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LossRule rule(LossSettings{}, kTemplate);
    EXPECT_EQ(rule.Judge(c.targets), c.expected);
  }
}

TEST(LossRule, JumpsAreMeasuredFromTheLastTrackedFrame) {
  LossRule rule(LossSettings{}, kTemplate);
  // The object walks right 15 px a frame: each step is within 20 px of the
  // last tracked centre, though the whole walk is not.
  for (int i = 1; i <= 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(rule.Judge({Target(0.9f, 100.0f + 15 * i, 50)}), FrameState::kTracked);
  }
  // A lost frame does not move the reference: a match 17 px from frame 4's
  // but 21.6 px from the lost frame's is tracked again.
  EXPECT_EQ(rule.Judge({Target(0.9f, 190, 50)}), FrameState::kJump);
  EXPECT_EQ(rule.Judge({Target(0.9f, 172, 62)}), FrameState::kTracked);
  // Nor does a frame lost for another reason.
  EXPECT_EQ(rule.Judge({Target(0.3f, 400, 400)}), FrameState::kLowScore);
  EXPECT_EQ(rule.Judge({Target(0.9f, 180, 70)}), FrameState::kTracked);
}

TEST(LossRule, SettingsAtTheirEdges) {
  struct Case {
    const char* name;
    LossSettings settings;
    std::vector<tagMatcherTarget> targets;
    FrameState expected;
  };
  const std::vector<Case> cases = {
      {"lowest threshold takes any score", {-1.0, 0.5, 0.01}, {Target(-1.0f, 100, 50)}, FrameState::kTracked},
      {"no margin: equal scores are not ambiguous",
       {0.6, 0.5, 0.0},
       {Target(0.9f, 100, 50), Target(0.9f, 300, 50)},
       FrameState::kTracked},
      {"a wide margin flags a distant second",
       {0.6, 0.5, 0.5},
       {Target(0.9f, 100, 50), Target(0.5f, 300, 50)},
       FrameState::kAmbiguous},
      {"a larger jump allowance", {0.6, 3.0, 0.01}, {Target(0.9f, 219, 50)}, FrameState::kTracked},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LossRule rule(c.settings, kTemplate);
    EXPECT_EQ(rule.Judge(c.targets), c.expected);
  }
}

TEST(LossRule, StateNamesAreTheCsvWords) {
  EXPECT_STREQ(StateName(FrameState::kTracked), "tracked");
  EXPECT_STREQ(StateName(FrameState::kNoTarget), "no-target");
  EXPECT_STREQ(StateName(FrameState::kLowScore), "low-score");
  EXPECT_STREQ(StateName(FrameState::kJump), "jump");
  EXPECT_STREQ(StateName(FrameState::kAmbiguous), "ambiguous");
}

}  // namespace
