#include "matcher/window_search.h"

#include <algorithm>
#include <cstdint>

#include <corvina/ingestion/frame_extraction.h>
#include "matcher/frame_region.h"
#include "matching/pattern_matching.h"

namespace templateMatching {

namespace {

struct Span {
  int64_t first, end;  // window coordinates, end exclusive
};

// One axis of the searched part. The in-frame block is [blockFirst,
// blockEnd) of a window of `length`; the template is `templ` long at full
// size and `topTempl` at the top level, whose grid is 2^topLayer pixels.
//
// A placement that overlaps the block starts at most templ - 1 before it or
// ends at most templ - 1 after it. The pyramid spreads the block by 2 pixels
// of a level, and refinement moves a candidate by up to 3 pixels per level
// and reads 3 more around the template: together less than templ + 6 grid
// steps on either side, which also keeps every cut more than 4 pixels of
// each level clear of the block, so the pyramid's reflection at a cut reads
// zeros, as the whole window holds there. Before the block, a top-level peak
// also needs topTempl cells of the score map ahead of it: its suppression
// rectangle starts up to that far back, truncated toward zero, so a start
// below 0 would shift its end.
Span SearchedSpan(int64_t blockFirst, int64_t blockEnd, int64_t length, int64_t templ, int64_t topTempl, int topLayer) {
  const int64_t grid = int64_t{1} << topLayer;
  const int64_t after = templ + 6 * grid;
  const int64_t first = blockFirst - after - topTempl * grid;
  const int64_t end = blockEnd + after;
  return Span{first <= 0 ? 0 : first / grid * grid, std::min(length, (end + grid - 1) / grid * grid)};
}

// Side of a template level `layers` halvings above `side`, as the pyramid
// builds it.
int64_t LevelSide(int64_t side, int layers) {
  for (int i = 0; i < layers; ++i) side = (side + 1) / 2;
  return side;
}

}  // namespace

tagRect32S SearchedPart(const BaseMatcher& matcher, const _qv_video_frame_s& frame, tagRect32S window) {
  const tagMINMAXRECT clip = QV_FRAME_clipRect(frame.width, frame.height, window);
  if (clip.maxX <= clip.minX || clip.maxY <= clip.minY) return tagRect32S{window.x, window.y, 0, 0};
  const cv::Mat& templ = matcher.templateImage;
  const int topLayer = TopLayerForArea(templ.rows * templ.cols, matcher.param.minReducedArea);
  const int64_t x = window.x, y = window.y;
  const Span cols =
      SearchedSpan(clip.minX - x, clip.maxX - x, window.width, templ.cols, LevelSide(templ.cols, topLayer), topLayer);
  const Span rows =
      SearchedSpan(clip.minY - y, clip.maxY - y, window.height, templ.rows, LevelSide(templ.rows, topLayer), topLayer);
  // The part lies within the frame and the margins, so it fits 32 bits.
  return tagRect32S{static_cast<int32_t>(x + cols.first), static_cast<int32_t>(y + rows.first),
                    static_cast<int32_t>(cols.end - cols.first), static_cast<int32_t>(rows.end - rows.first)};
}

int SearchWindowOfFrame(Tamsel_Matcher& matcher, const _qv_video_frame_s& frame, tagRect32S window,
                        std::vector<tagMatcherTarget>& targets) {
  // A window that lies in an 8-bit frame is searched where it lies.
  const cv::Mat view = FrameWindowView(frame, window);
  if (view.empty()) CutFrameWindow(matcher, frame, window, matcher.windowImage);
  return matcher.match(view.empty() ? matcher.windowImage : view, window, targets);
}

}  // namespace templateMatching
