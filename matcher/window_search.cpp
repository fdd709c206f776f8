#include "matcher/window_search.h"

#include <algorithm>
#include <cstring>

#include <corvina/ingestion/frame_extraction.h>
#include "matcher/frame_region.h"

namespace templateMatching {

namespace {

constexpr size_t kMaxOutputTargets = 6;  // room the caller's output array has

}  // namespace

// Only placements on pixels of the frame are searched: around the block the
// window would hold zeros, which are no part of the scene, and whose pyramid
// levels beside the block would differ from the template's own levels at a
// frame edge, so that a target learned there could lose at the top level.
// Cut to the block, the search reduces it with the frame's own border rule,
// which is the rule the template's levels were built with.
tagRect32S SearchedPart(const BaseMatcher&, const _qv_video_frame_s& frame, tagRect32S window) {
  const tagMINMAXRECT clip = QV_FRAME_clipRect(frame.width, frame.height, window);
  if (clip.maxX <= clip.minX || clip.maxY <= clip.minY) return tagRect32S{window.x, window.y, 0, 0};
  return tagRect32S{clip.minX, clip.minY, clip.maxX - clip.minX, clip.maxY - clip.minY};
}

int SearchWindowOfFrame(Tamsel_Matcher& handle, const _qv_video_frame_s& frame, tagRect32S window) {
  // A window that lies in an 8-bit frame is searched where it lies.
  const cv::Mat view = FrameWindowView(frame, window);
  if (view.empty()) {
    CutFrameWindow(handle, frame, window, handle.windowImage);
  } else {
    ReleaseSpareBuffers(handle);
  }
  return handle.match(view.empty() ? handle.windowImage : view, window, handle.results);
}

void SearchFrameWindow(Tamsel_Matcher& handle, const _qv_video_frame_s& frame, tagRect32S window,
                       tagOrva_Output* output) {
  output->targetCount = 0;
  const int found = SearchWindowOfFrame(handle, frame, window);
  if (found <= 0) return;
  output->targetCount = found;
  const size_t copied = std::min(handle.results.size(), kMaxOutputTargets);
  std::memcpy(output->targets, handle.results.data(), copied * sizeof(tagMatcherTarget));
}

}  // namespace templateMatching
