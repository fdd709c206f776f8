// Buffers of one search, kept with the matcher so that steady searches of
// the same window size allocate nothing.
#ifndef CORVINA_SEARCH_WORKSPACE_H
#define CORVINA_SEARCH_WORKSPACE_H

#include <cstddef>
#include <vector>

#include <opencv2/core.hpp>

#include "matching/pattern_matching.h"
#include "matching/work_buffers.h"

namespace templateMatching {

struct SearchWorkspace {
  std::vector<cv::Mat> pyramid;
  std::vector<double> thresholds;
  std::vector<double> angles;
  cv::Mat rotated, scores, localScores;
  std::vector<cv::Mat> windows;  // refinement window per layer
  std::vector<s_MatchParameter> candidates, finals, records;
  CorrelationBuffers correlation;

  // Bytes the work buffers hold between searches.
  size_t BytesHeld() const { return correlation.BytesHeld(); }
};

}  // namespace templateMatching

#endif  // CORVINA_SEARCH_WORKSPACE_H
