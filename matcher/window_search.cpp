#include "matcher/window_search.h"

#include <corvina/ingestion/frame_extraction.h>
#include "matcher/frame_region.h"

namespace templateMatching {

// Only placements on pixels of the frame are searched: around the block the
// window would hold zeros, which are no part of the scene, and whose pyramid
// levels beside the block would differ from the template's own levels at a
// frame edge, so that a target learned there could lose at the top level.
// Cut to the block, the search reduces it with the frame's own border rule,
// which is the rule the template's levels were built with.
tagRect32S SearchedPart(const _qv_video_frame_s& frame, tagRect32S window) {
  const tagMINMAXRECT clip = QV_FRAME_clipRect(frame.width, frame.height, window);
  if (clip.maxX <= clip.minX || clip.maxY <= clip.minY) return tagRect32S{window.x, window.y, 0, 0};
  return tagRect32S{clip.minX, clip.minY, clip.maxX - clip.minX, clip.maxY - clip.minY};
}

int SearchWindowOfFrame(Tamsel_Matcher& matcher, const _qv_video_frame_s& frame, tagRect32S window,
                        std::vector<tagMatcherTarget>& targets) {
  // A window that lies in an 8-bit frame is searched where it lies.
  const cv::Mat view = FrameWindowView(frame, window);
  if (view.empty()) {
    CutFrameWindow(matcher, frame, window, matcher.windowImage);
  } else {
    ReleaseSpareBuffers(matcher);
  }
  return matcher.match(view.empty() ? matcher.windowImage : view, window, targets);
}

}  // namespace templateMatching
