// The search of a frame around the tracked object: which part of the search
// window can hold a match, and the search of a window.
#ifndef CORVINA_WINDOW_SEARCH_H
#define CORVINA_WINDOW_SEARCH_H

#include <corvina/base_matcher.h>
#include <corvina/interface_records.h>

#include <vector>

namespace templateMatching {

// The part of `window` (frame coordinates) that a search with the matcher's
// template needs: every placement that overlaps the window's in-frame block,
// with the margin around it that refinement and the pyramid read, cut on the
// sampling grid of the top pyramid level (multiples of 2^topLayer from the
// window's origin) so that each level of the part holds exactly the values
// of the whole window's level. Elsewhere the window holds only zeros, where
// nothing but a flat template scores. Has no area when the window holds no
// frame pixel, or the frame is wider or taller than the extractors address.
tagRect32S SearchedPart(const BaseMatcher& matcher, const _qv_video_frame_s& frame, tagRect32S window);

// Cuts `window` out of the frame (0 outside it) into the matcher's window
// image, or views it in an 8-bit frame that holds it (FrameWindowView), and
// searches it whole into `targets`; returns what match returns.
int SearchWindowOfFrame(Tamsel_Matcher& matcher, const _qv_video_frame_s& frame, tagRect32S window,
                        std::vector<tagMatcherTarget>& targets);

}  // namespace templateMatching

#endif  // CORVINA_WINDOW_SEARCH_H
