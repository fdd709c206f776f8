// The search through the class API: a PatternMatcher from GetMatcher with the
// tool's settings, fed frames by the library's frame-level steps, exactly as
// the exported operations feed theirs.
#include <memory>

#include <corvina/base_matcher.h>
#include <corvina/frame_search.h>
#include <corvina/pattern_matcher.h>
#include "matcher_calls.h"
#include "tool_error.h"

namespace {

using templateMatching::MatcherParam;
using templateMatching::PatternMatcher;
using templateMatching::Tamsel_Matcher;

MatcherParam ParamOf(const ClassSearch& search) {
  MatcherParam param;
  param.matcherType = 0;
  param.maxTargets = search.maxTargets;
  param.minScore = search.minScore;
  param.maxOverlap = search.maxOverlap;
  param.toleranceAngle = search.toleranceAngle;
  param.minReducedArea = search.minReducedArea;
  return param;
}

class ClassCalls : public MatcherCalls {
 public:
  explicit ClassCalls(const ClassSearch& search) : matcher_(templateMatching::GetMatcher(ParamOf(search))) {
    pattern_ = dynamic_cast<PatternMatcher*>(matcher_.get());
    if (pattern_ == nullptr) throw InputError("the library could not build a matcher of these settings");
    pattern_->useSubPixel = search.subPixel;
  }
  ClassCalls(const ClassCalls&) = delete;
  ClassCalls& operator=(const ClassCalls&) = delete;

  void SetTemplate(const _qv_video_frame_s& frame, tagRect32S rect) override {
    // Nothing of the rectangle in the frame: the previous template stays.
    templateMatching::LearnTemplateFromFrame(*pattern_, frame, rect);
  }

  const std::vector<tagMatcherTarget>& Process(const _qv_video_frame_s& frame, tagObjectStatus& status) override {
    // A refusal (negative code) leaves the list empty.
    templateMatching::SearchAroundStatus(*pattern_, frame, status, matcher_->results);
    return matcher_->results;
  }

 private:
  std::unique_ptr<Tamsel_Matcher> matcher_;
  PatternMatcher* pattern_ = nullptr;  // matcher_ as what it is
};

}  // namespace

std::unique_ptr<MatcherCalls> ClassApiCalls(const ClassSearch& search) { return std::make_unique<ClassCalls>(search); }
