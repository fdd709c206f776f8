#include "matcher/window_search.h"

#include "matcher/frame_region.h"

namespace templateMatching {

// Only placements on pixels of the frame are searched: around the block the
// window would hold zeros, which are no part of the scene, and whose pyramid
// levels beside the block would differ from the template's own levels at a
// frame edge, so that a target learned there could lose at the top level.
// Cut to the block, the search reduces it with the frame's own border rule,
// which is the rule the template's levels were built with.
FrameWindow SearchedPart(const _qv_video_frame_s& frame, tagRect32S window) {
  const tagRect32S block = ClipToFrame(frame, window).block;
  if (block.width <= 0 || block.height <= 0) return FrameWindow{tagRect32S{window.x, window.y, 0, 0}, block};
  // The block is its own in-frame block.
  return FrameWindow{block, block};
}

int SearchWindowOfFrame(Tamsel_Matcher& matcher, const _qv_video_frame_s& frame, const FrameWindow& window,
                        std::vector<tagMatcherTarget>& targets) {
  // A window that lies in an 8-bit frame is searched where it lies.
  const cv::Mat view = FrameWindowView(frame, window);
  if (view.empty()) {
    CutFrameWindow(matcher, frame, window, matcher.windowImage);
  } else {
    ReleaseSpareBuffers(matcher);
  }
  return matcher.match(view.empty() ? matcher.windowImage : view, window.rect, targets);
}

}  // namespace templateMatching
