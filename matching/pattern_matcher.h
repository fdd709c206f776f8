// The rotation-aware pyramid matcher.
#ifndef CORVINA_PATTERN_MATCHER_H
#define CORVINA_PATTERN_MATCHER_H

#include <cstdint>
#include <vector>

#include "matcher/base_matcher.h"
#include "matching/pattern_matching.h"

namespace templateMatching {

// Buffers of one search, kept with the matcher so that steady searches of
// the same window size allocate nothing.
struct SearchWorkspace {
  std::vector<cv::Mat> pyramid;
  std::vector<double> thresholds;
  std::vector<double> angles;
  cv::Mat rotated, scores, localScores;
  std::vector<cv::Mat> windows;  // refinement window per layer
  std::vector<s_MatchParameter> candidates, finals, records;
  CorrelationBuffers correlation;
  // Pixels of the turned top levels and their score maps, whose sizes change
  // from angle to angle: the largest of a search serves all of them.
  WorkBuffer<uint8_t> rotatedPixels;
  WorkBuffer<float> scoreCells;

  // Ends a search: buffers far larger than it needed shrink.
  void Trim() {
    correlation.Trim();
    rotatedPixels.Trim();
    scoreCells.Trim();
  }
  // Bytes the work buffers hold between searches.
  size_t BytesHeld() const { return correlation.BytesHeld() + rotatedPixels.BytesHeld() + scoreCells.BytesHeld(); }
};

class PatternMatcher : public BaseMatcher {
 public:
  s_TemplData templData;
  bool drawDebug = false;
  bool useSubPixel = false;     // sub-pixel estimation at layer 0
  uint8_t lastRefineLayer = 0;  // refinement runs down to this layer
  SearchWorkspace workspace;

  explicit PatternMatcher(const MatcherParam& p);

  // Searches `image` for the learned template; fills `targets` (frame
  // coordinates: searchRect's origin is added) and returns their number, or
  // -1 empty image, -5 no usable template image, -2 / -3 template does not
  // fit the image, -4 template not learned.
  int match(const cv::Mat& image, tagRect32S searchRect, std::vector<tagMatcherTarget>& targets) override;

  // Learns a one-channel template. -1 for an empty image, -2 for several
  // channels; the previous template stays in force on either.
  int setTemplate(const cv::Mat& templ) override;
};

}  // namespace templateMatching

#endif  // CORVINA_PATTERN_MATCHER_H
