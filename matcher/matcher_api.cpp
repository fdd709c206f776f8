// The exported operations.
#include <corvina/matcher_api.h>

#include <memory>

#include <corvina/pattern_matcher.h>

#include "matcher/frame_region.h"
#include "matcher/window_search.h"

namespace templateMatching {

namespace {

MatcherParam ExportedParam() {
  MatcherParam param;
  param.matcherType = 0;
  param.maxTargets = 6;
  param.minScore = 0.5;
  param.maxOverlap = 0.1;
  param.toleranceAngle = 0.0;
  param.minReducedArea = 256.0;
  return param;
}

}  // namespace

void Matcher_Create(Tamsel_Matcher** handle) {
  auto matcher = std::make_unique<PatternMatcher>(ExportedParam());
  if (!matcher->isInited()) {
    *handle = nullptr;
    return;
  }
  ReserveSamples(*matcher, kInitialSampleCapacity);
  *handle = matcher.release();
}

void Matcher_SetTemplate(Tamsel_Matcher* handle, _qv_video_frame_s frame, tagRect32S rect) {
  if (handle == nullptr) return;  // what a failed create leaves
  // A region of negative size cannot become an image.
  if (rect.width < 0 || rect.height < 0) CV_Error(cv::Error::StsBadSize, "template region of negative size");
  const cv::Mat templ = CutFrameBlock(*handle, frame, rect);
  // Nothing in the frame, or a format we cannot read: keep the previous template.
  if (templ.empty()) return;
  handle->setTemplate(templ);
}

void Matcher_Process(Tamsel_Matcher* handle, _qv_video_frame_s frame, tagObjectStatus* status, tagOrva_Output* output) {
  tagRect32S window;
  if (handle == nullptr || !SearchWindowFromStatus(*status, &window)) {
    output->targetCount = 0;
    return;
  }
  // A window of negative size cannot become an image.
  if (window.width < 0 || window.height < 0) CV_Error(cv::Error::StsBadSize, "search window of negative size");
  // Every handle is made by Matcher_Create. Only the part of the window that
  // can hold a match is cut and searched, so the frame, not the status,
  // bounds the cost.
  const tagRect32S part = SearchedPart(static_cast<const BaseMatcher&>(*handle), frame, window);
  if (part.width <= 0 || part.height <= 0) {
    output->targetCount = 0;
    return;
  }
  SearchFrameWindow(*handle, frame, part, output);
}

void Matcher_Destory(Tamsel_Matcher* handle) {
  delete handle;  // a null handle (a failed create) is ignored
}

}  // namespace templateMatching
