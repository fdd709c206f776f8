// The search of a frame around the tracked object: which part of the search
// window can hold a match, and the search of a window.
#ifndef CORVINA_WINDOW_SEARCH_H
#define CORVINA_WINDOW_SEARCH_H

#include <corvina/base_matcher.h>
#include <corvina/interface_records.h>

#include <vector>

#include "matcher/frame_region.h"

namespace templateMatching {

// The part of `window` (frame coordinates) that the process operation
// searches: its in-frame block, the pixels of the frame that the window
// holds, so that every placement lies on pixels of the frame, as a rectangle
// that is its own block (clipped once). Its rectangle has no area when the
// window holds no frame pixel, or the frame is wider or taller than the
// extractors address.
FrameWindow SearchedPart(const _qv_video_frame_s& frame, tagRect32S window);

// Cuts the rectangle out of the frame (0 outside it) into the matcher's
// window image, or views it in an 8-bit frame that holds it
// (FrameWindowView), and searches it whole into `targets`; returns what
// match returns.
int SearchWindowOfFrame(Tamsel_Matcher& matcher, const _qv_video_frame_s& frame, const FrameWindow& window,
                        std::vector<tagMatcherTarget>& targets);

}  // namespace templateMatching

#endif  // CORVINA_WINDOW_SEARCH_H
