/*
 * Connects the cutting of frame pixels to the matcher. One path learns a rectangle as the
 * template; the other turns an object's status into a window, clips it to the frame and searches
 * what remains.
 */
#include <corvina/frame_search.h>

#include "matcher/frame_region.h"
#include "matcher/window_search.h"

namespace templateMatching {

int LearnTemplateFromFrame(BaseMatcher& matcher, const _qv_video_frame_s& frame, tagRect32S rect) {
  if (rect.width < 0 || rect.height < 0) return kNegativeRegion;
  if (frame.data0 == nullptr) return kNoFramePixels;
  const cv::Mat templ = CutFrameBlock(matcher, frame, rect);
  if (templ.empty()) return kNoFramePixels;
  return matcher.setTemplate(templ);
}

int SearchAroundStatus(BaseMatcher& matcher, const _qv_video_frame_s& frame, const tagObjectStatus& status,
                       std::vector<tagMatcherTarget>& targets) {
  // Emptied before the checks, so a refused call leaves no targets from an earlier frame.
  targets.clear();
  tagRect32S window;
  // An object 10 wide centred at x 25 gives x = 25 - 35 = -10 and width 70, of which columns 0 to
  // 59 survive clipping to a 100 wide frame.
  if (!SearchWindowFromStatus(status, &window)) return kUnusableStatus;
  if (window.width < 0 || window.height < 0) return kNegativeRegion;
  if (frame.data0 == nullptr) return 0;
  // Only the window's in-frame block is cut and searched, so the frame, not
  // the status, bounds the cost.
  const FrameWindow part = SearchedPart(frame, window);
  if (part.rect.width <= 0 || part.rect.height <= 0) return 0;
  return SearchWindowOfFrame(matcher, frame, part, targets);
}

}  // namespace templateMatching
