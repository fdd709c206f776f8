// Buffers of one search, kept with the matcher so that steady searches of
// the same window size allocate nothing.
#ifndef CORVINA_SEARCH_WORKSPACE_H
#define CORVINA_SEARCH_WORKSPACE_H

#include <cstddef>
#include <memory>
#include <vector>

#include <opencv2/core.hpp>

#include "matching/pattern_matching.h"
#include "matching/task_runner.h"
#include "matching/work_buffers.h"

namespace templateMatching {

// Buffers of one thread of a search, on cache lines of their own.
struct alignas(64) SearchScratch {
  cv::Mat rotated, scores, localScores;
  // Pixels of the turned top levels and their score maps, whose sizes change
  // from angle to angle: the largest of a search serves all of them.
  WorkBuffer<uint8_t> rotatedPixels;
  WorkBuffer<float> scoreCells;
  WorkBuffer<float> rowMaxima;   // of the score map, across its peaks
  s_BlockMax blockMax;           // of the score map, in block mode
  std::vector<cv::Mat> windows;  // refinement window per layer
  std::vector<s_MatchParameter> records;
  CorrelationBuffers correlation;

  void Trim() {
    correlation.Trim();
    rotatedPixels.Trim();
    scoreCells.Trim();
    rowMaxima.Trim();
  }
  void Hold() {
    correlation.Hold();
    rotatedPixels.Hold();
    scoreCells.Hold();
    rowMaxima.Hold();
  }
  size_t BytesHeld() const {
    return correlation.BytesHeld() + rotatedPixels.BytesHeld() + scoreCells.BytesHeld() + rowMaxima.BytesHeld();
  }
};

// One angle of the top-level sweep: its candidates and, for each, whether it
// reached layer 0 and its layer-0 record, on cache lines of its own. The
// thread that searched the angle writes the candidates and sizes the rest;
// each candidate's slots are written by the thread that refined it.
struct alignas(64) AngleResult {
  std::vector<s_MatchParameter> candidates, refined;
  std::vector<char> kept;
};

// Candidate `peak` of angle `angle` of the sweep, ranked by its score.
struct RankedCandidate {
  double score;
  int angle;
  size_t peak;
};

// What the helper threads' buffers were last sized for on the caller's
// thread: searches of the same sizes and settings need no more.
struct HelperSizes {
  cv::Size image, templ;
  int topLayer = -1, lastRefineLayer = 0, helpers = 0, maxTargets = 0;
  double tolerance = 0;
  bool operator==(const HelperSizes& o) const {
    return image == o.image && templ == o.templ && topLayer == o.topLayer && lastRefineLayer == o.lastRefineLayer &&
           helpers == o.helpers && maxTargets == o.maxTargets && tolerance == o.tolerance;
  }
};

// Buffers of one search, kept with the matcher so that steady searches of
// the same window size allocate nothing.
struct SearchWorkspace {
  std::vector<cv::Mat> pyramid;  // BuildPyramid8u of the searched image
  PyramidBuffers pyramidPixels;
  // Tap quads of the pyramid levels that turned searches warp (WarpTapQuads),
  // null for the others.
  std::vector<WorkBuffer<uint8_t>> quadPixels;
  std::vector<const uint8_t*> quads;
  // Column pairs of the refined template levels (FillTemplatePairs), made
  // once per search for all their windows; null for the others.
  std::vector<WorkBuffer<uint32_t>> templatePairPixels;
  std::vector<const uint32_t*> templatePairs;
  std::vector<double> thresholds;
  std::vector<double> angles;
  std::vector<SearchScratch> scratch;     // one per thread
  std::vector<AngleResult> angleResults;  // per angle of the sweep
  TaskSlots tasks;                        // per angle or candidate, for several threads
  WorkerPool workers;                     // the threads besides the caller's
  std::vector<RankedCandidate> ranked;
  std::vector<cv::Point2f> keptCenters;  // of the candidates a pruned search refines
  std::vector<s_MatchParameter> finals;
  OverlapScratch overlap;  // of the overlap filter of the finals
  HelperSizes helperSizes;

  // Ends a search: buffers far larger than it needed shrink.
  void Trim() {
    for (SearchScratch& s : scratch) s.Trim();
    for (WorkBuffer<uint8_t>& q : quadPixels) q.Trim();
    for (WorkBuffer<uint32_t>& p : templatePairPixels) p.Trim();
    pyramidPixels.Trim();
  }
  // Bytes the work buffers hold between searches.
  size_t BytesHeld() const {
    size_t bytes = 0;
    for (const SearchScratch& s : scratch) bytes += s.BytesHeld();
    for (const WorkBuffer<uint8_t>& q : quadPixels) bytes += q.BytesHeld();
    for (const WorkBuffer<uint32_t>& p : templatePairPixels) bytes += p.BytesHeld();
    return bytes + pyramidPixels.BytesHeld();
  }
};

}  // namespace templateMatching

#endif  // CORVINA_SEARCH_WORKSPACE_H
