// Turning a rectangle of a caller's frame into an 8-bit grey image, for the
// exported operations.
#ifndef CORVINA_FRAME_REGION_H
#define CORVINA_FRAME_REGION_H

#include <opencv2/core.hpp>

#include <corvina/interface_records.h>
#include <corvina/tamsel_matcher.h>

namespace templateMatching {

// Initial size of a handle's 16-bit sample buffer; it grows for larger regions.
constexpr size_t kInitialSampleCapacity = 262144;

// Makes the handle's sample buffer hold at least `samples` samples. A buffer
// that holds far more than that (the work buffers' rule: above
// WorkBuffer::kKeptBytes and four times the larger of `samples` and the
// initial size) shrinks to that larger size.
void ReserveSamples(Tamsel_Matcher& handle, size_t samples);

// For a call that needs neither the samples nor the window image: the sample
// buffer shrinks by ReserveSamples' rule, and a window image above
// WorkBuffer::kKeptBytes is released.
void ReleaseSpareBuffers(Tamsel_Matcher& handle);

// The in-frame part of `rect` as a template image of its own size, or an
// empty image when nothing of `rect` lies in the frame, the pixel format is
// unknown, or the part has no contrast (IsFlatTemplate), which no search
// could tell from any other placement.
cv::Mat CutFrameBlock(Tamsel_Matcher& handle, const _qv_video_frame_s& frame, tagRect32S rect);

// A rectangle of a frame and its in-frame block, by the extractors' clip rule
// (QV_FRAME_clipRect): clipped once, and handed on to the steps that need
// the block. The block has no area when the rectangle holds no frame pixel.
struct FrameWindow {
  tagRect32S rect;
  tagRect32S block;
};

FrameWindow ClipToFrame(const _qv_video_frame_s& frame, tagRect32S rect);

// Fills `window` (rows x cols of the rectangle) so that every pixel holds the
// frame pixel at its position, or 0 where the frame has none.
void CutFrameWindow(Tamsel_Matcher& handle, const _qv_video_frame_s& frame, const FrameWindow& rect, cv::Mat& window);

// The rectangle as a view of the frame's own pixels when the frame is 8-bit
// grey or YUV420SP (whose luma rows are 8-bit grey) and the rectangle is its
// own in-frame block, so that CutFrameWindow would copy it unchanged;
// otherwise empty.
cv::Mat FrameWindowView(const _qv_video_frame_s& frame, const FrameWindow& rect);

// The search window of seven object sizes centred on the object. False when
// the status holds a centre or size that is not finite or whose window does
// not fit in 32-bit coordinates.
bool SearchWindowFromStatus(const tagObjectStatus& status, tagRect32S* window);

}  // namespace templateMatching

#endif  // CORVINA_FRAME_REGION_H
