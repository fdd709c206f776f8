// The rotation-aware pyramid matcher.
#ifndef CORVINA_PATTERN_MATCHER_H
#define CORVINA_PATTERN_MATCHER_H

#include <cstdint>
#include <vector>

#include "matcher/base_matcher.h"
#include "matching/pattern_matching.h"

namespace templateMatching {

// Buffers of one thread of a search.
struct SearchScratch {
  cv::Mat rotated, scores, localScores;
  // Pixels of the turned top levels and their score maps, whose sizes change
  // from angle to angle: the largest of a search serves all of them.
  WorkBuffer<uint8_t> rotatedPixels;
  WorkBuffer<float> scoreCells;
  std::vector<cv::Mat> windows;  // refinement window per layer
  std::vector<s_MatchParameter> records;
  CorrelationBuffers correlation;

  void Trim() {
    correlation.Trim();
    rotatedPixels.Trim();
    scoreCells.Trim();
  }
  size_t BytesHeld() const { return correlation.BytesHeld() + rotatedPixels.BytesHeld() + scoreCells.BytesHeld(); }
};

// Buffers of one search, kept with the matcher so that steady searches of
// the same window size allocate nothing.
struct SearchWorkspace {
  std::vector<cv::Mat> pyramid;
  std::vector<double> thresholds;
  std::vector<double> angles;
  std::vector<SearchScratch> scratch;                           // one per thread
  std::vector<std::vector<s_MatchParameter>> angleCandidates;  // per angle of the sweep
  std::vector<s_MatchParameter> candidates, refined, finals;
  std::vector<char> kept;  // per candidate: reached layer 0

  // Ends a search: buffers far larger than it needed shrink.
  void Trim() {
    for (SearchScratch& s : scratch) s.Trim();
  }
  // Bytes the work buffers hold between searches.
  size_t BytesHeld() const {
    size_t bytes = 0;
    for (const SearchScratch& s : scratch) bytes += s.BytesHeld();
    return bytes;
  }
};

class PatternMatcher : public BaseMatcher {
 public:
  s_TemplData templData;
  bool drawDebug = false;
  // Sub-pixel positions (and, with a rotation tolerance, angles) at layer 0,
  // interpolated from the scores around the best match (SubPixelStep). Off
  // unless the caller sets it; the exported operations never do.
  bool useSubPixel = false;
  uint8_t lastRefineLayer = 0;  // refinement runs down to this layer
  SearchWorkspace workspace;

  // Threads one search may use for the angles of its top-level sweep and for
  // refining its candidates, clamped to 1..kMaxSearchThreads; 1 (the
  // default) runs everything on the caller's thread. Results are the same
  // bytes for every count.
  void setSearchThreads(int threads);
  int searchThreads() const { return threads_; }
  static constexpr int kMaxSearchThreads = 64;

  explicit PatternMatcher(const MatcherParam& p);

  // Searches `image` for the learned template; fills `targets` (frame
  // coordinates: searchRect's origin is added) and returns their number, or
  // -1 empty image, -5 no usable template image, -2 / -3 template does not
  // fit the image, -4 template not learned, -6 a setting is NaN (see
  // MatcherParam for what every other value does).
  int match(const cv::Mat& image, tagRect32S searchRect, std::vector<tagMatcherTarget>& targets) override;

  // Learns a one-channel template. -1 for an empty image, -2 for several
  // channels, -3 when a setting is NaN; the previous template stays in force
  // on each.
  int setTemplate(const cv::Mat& templ) override;

 private:
  int threads_ = 1;
};

}  // namespace templateMatching

#endif  // CORVINA_PATTERN_MATCHER_H
