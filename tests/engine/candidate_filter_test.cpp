// Candidate filters: the score cut and the overlap filter of rotated
// rectangles, with overlaps worked out by hand from axis-aligned boxes.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include <opencv2/core.hpp>

#include "matching/pattern_matching.h"

using namespace templateMatching;

namespace {

// A candidate covering the axis-aligned box from (x, y), w x h.
s_MatchParameter Candidate(double score, float x, float y, float w, float h, bool marked = false) {
  s_MatchParameter c;
  c.score = score;
  c.rotatedRect = cv::RotatedRect(cv::Point2f(x + w / 2, y + h / 2), cv::Size2f(w, h), 0.f);
  c.isDeleted = marked;
  return c;
}

std::vector<double> Scores(const std::vector<s_MatchParameter>& list) {
  std::vector<double> scores;
  for (const s_MatchParameter& c : list) scores.push_back(c.score);
  return scores;
}

}  // namespace

TEST(FilterWithScore, SortsAndCutsTheWeakTail) {
  // clang-format off
  struct Case {
    const char* what;
    std::vector<double> scores;
    double minScore;
    std::vector<double> expected;
  } cases[] = {
      {"empty", {}, 0.5, {}},
      {"all below", {0.3, 0.1, 0.49}, 0.5, {}},
      {"none below, still sorted", {0.6, 0.9, 0.7, 0.8}, 0.5, {0.9, 0.8, 0.7, 0.6}},
      {"equal to the bound stays", {0.4, 0.5, 0.7, 0.2}, 0.5, {0.7, 0.5}},
      {"negative scores", {-0.2, 0.1, -0.9}, -0.5, {0.1, -0.2}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<s_MatchParameter> list;
    for (const double s : c.scores) list.push_back(Candidate(s, 0, 0, 1, 1));
    FilterWithScore(&list, c.minScore);
    EXPECT_EQ(Scores(list), c.expected);
  }
}

TEST(FilterWithRotatedRect, RemovesTheLoserOfEveryOverlappingPair) {
  // clang-format off
  struct Case {
    const char* what;
    std::vector<s_MatchParameter> candidates;
    int method;
    double maxOverlap;
    std::vector<int> kept;  // indices into candidates
  } cases[] = {
      {"nothing to compare", {}, 1, 0.0, {}},
      {"single candidate", {Candidate(0.7, 0, 0, 10, 10)}, 1, 0.0, {0}},
      {"single candidate arriving marked", {Candidate(0.7, 0, 0, 10, 10, true)}, 1, 0.0, {}},
      {"marked candidate among others",
       {Candidate(0.9, 0, 0, 10, 10), Candidate(0.8, 50, 0, 10, 10, true)}, 1, 0.0, {0}},
      {"identical rectangles: lower score goes",
       {Candidate(0.6, 3, 4, 10, 8), Candidate(0.8, 3, 4, 10, 8)}, 1, 1.0, {1}},
      {"identical rectangles, equal scores: later goes",
       {Candidate(0.8, 3, 4, 10, 8), Candidate(0.8, 3, 4, 10, 8)}, 1, 1.0, {0}},
      {"rectangle inside another", {Candidate(0.9, 0, 0, 40, 40), Candidate(0.8, 10, 10, 5, 5)}, 1, 5.0, {0}},
      {"shared edge", {Candidate(0.9, 0, 0, 10, 10), Candidate(0.8, 10, 0, 10, 10)}, 1, 0.0, {0, 1}},
      {"shared corner", {Candidate(0.9, 0, 0, 10, 10), Candidate(0.8, 10, 10, 10, 10)}, 1, 0.0, {0, 1}},
      {"apart", {Candidate(0.9, 0, 0, 10, 10), Candidate(0.8, 30, 30, 10, 10)}, 1, 0.0, {0, 1}},
      // Half of one 10 x 10 box over another: overlap 50 / 100.
      {"overlap equal to the bound", {Candidate(0.9, 0, 0, 10, 10), Candidate(0.8, 5, 0, 10, 10)}, 1, 0.5,
       {0, 1}},
      {"overlap just above the bound", {Candidate(0.9, 0, 0, 10, 10), Candidate(0.8, 5, 0, 10, 10)}, 1, 0.49,
       {0}},
      // A 10 x 10 box half over a 20 x 20 one: 50 / 400 of the earlier box.
      {"measured against the earlier box, 0.1", {Candidate(0.9, 0, 0, 20, 20), Candidate(0.8, 15, 5, 10, 10)}, 1,
       0.1, {0}},
      {"measured against the earlier box, 0.2", {Candidate(0.9, 0, 0, 20, 20), Candidate(0.8, 15, 5, 10, 10)}, 1,
       0.2, {0, 1}},
      // Small box first: 50 / 100 exceeds 0.2, and it is the lower score.
      {"small earlier box", {Candidate(0.7, 15, 5, 10, 10), Candidate(0.9, 0, 0, 20, 20)}, 1, 0.2, {1}},
      // A > B > C, A over B and B over C by 20 / 100, A clear of C.
      {"chain",
       {Candidate(0.9, 0, 0, 10, 10), Candidate(0.8, 8, 0, 10, 10), Candidate(0.7, 16, 0, 10, 10)}, 1, 0.1,
       {0, 2}},
      {"method 0: higher score goes", {Candidate(0.9, 0, 0, 10, 10), Candidate(0.6, 5, 0, 10, 10)}, 0, 0.1,
       {1}},
      {"method 0, equal scores: later goes", {Candidate(0.6, 0, 0, 10, 10), Candidate(0.6, 5, 0, 10, 10)}, 0, 0.1,
       {0}},
      // Unsorted: A loses to B in its own pass, yet goes on to remove C,
      // which only A overlaps.
      {"marked during its pass, still suppresses",
       {Candidate(0.5, 0, 0, 10, 10), Candidate(0.9, 5, 0, 10, 10), Candidate(0.3, -5, 0, 10, 10)}, 1, 0.1,
       {1}},
  };
  // clang-format on
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (size_t i = 0; i < c.candidates.size(); ++i) c.candidates[i].position.x = static_cast<double>(i);
    FilterWithRotatedRect(&c.candidates, c.method, c.maxOverlap);
    std::vector<int> kept;
    for (const s_MatchParameter& k : c.candidates) kept.push_back(static_cast<int>(k.position.x));
    EXPECT_EQ(kept, c.kept);
  }
}

