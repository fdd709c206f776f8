// The matcher class family: the root interface (tamsel_matcher.h),
// BaseMatcher with the state every matcher shares, and the factory.
#ifndef CORVINA_BASE_MATCHER_H
#define CORVINA_BASE_MATCHER_H

#include <vector>

#include <opencv2/core.hpp>

#include <corvina/matcher_param.h>
#include <corvina/tamsel_matcher.h>

namespace templateMatching {

class BaseMatcher : public Tamsel_Matcher {
 public:
  bool inited = false;
  MatcherParam param;
  cv::Mat templateImage;  // private deep copy of the accepted template
  bool metricsTime = false;

  // Copies the parameters; never fails.
  bool initMatcher(const MatcherParam& p);
  bool isInited() const { return inited; }

  // Converts a copy of the image to three channels and discards it; kept for
  // callers of the interface, it changes nothing they can see.
  void drawResult(const cv::Mat& image, std::vector<tagMatcherTarget> targets) override;
  void setMetricsTime(const bool& enabled) override { metricsTime = enabled; }
  bool getMetricsTime() override { return metricsTime; }
};

// Builds the matcher that `param.matcherType` names, or returns the null
// pointer for an unknown kind. The caller owns the result.
Tamsel_Matcher* GetMatcher(const MatcherParam& param);

}  // namespace templateMatching

#endif  // CORVINA_BASE_MATCHER_H
