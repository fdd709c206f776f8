// The frame-level steps of the process operation, for any matcher of the
// class family: learning a template from a rectangle of a caller's frame,
// and searching a frame around a tracked object's status. The exported
// operations are these two calls on a handle with the exported settings; with
// a matcher of its own settings (rotation, sub-pixel positions, threads) a
// caller gets exactly what the process operation would do with them.
//
//   templateMatching::PatternMatcher matcher(param);
//   templateMatching::LearnTemplateFromFrame(matcher, firstFrame, objectRect);
//   std::vector<tagMatcherTarget> targets;
//   templateMatching::SearchAroundStatus(matcher, nextFrame, status, targets);
#ifndef CORVINA_FRAME_SEARCH_H
#define CORVINA_FRAME_SEARCH_H

#include <vector>

#include <corvina/base_matcher.h>
#include <corvina/interface_records.h>

namespace templateMatching {

// Codes of the frame-level steps, beside those of setTemplate and match.
constexpr int kNoFramePixels = -10;   // no readable frame pixel in the region, or no contrast in it
constexpr int kNegativeRegion = -11;  // a rectangle or window of negative width or height
constexpr int kUnusableStatus = -12;  // a status centre or size not finite, or a window past 32 bits

// Learns the template from the in-frame part of `rect`, mapped to 8-bit grey
// as the process operation maps it (a 16-bit region by the linear stretch of
// its own histogram, NV12 by its luma, RGB24 by the mean of its bytes).
// Returns what setTemplate returns, or kNegativeRegion, or kNoFramePixels when
// none of `rect` lies in the frame, the frame has no pixels (null data0), its
// pixel format is not one of the four codes, it is wider or taller than
// QV_FRAME_MAX_SIDE, or the region has no contrast (one grey value). On every
// negative code the previous template stays.
int LearnTemplateFromFrame(BaseMatcher& matcher, const _qv_video_frame_s& frame, tagRect32S rect);

// Searches the window of seven object sizes centred on `status`, of which
// only the in-frame block is cut and searched, so that every target lies on
// the frame's pixels and a status of any size costs at most a frame-sized
// search. Fills `targets` (frame coordinates, best first) and returns their
// number: 0 when the window holds no frame pixel or the frame cannot be
// read, kUnusableStatus, kNegativeRegion (a negative status size), or what
// match returns on a refusal. The matcher keeps the cut window for the next
// call.
int SearchAroundStatus(BaseMatcher& matcher, const _qv_video_frame_s& frame, const tagObjectStatus& status,
                       std::vector<tagMatcherTarget>& targets);

}  // namespace templateMatching

#endif  // CORVINA_FRAME_SEARCH_H
