/*
 * Cuts a rectangle out of a video frame as 16-bit or 8-bit grey, either sample for sample or
 * bilinearly resampled. The two QV_FRAME_pyrDown functions are the dispatchers: they clip the
 * request, turn the clip into a block, and choose a routine by factor and pixel format. The copies
 * share CopyClippedBlock, which clips again and walks the rows, while the resamplers share
 * ResampleBlock and take the block as given. Source rows are taken as exactly width pixels long,
 * without padding, and output rows are packed one after another. The caller owns dst and must size
 * it for the block.
 */
#include <corvina/ingestion/frame_extraction.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>

#include "utils/ingestion/bilinear_sampling.h"

namespace {

// First column (row) of the clip: the request's origin limited to the frame.
int ClampStart(int32_t origin, int size) {
  // A frame of size 0 also yields 0 here, so the start is never negative; the emptiness shows in
  // ClampEnd's -1 instead.
  if (size <= 1 || origin < 0) return 0;
  return origin >= size ? size - 1 : origin;
}

// End of the clip: raised to 0 first, then lowered to the last index, so an
// empty frame gives -1 and therefore an empty block.
int ClampEnd(int64_t end, int size) {
  if (end < 0) end = 0;
  if (end > size - 1) end = size - 1;
  return static_cast<int>(end);
}

// A frame whose sides the 16-bit clip and copies can address.
bool FitsClip(int width, int height) { return width <= QV_FRAME_MAX_SIDE && height <= QV_FRAME_MAX_SIDE; }

// The integer division truncates: (10, 20, 31) sums to 61 and gives 20.
int RgbGrey(const uint8_t* pixel) { return (pixel[0] + pixel[1] + pixel[2]) / 3; }

// Clips `rect`, stores the clip, and hands every row of the clipped block to
// copyRow(first pixel index in the frame, output row, cols), rows packed from
// the start of dst.
template <typename Dst, typename CopyRow>
void CopyClippedBlock(int16_t width, int16_t height, tagMINMAXRECT* clip, tagRect32S rect, Dst* dst, CopyRow copyRow) {
  *clip = QV_FRAME_clipRect(width, height, rect);
  // The maximum edges are exclusive here, although ClampEnd stops them at the last index. A
  // request covering a 640-pixel-wide frame has maxX 639 and copies columns 0 to 638, which is 639
  // columns.
  const int cols = clip->maxX - clip->minX;
  const int rows = clip->maxY - clip->minY;
  // Requests beside the frame end here: with width 640, x = 700 clamps both edges to 639 and
  // leaves no columns. A negative rect width gives a negative count, which must not reach the row
  // copies as a size.
  if (cols <= 0 || rows <= 0) return;
  for (int r = 0; r < rows; ++r) {
    // Source rows advance by the frame width but output rows by cols, which is what packs the
    // block.
    const size_t first = static_cast<size_t>(clip->minY + r) * static_cast<size_t>(width) + clip->minX;
    copyRow(first, dst + static_cast<size_t>(r) * static_cast<size_t>(cols), cols);
  }
}

template <typename Dst>
void CopyRgbRow(const uint8_t* src, size_t first, Dst* out, int cols) {
  // The byte offset is three times the pixel index and can exceed a 32-bit int for large frames,
  // so the index arrives as size_t.
  const uint8_t* pixel = src + first * 3;
  for (int c = 0; c < cols; ++c, pixel += 3) out[c] = static_cast<Dst>(RgbGrey(pixel));
}

// Bilinear sampling of the block `rect` to dstWidth x dstHeight; grey(index)
// reads the grey value of the frame pixel at row-major index `index`.
template <typename Grey>
void ResampleBlock(int width, int height, tagRect32S rect, uint16_t* dst, int dstWidth, int dstHeight, Grey grey) {
  // An empty frame has no pixel to sample, so dst stays as it was.
  if (width < 1 || height < 1) return;
  const size_t stride = static_cast<size_t>(width);
  corvina_internal::SampleBilinear<1>(width, height, rect, dst, dstWidth, dstHeight, [&](int px, int py) {
    return std::array<uint16_t, 1>{static_cast<uint16_t>(grey(static_cast<size_t>(py) * stride + px))};
  });
}

}  // namespace

