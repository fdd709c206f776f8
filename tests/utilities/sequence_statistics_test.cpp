/*
 * Checks a frequency table and helpers for sequences, vector similarity and angles on small
 * inputs, with the weight on edges such as a full table, empty input, ties and extreme lengths.
 * Where a table is allocated, the order is initHashMap, a check of entries, the operations, then
 * freeHashMap. Many tests loop over rows of cases and use SCOPED_TRACE, so that a failure names
 * its row.
 */
#include <corvina/utils/sequence_statistics.h>

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace {

TEST(FrequencyTable, FullTableDropsNewKeysWithOneMessageEach) {
  tagHashMap map;
  initHashMap(&map, 2);
  ASSERT_NE(map.entries, nullptr);
  EXPECT_EQ(map.capacity, 2);
  EXPECT_EQ(map.size, 0);

  // Capture has to start before the first insert and end before the comparison; the exact match
  // then shows that one of the four inserts printed, once.
  testing::internal::CaptureStdout();
  insert(&map, 7);
  insert(&map, 8);
  insert(&map, 9);
  insert(&map, 7);  // a known key still counts when the table is full
  const std::string out = testing::internal::GetCapturedStdout();

  EXPECT_EQ(out, "Hash map is full.\n");
  ASSERT_EQ(map.size, 2);
  EXPECT_EQ(map.entries[0].key, 7);
  EXPECT_EQ(map.entries[0].frequency, 2);
  EXPECT_EQ(map.entries[1].key, 8);
  EXPECT_EQ(map.entries[1].frequency, 1);
  EXPECT_EQ(findKey(&map, 8), 1);
  EXPECT_EQ(findKey(&map, 9), -1);
  freeHashMap(&map);
}

TEST(FrequencyTable, NewTableIsZeroed) {
  tagHashMap map;
  initHashMap(&map, 4);
  ASSERT_NE(map.entries, nullptr);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(map.entries[i].key, 0);
    EXPECT_EQ(map.entries[i].frequency, 0);
  }
  // Key 0 is not present although the free entries hold 0.
  EXPECT_EQ(findKey(&map, 0), -1);
  freeHashMap(&map);
}

TEST(FrequencyTable, NegativeCapacityGivesNoEntries) {
  // The start values 5 and 3 make a write visible: a negative capacity has to leave capacity and
  // size as they were.
  tagHashMap map{nullptr, 5, 3};
  initHashMap(&map, -1);
  EXPECT_EQ(map.entries, nullptr);
  EXPECT_EQ(map.capacity, 5);
  EXPECT_EQ(map.size, 3);
}

TEST(MostFrequentNonZero, Cases) {
  struct Case {
    const char* name;
    std::vector<int> values;
    int expected;
    int bestCount;
    int total;  // number of non-zero values
  };
  const Case cases[] = {
      {"tie goes to the value seen first", {0, 3, 5, 3, 5, 0}, 3, 2, 4},
      {"all zeros", {0, 0, 0}, 0, 0, 0},
      {"empty", {}, 0, 0, 0},
      {"single value", {5, 5, 5}, 5, 3, 3},
      {"negative values count", {-1, 4, -1, 0}, -1, 2, 3},
      {"later majority wins", {1, 2, 2, 0, 2, 1}, 2, 3, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both outputs start at -1, which no row accepts for them, so the empty and all-zero rows also
    // prove that 0 is written.
    int bestCount = -1;
    float share = -1.0f;
    const int result = findMostFrequentNonZero(c.values.data(), static_cast<int>(c.values.size()), &bestCount, &share);
    EXPECT_EQ(result, c.expected);
    EXPECT_EQ(bestCount, c.bestCount);
    if (c.total == 0) {
      EXPECT_EQ(share, 0.0f);
    } else {
      // The 1e-6 in the denominator keeps the share just below the plain ratio.
      const double ratio = static_cast<double>(c.bestCount) / c.total;
      EXPECT_LT(share, ratio);
      // The gap is about ratio x 1e-6 / total, at most 3.3e-7 here (3 of 3), so 1e-5 also leaves
      // room for float rounding.
      EXPECT_NEAR(share, ratio, 1e-5);
    }
  }
}

TEST(SequenceCounts, TwoToZeroTransitions) {
  struct Case {
    std::vector<int> values;
    int expected;
  };
  // In {2, 0, 0, 2, 0} the pairs at indexes 0 and 3 count; the second 0 of a run adds nothing.
  const Case cases[] = {
      {{2, 0, 2, 2, 0}, 2}, {{2}, 0}, {{}, 0}, {{0, 2}, 0}, {{2, 0, 0, 2, 0}, 2}, {{1, 0, 3, 0}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.values));
    EXPECT_EQ(count2To0Transitions(c.values.data(), static_cast<int>(c.values.size())), c.expected);
  }
}