TEST(FilterWithRotatedRect, TurnedRectangles) {
  // The same 20 x 10 rectangle turned 30 degrees and a copy moved along its
  // long side by 10: half of it overlaps.
  const auto turned = [](double score, cv::Point2f center) {
    s_MatchParameter c;
    c.score = score;
    c.rotatedRect = cv::RotatedRect(center, cv::Size2f(20, 10), 30.f);
    return c;
  };
  const cv::Point2f along(10 * 0.8660254f, 10 * 0.5f);
  for (const double maxOverlap : {0.45, 0.55}) {
    SCOPED_TRACE(maxOverlap);
    std::vector<s_MatchParameter> list = {turned(0.9, {50, 50}), turned(0.8, cv::Point2f(50, 50) + along)};
    FilterWithRotatedRect(&list, 1, maxOverlap);
    EXPECT_EQ(list.size(), maxOverlap < 0.5 ? 1u : 2u);
  }
}

TEST(FilterWithRotatedRect, AReusedScratchRemovesWhatAFreshOneDoes) {
  // Clusters of turned rectangles round a few centres, as the search's
  // candidates are: from the highest score down with ties, some marked
  // removed already, some out of order; one scratch serves lists of every
  // length, longer and shorter than the one before.
  cv::RNG rng(77);
  OverlapScratch scratch;
  for (int trial = 0; trial < 40; ++trial) {
    SCOPED_TRACE(testing::Message() << "trial " << trial);
    std::vector<s_MatchParameter> list;
    const int n = rng.uniform(20, 300);
    for (int k = 0; k < n; ++k) {
      s_MatchParameter c;
      c.score = rng.uniform(0, 20) / 20.0;  // ties
      const cv::Point2f centre(static_cast<float>(40 * rng.uniform(0, 4)), static_cast<float>(40 * rng.uniform(0, 3)));
      const cv::Point2f offset(static_cast<float>(rng.uniform(-8.0, 8.0)), static_cast<float>(rng.uniform(-8.0, 8.0)));
      // Sizes vary, so that a radius left from another list would be wrong.
      c.rotatedRect = cv::RotatedRect(centre + offset, cv::Size2f(static_cast<float>(rng.uniform(8, 30)), 12),
                                      static_cast<float>(rng.uniform(-180.0, 180.0)));
      c.isDeleted = rng.uniform(0, 10) == 0;
      c.position.x = k;
      list.push_back(c);
    }
    if (trial % 4 != 0) std::stable_sort(list.begin(), list.end(), compareScoreBig2Small);
    const double maxOverlap = trial % 3 == 0 ? 0.0 : 0.1 * (trial % 5);
    std::vector<s_MatchParameter> fresh = list, reused = list;
    FilterWithRotatedRect(&fresh, 1, maxOverlap);
    FilterWithRotatedRect(&reused, 1, maxOverlap, scratch);
    ASSERT_LT(fresh.size(), list.size());
    ASSERT_EQ(reused.size(), fresh.size());
    for (size_t k = 0; k < fresh.size(); ++k) EXPECT_EQ(reused[k].position.x, fresh[k].position.x);
  }
}