// Turns origin and size into 16-bit edges inside the frame. In a 640-wide frame, x = 600 with
// width 100 gives minX 600 and maxX 639. Clipping a block built from an earlier clip returns the
// same edges, so the dispatchers can hand their block to copies that clip once more.
tagMINMAXRECT QV_FRAME_clipRect(int width, int height, tagRect32S rect) {
  tagMINMAXRECT clip{0, 0, 0, 0};
  // This test must precede the narrowing casts below. A frame that is too large gets the all-zero
  // clip, which reads as an empty block.
  if (!FitsClip(width, height)) return clip;
  clip.minX = static_cast<int16_t>(ClampStart(rect.x, width));
  clip.minY = static_cast<int16_t>(ClampStart(rect.y, height));
  // The sum is taken in 64 bits because origin plus size can overflow 32 bits for extreme
  // requests.
  clip.maxX = static_cast<int16_t>(ClampEnd(static_cast<int64_t>(rect.x) + rect.width, width));
  clip.maxY = static_cast<int16_t>(ClampEnd(static_cast<int64_t>(rect.y) + rect.height, height));
  return clip;
}

void IMGO_QVSGetSubRect(const uint16_t* src, uint16_t* dst, int16_t width, int16_t height, tagMINMAXRECT* clip,
                        tagRect32S rect) {
  // Source and output samples have the same type, so a whole row moves as bytes; memcpy requires
  // that src and dst do not overlap.
  CopyClippedBlock(width, height, clip, rect, dst, [src](size_t first, uint16_t* out, int cols) {
    std::memcpy(out, src + first, static_cast<size_t>(cols) * sizeof(uint16_t));
  });
}

void IMGO_QVSGetSubRectY8(const uint8_t* src, uint16_t* dst, int16_t width, int16_t height, tagMINMAXRECT* clip,
                          tagRect32S rect) {
  // std::copy widens each byte to 16 bits without scaling, so 200 stays 200.
  CopyClippedBlock(width, height, clip, rect, dst,
                   [src](size_t first, uint16_t* out, int cols) { std::copy(src + first, src + first + cols, out); });
}

void IMGO_QVSGetSubRectRGB(const uint8_t* src, uint16_t* dst, int16_t width, int16_t height, tagMINMAXRECT* clip,
                           tagRect32S rect) {
  CopyClippedBlock(width, height, clip, rect, dst,
                   [src](size_t first, uint16_t* out, int cols) { CopyRgbRow(src, first, out, cols); });
}

void IMGO_QVSGetSubRectFromY8ToY8(const uint8_t* src, uint8_t* dst, int16_t width, int16_t height, tagMINMAXRECT* clip,
                                  tagRect32S rect) {
  CopyClippedBlock(width, height, clip, rect, dst, [src](size_t first, uint8_t* out, int cols) {
    std::memcpy(out, src + first, static_cast<size_t>(cols));
  });
}

void IMGO_QVSGetSubRectRGBToY8(const uint8_t* src, uint8_t* dst, int16_t width, int16_t height, tagMINMAXRECT* clip,
                               tagRect32S rect) {
  CopyClippedBlock(width, height, clip, rect, dst,
                   [src](size_t first, uint8_t* out, int cols) { CopyRgbRow(src, first, out, cols); });
}

void IMGO_GetSubImg(const uint16_t* src, int width, int height, tagRect32S rect, uint16_t* dst, int dstWidth,
                    int dstHeight) {
  ResampleBlock(width, height, rect, dst, dstWidth, dstHeight, [src](size_t index) { return src[index]; });
}

void IMGO_GetSubImgY8(const uint8_t* src, int width, int height, tagRect32S rect, uint16_t* dst, int dstWidth,
                      int dstHeight) {
  ResampleBlock(width, height, rect, dst, dstWidth, dstHeight, [src](size_t index) { return src[index]; });
}

