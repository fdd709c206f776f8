// The class API's concrete matcher: the rotation-aware pyramid matcher.
#ifndef CORVINA_PATTERN_MATCHER_H
#define CORVINA_PATTERN_MATCHER_H

#include <cstdint>
#include <memory>
#include <vector>

#include <corvina/base_matcher.h>
#include <corvina/template_records.h>

namespace templateMatching {

// Buffers of one search (matching/search_workspace.h).
struct SearchWorkspace;

class PatternMatcher : public BaseMatcher {
 public:
  s_TemplData templData;
  bool drawDebug = false;
  // Sub-pixel positions (and, with a rotation tolerance, angles) at layer 0,
  // interpolated from the scores around the best match (SubPixelStep). Off
  // unless the caller sets it; the exported operations never do.
  bool useSubPixel = false;
  uint8_t lastRefineLayer = 0;  // refinement runs down to this layer
  // A rotated search that refines only the strongest distinct top-level
  // candidates of all angles together (maxTargets + 4 of them, each at
  // least half the template's shorter side from a stronger one), instead of
  // every peak of every angle. Far cheaper over a wide range of angles; off
  // by default, where results are those of the exhaustive refinement.
  bool pruneCandidates = false;

  // Threads one search may use for the angles of its top-level sweep and for
  // refining its candidates, clamped to 1..kMaxSearchThreads; 1 (the
  // default) runs everything on the caller's thread. Results are the same
  // bytes for every count. Threads that cannot be started are done without,
  // down to the caller's alone; searchThreads() then tells how many run.
  void setSearchThreads(int threads);
  int searchThreads() const { return threads_; }
  static constexpr int kMaxSearchThreads = 64;

  explicit PatternMatcher(const MatcherParam& p);
  // Movable, not copyable: the workspace is the matcher's own.
  PatternMatcher(PatternMatcher&&);
  PatternMatcher& operator=(PatternMatcher&&);
  ~PatternMatcher() override;

  // Searches `image` for the learned template; fills `targets` (frame
  // coordinates: searchRect's origin is added) and returns their number, or
  // -8 a matcher moved from, -1 empty image, -7 not an 8-bit one-channel
  // image, -5 no usable template image, -2 / -3 template does not fit the
  // image, -4 template not learned, -6 a setting is NaN (see MatcherParam
  // for what every other value does). Every target lies on the image.
  int match(const cv::Mat& image, tagRect32S searchRect, std::vector<tagMatcherTarget>& targets) override;

  // Learns an 8-bit one-channel template. -1 for an empty image, -2 for any
  // other type, -3 when a setting is NaN, -5 on a matcher moved from: the
  // previous template stays in force on each. -4 for a template without
  // contrast (IsFlatTemplate): the matcher is then left without a template.
  int setTemplate(const cv::Mat& templ) override;

  // Kept with the matcher so that steady searches of the same window size
  // allocate nothing, and released with it.
  std::unique_ptr<SearchWorkspace> workspace;

 private:
  int threads_ = 1;
};

}  // namespace templateMatching

#endif  // CORVINA_PATTERN_MATCHER_H