TEST(SequenceCounts, CountsTwosWhateverValueIsPassed) {
  const int values[] = {2, 1, 2};
  for (int value : {0, 1, 2, 7}) {
    SCOPED_TRACE(value);
    EXPECT_EQ(countNumberFreq(values, 3, value), 2);
  }
  EXPECT_EQ(countNumberFreq(values, 0, 2), 0);
  EXPECT_EQ(countNumberFreq(values, 1, 2), 1);
}

TEST(SequenceCounts, TransitionFollowedByRun) {
  struct Case {
    const char* name;
    std::vector<int> values;
    int from, to, minRun;
    bool expected;
  };
  // The result is true when d > minRun, d being the index where the run ends minus that of the
  // from value. {1, 2, 2, 2, 3} gives 4 - 0 = 4, which passes 3 but not 4; {1, 2, 2, 2} gives 3 -
  // 0 = 3.
  const Case cases[] = {
      {"run ends inside: d counts the from", {1, 2, 2, 2, 3}, 1, 2, 3, true},
      {"run ends inside, minRun equal to d", {1, 2, 2, 2, 3}, 1, 2, 4, false},
      {"run reaches the end: d stops at the last element", {1, 2, 2, 2}, 1, 2, 3, false},
      {"run reaches the end, shorter minRun", {1, 2, 2, 2}, 1, 2, 2, true},
      // The 1 at index 2 ends the first run and is skipped as a new start,
      // although from there the run would be long enough.
      {"element ending a run is not a new start", {1, 2, 1, 2, 2, 2, 3}, 1, 2, 3, false},
      {"second transition after an unrelated element", {1, 2, 0, 1, 2, 2, 2, 3}, 1, 2, 3, true},
      {"no transition", {2, 2, 2, 2, 3}, 1, 2, 0, false},
      {"too short", {1}, 1, 2, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(checkXToYCondition(c.values.data(), static_cast<int>(c.values.size()), c.from, c.to, c.minRun),
              c.expected);
  }
}

// Lengths of 0 or below, down to INT_MIN, hold no pair: false, nothing read.
TEST(SequenceCounts, NoTransitionInSequencesOfNoLength) {
  const int values[2] = {1, 2};
  // INT_MIN + 1 is the lowest length from which 1 can be subtracted without overflow, so both
  // sides of that edge are tried.
  for (const int n : {0, -1, INT_MIN + 1, INT_MIN}) {
    SCOPED_TRACE(n);
    EXPECT_FALSE(checkXToYCondition(values, n, 1, 2, 0));
    EXPECT_EQ(count2To0Transitions(values, n), 0);
  }
  EXPECT_TRUE(checkXToYCondition(values, 2, 1, 2, 0));
}

TEST(CosineSimilarity, Cases) {
  struct Case {
    const char* name;
    std::vector<float> a, b;
    float expected;
  };
  // Both vectors of a row need the same length, since only the size of a is passed. The zero and
  // empty rows expect 0, and a NaN from 0 / 0 would fail the comparison.
  const Case cases[] = {
      {"orthogonal", {1, 0}, {0, 1}, 0.0f},
      {"zero vector", {0, 0, 0}, {1, 2, 3}, 0.0f},
      {"parallel", {1, 2, 3}, {2, 4, 6}, 1.0f},  // 28 / sqrt(14 x 56) = 28 / 28
      {"opposite", {1, 2}, {-1, -2}, -1.0f},
      {"3-4-5", {3, 4}, {4, 3}, 24.0f / 25.0f},
      {"empty", {}, {}, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FLOAT_EQ(Cosine_Similarity(c.a.data(), c.b.data(), static_cast<int>(c.a.size())), c.expected);
  }
}

TEST(ServoAngle, OneCorrectionIntoOneTurn) {
  struct Case {
    float angle, expected;
  };
  // At most one turn is added or subtracted, so 725 ends at 365 and -400 at -40, both still
  // outside 0 to 360. The upper limit is exclusive: 360 becomes 0.
  const Case cases[] = {{360, 0}, {-10, 350}, {725, 365}, {-400, -40}, {0, 0}, {359.5f, 359.5f}, {-0.5f, 359.5f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.angle);
    EXPECT_EQ(SERVO_CorrectAngleScale(c.angle), c.expected);
  }
}

}  // namespace