void IMGO_GetSubImgRGB(const uint8_t* src, int width, int height, tagRect32S rect, uint16_t* dst, int dstWidth,
                       int dstHeight) {
  ResampleBlock(width, height, rect, dst, dstWidth, dstHeight,
                [src](size_t index) { return RgbGrey(src + index * 3); });
}

// Factor 1 copies the block and larger factors resample it to the block size divided by factor.
// The clip is set before any early return, so the caller receives it even when nothing is written
// to dst.
void QV_FRAME_pyrDownToY16(_qv_video_frame_s frame, uint16_t* dst, int factor, tagRect32S rect, tagMINMAXRECT& clip) {
  clip = QV_FRAME_clipRect(frame.width, frame.height, rect);
  // The copies take the frame size as 16-bit values.
  if (!FitsClip(frame.width, frame.height)) return;
  // Origin and size are rebuilt from the clip, so both the copies and the resamplers work on the
  // part inside the frame.
  const tagRect32S block = {clip.minX, clip.minY, clip.maxX - clip.minX, clip.maxY - clip.minY};
  const auto width = static_cast<int16_t>(frame.width);
  const auto height = static_cast<int16_t>(frame.height);
  const auto* samples16 = reinterpret_cast<const uint16_t*>(frame.data0);
  if (factor == 1) {
    switch (frame.pixelFormat) {
      case PIXEL_FMT_Y16: IMGO_QVSGetSubRect(samples16, dst, width, height, &clip, block); break;
      case PIXEL_FMT_RGB24: IMGO_QVSGetSubRectRGB(frame.data0, dst, width, height, &clip, block); break;
      // The semi-planar format shares the Y8 path because plane 0 is read as one byte per pixel;
      // chroma is not used.
      case PIXEL_FMT_YUV420SP:
      case PIXEL_FMT_Y8: IMGO_QVSGetSubRectY8(frame.data0, dst, width, height, &clip, block); break;
      default: break;
    }
    return;
  }
  // A factor of 0 would divide by zero; negative ones give no output size.
  if (factor < 1) return;
  // The division drops any remainder: a block 639 wide with factor 2 gives 319 output columns.
  const int dstWidth = block.width / factor;
  const int dstHeight = block.height / factor;
  switch (frame.pixelFormat) {
    case PIXEL_FMT_Y16: IMGO_GetSubImg(samples16, frame.width, frame.height, block, dst, dstWidth, dstHeight); break;
    case PIXEL_FMT_RGB24:
      IMGO_GetSubImgRGB(frame.data0, frame.width, frame.height, block, dst, dstWidth, dstHeight);
      break;
    case PIXEL_FMT_YUV420SP:
    case PIXEL_FMT_Y8: IMGO_GetSubImgY8(frame.data0, frame.width, frame.height, block, dst, dstWidth, dstHeight); break;
    default: break;
  }
}

void QV_FRAME_pyrDownToY8(_qv_video_frame_s frame, uint8_t* dst, int factor, tagRect32S rect, tagMINMAXRECT& clip) {
  clip = QV_FRAME_clipRect(frame.width, frame.height, rect);
  // Output is written for factor 1 alone. For other factors, and for formats outside the switch
  // such as PIXEL_FMT_Y16, the caller still gets the clip while dst is untouched.
  if (factor != 1 || !FitsClip(frame.width, frame.height)) return;
  const tagRect32S block = {clip.minX, clip.minY, clip.maxX - clip.minX, clip.maxY - clip.minY};
  const auto width = static_cast<int16_t>(frame.width);
  const auto height = static_cast<int16_t>(frame.height);
  switch (frame.pixelFormat) {
    case PIXEL_FMT_RGB24: IMGO_QVSGetSubRectRGBToY8(frame.data0, dst, width, height, &clip, block); break;
    case PIXEL_FMT_YUV420SP:
    case PIXEL_FMT_Y8: IMGO_QVSGetSubRectFromY8ToY8(frame.data0, dst, width, height, &clip, block); break;
    default: break;
  }
}
