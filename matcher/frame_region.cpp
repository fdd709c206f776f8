#include "matcher/frame_region.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <corvina/ingestion/frame_extraction.h>

#include "matching/pattern_matching.h"
#include "matching/work_buffers.h"
#include "utils/common/checked_arithmetic.h"
#include "utils/ingestion/contrast_rows.h"

namespace templateMatching {

namespace {

bool IsKnownFormat(int32_t format) {
  return format == PIXEL_FMT_YUV420SP || format == PIXEL_FMT_RGB24 || format == PIXEL_FMT_Y8 || format == PIXEL_FMT_Y16;
}

// The in-frame block of a request, by the extractors' own clipping rule.
struct Block {
  int x, y, cols, rows;
  bool empty() const { return cols <= 0 || rows <= 0; }
};

Block BlockOf(const FrameWindow& rect) {
  return Block{rect.block.x, rect.block.y, rect.block.width, rect.block.height};
}

// Writes the in-frame block of `rect` as packed 8-bit grey rows into `dst`;
// 16-bit frames pass through the sample buffer and the contrast mapping of
// exactly the block's samples.
void ExtractGreyBlock(Tamsel_Matcher& handle, const _qv_video_frame_s& frame, tagRect32S rect, const Block& block,
                      uint8_t* dst) {
  if (frame.pixelFormat == PIXEL_FMT_Y16) {
    // The copy into the sample buffer is made by the mapping's first pass.
    ReserveSamples(handle, static_cast<size_t>(block.cols) * block.rows);
    const auto* samples = reinterpret_cast<const uint16_t*>(frame.data0);
    corvina_internal::CopyAndMapRoiRows(samples + static_cast<size_t>(block.y) * frame.width + block.x,
                                        static_cast<size_t>(frame.width), block.cols, block.rows,
                                        handle.sampleBuffer.get(), dst);
  } else {
    if (handle.sampleBuffer != nullptr) ReserveSamples(handle, 0);  // no samples needed
    tagMINMAXRECT clip;
    QV_FRAME_pyrDownToY8(frame, dst, 1, rect, clip);
  }
}

// Moves a packed block at `packed` in `window` to (offsetX, offsetY) and
// clears every pixel around it. The block lies at the window's start, or at
// its place when it is as wide as the window, where no row moves. Rows move
// last to first: a row's target never lies before its packed position, so no
// unmoved row is overwritten.
void SpreadPackedBlock(cv::Mat& window, const uint8_t* packed, const Block& block, int offsetX, int offsetY) {
  uint8_t* base = window.data;
  const size_t stride = static_cast<size_t>(window.cols);
  for (int r = block.rows - 1; r >= 0; --r) {
    uint8_t* target = base + (offsetY + r) * stride + offsetX;
    const uint8_t* source = packed + static_cast<size_t>(r) * block.cols;
    if (target != source) std::memmove(target, source, block.cols);
  }
  if (block.cols == window.cols && block.rows == window.rows) return;
  for (int y = 0; y < window.rows; ++y) {
    uint8_t* row = base + y * stride;
    if (y < offsetY || y >= offsetY + block.rows) {
      std::memset(row, 0, stride);
      continue;
    }
    std::memset(row, 0, offsetX);
    std::memset(row + offsetX + block.cols, 0, stride - offsetX - block.cols);
  }
}

}  // namespace

void ReserveSamples(Tamsel_Matcher& handle, size_t samples) {
  // A moved-from matcher keeps its count but not its buffer.
  const bool tooSmall = handle.sampleBuffer == nullptr || samples > handle.sampleCapacity;
  // The work buffers' rule: one huge region does not pin its samples.
  const size_t kept = std::max(samples, kInitialSampleCapacity);
  const bool farTooLarge = !tooSmall && handle.sampleCapacity * sizeof(uint16_t) > WorkBuffer<uint16_t>::kKeptBytes &&
                           handle.sampleCapacity > 4 * kept;
  if (!tooSmall && !farTooLarge) return;
  const size_t capacity = tooSmall ? samples : kept;
  handle.sampleBuffer.reset();  // the old samples are never needed again
  handle.sampleBuffer.reset(new uint16_t[capacity]);
  handle.sampleCapacity = capacity;
}

void ReleaseSpareBuffers(Tamsel_Matcher& handle) {
  if (handle.sampleBuffer != nullptr) ReserveSamples(handle, 0);
  if (handle.windowImage.total() > WorkBuffer<uint8_t>::kKeptBytes) handle.windowImage.release();
}

FrameWindow ClipToFrame(const _qv_video_frame_s& frame, tagRect32S rect) {
  const tagMINMAXRECT clip = QV_FRAME_clipRect(frame.width, frame.height, rect);
  return FrameWindow{rect, tagRect32S{clip.minX, clip.minY, clip.maxX - clip.minX, clip.maxY - clip.minY}};
}

cv::Mat CutFrameBlock(Tamsel_Matcher& handle, const _qv_video_frame_s& frame, tagRect32S rect) {
  const Block block = BlockOf(ClipToFrame(frame, rect));
  if (!IsKnownFormat(frame.pixelFormat) || block.empty()) return cv::Mat();
  cv::Mat image(block.rows, block.cols, CV_8UC1);
  ExtractGreyBlock(handle, frame, rect, block, image.data);
  if (IsFlatTemplate(image)) return cv::Mat();
  return image;
}

void CutFrameWindow(Tamsel_Matcher& handle, const _qv_video_frame_s& frame, const FrameWindow& clipped,
                    cv::Mat& window) {
  const tagRect32S rect = clipped.rect;
  window.create(rect.height, rect.width, CV_8UC1);
  const Block block = BlockOf(clipped);
  if (!IsKnownFormat(frame.pixelFormat) || block.empty()) {
    window.setTo(0);
    return;
  }
  const int offsetX = block.x - rect.x, offsetY = block.y - rect.y;
  // A block as wide as the window is extracted in its place.
  uint8_t* packed = block.cols == window.cols ? window.ptr(offsetY) : window.data;
  ExtractGreyBlock(handle, frame, rect, block, packed);
  SpreadPackedBlock(window, packed, block, offsetX, offsetY);
}

cv::Mat FrameWindowView(const _qv_video_frame_s& frame, const FrameWindow& clipped) {
  if (frame.pixelFormat != PIXEL_FMT_Y8 && frame.pixelFormat != PIXEL_FMT_YUV420SP) return cv::Mat();
  const tagRect32S rect = clipped.rect;
  const Block block = BlockOf(clipped);
  if (block.empty() || block.x != rect.x || block.y != rect.y || block.cols != rect.width ||
      block.rows != rect.height) {
    return cv::Mat();
  }
  // The search only reads its image.
  uint8_t* first = const_cast<uint8_t*>(frame.data0) + static_cast<size_t>(block.y) * frame.width + block.x;
  return cv::Mat(block.rows, block.cols, CV_8UC1, first, static_cast<size_t>(frame.width));
}

bool SearchWindowFromStatus(const tagObjectStatus& status, tagRect32S* window) {
  const float cx = status.centerX, cy = status.centerY, w = status.width, h = status.height;
  if (!std::isfinite(cx) || !std::isfinite(cy) || !std::isfinite(w) || !std::isfinite(h)) return false;
  const double x = cx - 3.5 * w;
  const double y = cy - 3.5 * h;
  const float width = w * 7;
  const float height = h * 7;
  using corvina_internal::TruncatesToInt;
  if (!TruncatesToInt(x) || !TruncatesToInt(y) || !TruncatesToInt(width) || !TruncatesToInt(height)) return false;
  window->x = static_cast<int32_t>(x);
  window->y = static_cast<int32_t>(y);
  window->width = static_cast<int32_t>(width);
  window->height = static_cast<int32_t>(height);
  return true;
}

}  // namespace templateMatching
