/*
 * Offers further ways to take a region from a frame: copies between corner coordinates, block
 * reductions, enlargement, and bilinear sampling of YUV and RGB sources. Overloads that take a
 * frame go through WithFrameSamples, which picks the sample type, and then run the same template
 * as the raw-pointer overloads. The corner-based routines treat the maximum corner as part of the
 * region, unlike the exclusive clip edges of QV_FRAME_clipRect. Colour sources pass SampleBilinear
 * a function that decodes one source pixel, so a new layout needs just such a function. Output is
 * packed, and the caller must provide enough room in dst.
 */
#include <corvina/ingestion/region_variants.h>

#include <algorithm>
#include <array>
#include <climits>

#include <corvina/ingestion/frame_extraction.h>
#include <corvina/utils/image_resampling.h>

#include "utils/common/checked_arithmetic.h"
#include "utils/common/row_offset.h"
#include "utils/ingestion/bilinear_sampling.h"

namespace {

using corvina_internal::RowOffset;

// Calls body(samples) with plane 0 of the frame as bytes (PIXEL_FMT_Y8) or as
// 16-bit samples (every other code).
template <typename Body>
void WithFrameSamples(const _qv_video_frame_s& frame, Body body) {
  // The body is compiled for both sample types, so callers pass a generic lambda whose pointer
  // parameter is auto.
  if (frame.pixelFormat == PIXEL_FMT_Y8) {
    body(frame.data0);
  } else {
    body(reinterpret_cast<const uint16_t*>(frame.data0));
  }
}

// Requires size to be at least 1, because std::clamp is undefined when its upper bound lies below
// the lower one; CopyCorners checks this first.
int ClampIndex(int value, int size) { return std::clamp(value, 0, size - 1); }

// Corner clamp of the reductions: no block origin on the last row or column,
// so a 2 x 2 block at any origin stays inside the frame.
int ClampReductionCorner(int value, int size) {
  if (value < 0) return 0;
  // With size 640, a value of 639 or more becomes 638, and 638 itself stays. Sizes of 1 and 2
  // leave 0 as the one possible origin.
  if (value >= size - 1) return size <= 2 ? 0 : size - 2;
  return value;
}

// Corners after clamping, both inclusive, kept as int so that loop arithmetic does not happen in
// the rect's own field types.
struct Corners {
  int x0, y0, x1, y1;
};

Corners ClampReductionRect(tagMINMAXRECT32S rect, int width, int height) {
  return {ClampReductionCorner(rect.minX, width), ClampReductionCorner(rect.minY, height),
          ClampReductionCorner(rect.maxX, width), ClampReductionCorner(rect.maxY, height)};
}

template <typename Sample>
void CopyCorners(const Sample* src, uint16_t* dst, int width, int height, tagMINMAXRECT rect) {
  if (width <= 0 || height <= 0) return;
  // Clamping both corners means a rect beyond the frame is not empty: with width 640, minX 700 and
  // maxX 710 both become 639 and the last column is copied.
  const int x0 = ClampIndex(rect.minX, width);
  const int y0 = ClampIndex(rect.minY, height);
  const int x1 = ClampIndex(rect.maxX, width);
  const int y1 = ClampIndex(rect.maxY, height);
  // Reversed columns must stop here, since std::copy needs its end at or after its start. Reversed
  // rows need no test because the loop then does not run.
  if (x1 < x0) return;
  // The end offset is x1 + 1 because x1 is included, so corners 2 and 5 copy four samples.
  // std::copy returns the next free position, which packs the rows.
  for (int y = y0; y <= y1; ++y) dst = std::copy(src + RowOffset(y, x0, width), src + RowOffset(y, x1 + 1, width), dst);
}

template <typename Sample>
void BlockMeans(const Sample* src, uint16_t* dst, int width, int height, tagMINMAXRECT32S rect, int factor) {
  // A factor of 0 would divide by zero below and would also keep the loops from advancing.
  if (width <= 0 || height <= 0 || factor <= 0) return;
  const Corners c = ClampReductionRect(rect, width, height);
  const float scale = 1.0f / static_cast<float>(static_cast<int64_t>(factor) * factor);
  // Blocks that do not fit completely between the corners are dropped. With x0 = 0, x1 = 638 and
  // factor 4, the last origin is 632 and the row holds 159 means.
  for (int y = c.y0; y <= c.y1 - factor + 1; y += factor) {
    for (int x = c.x0; x <= c.x1 - factor + 1; x += factor) {
      // 64 bits: factor x factor samples of up to 65535 exceed 32 bits past factor 181.
      int64_t sum = 0;
      for (int dy = 0; dy < factor; ++dy) {
        const Sample* row = src + RowOffset(y + dy, x, width);
        for (int dx = 0; dx < factor; ++dx) sum += row[dx];
      }
      *dst++ = static_cast<uint16_t>(static_cast<float>(sum) * scale);
    }
  }
}

// Steps through the region two samples at a time. Mode 1 writes the truncated mean of each 2 x 2
// block, so 10, 11, 12 and 14 give 47 >> 2 = 11; other modes keep the top left sample.
template <typename Sample>
void HalveCorners(const Sample* src, uint16_t* dst, int width, int height, tagMINMAXRECT32S rect, int mode) {
  if (width < 2 || height < 2) return;
  const Corners c = ClampReductionRect(rect, width, height);
  // Unlike BlockMeans, a block may start on the end corner and read one sample past it. That stays
  // inside the frame because ClampReductionRect holds the corners at size - 2 or below.
  for (int y = c.y0; y <= c.y1; y += 2) {
    const Sample* top = src + RowOffset(y, 0, width);
    const Sample* bottom = top + width;
    for (int x = c.x0; x <= c.x1; x += 2) {
      *dst++ = mode == 1 ? static_cast<uint16_t>((top[x] + top[x + 1] + bottom[x] + bottom[x + 1]) >> 2)
                         : static_cast<uint16_t>(top[x]);
    }
  }
}

// The shared bilinear sampling, for frames that hold the 2 x 2 neighbours it
// reads; smaller frames write nothing.
template <int Channels, typename Out, typename Pixel>
void SampleChannels(int width, int height, tagRect32S rect, Out* dst, int dstWidth, int dstHeight, Pixel pixel) {
  if (width < 2 || height < 2) return;
  corvina_internal::SampleBilinear<Channels>(width, height, rect, dst, dstWidth, dstHeight, pixel);
}

// Clamps to byte range but returns 16 bits, the element type of the pixel arrays given to the
// sampler.
uint16_t SaturateToByte(int value) { return static_cast<uint16_t>(std::clamp(value, 0, 255)); }

}  // namespace

void IMGO_QVSGetSubRect(const uint16_t* src, uint16_t* dst, int16_t width, int16_t height, tagRect32S rect) {
  const tagMINMAXRECT clip = QV_FRAME_clipRect(width, height, rect);
  // The origin comes from the clip but the size is passed on as requested. A rect with x = -10 and
  // width 50 therefore starts at 0 and still asks for 50 columns.
  IMGO_QVSGetSubRect_FILLIN(src, dst, width, height, {clip.minX, clip.minY, rect.width, rect.height});
}

void IMGO_QVSGetSubRect(const uint16_t* src, uint16_t* dst, int16_t width, int16_t height, tagRect16S rect) {
  // Naming tagRect32S selects the 32-bit overload above instead of calling this one again.
  IMGO_QVSGetSubRect(src, dst, width, height, tagRect32S{rect.x, rect.y, rect.width, rect.height});
}

void IMGO_QVSGetSubMMRect(const uint16_t* src, uint16_t* dst, int16_t width, int16_t height, tagMINMAXRECT rect) {
  CopyCorners(src, dst, width, height, rect);
}

void IMGO_QVSGetSubMMRect(_qv_video_frame_s frame, uint16_t* dst, int16_t width, int16_t height, tagMINMAXRECT rect) {
  // The frame supplies the data pointer and format, while the dimensions come from the arguments,
  // so they must describe plane 0.
  WithFrameSamples(frame, [&](const auto* src) { CopyCorners(src, dst, width, height, rect); });
}

void IMGO_QVSGetSubMMRectDownSample(const uint16_t* src, uint16_t* dst, int width, int height, tagMINMAXRECT32S rect,
                                    int factor) {
  BlockMeans(src, dst, width, height, rect, factor);
}

void IMGO_QVSGetSubMMRectDownSample(_qv_video_frame_s frame, uint16_t* dst, int width, int height,
                                    tagMINMAXRECT32S rect, int factor) {
  WithFrameSamples(frame, [&](const auto* src) { BlockMeans(src, dst, width, height, rect, factor); });
}

void IMGO_QVSGetSubMMRect2DownSample(const uint16_t* src, uint16_t* dst, int width, int height, tagMINMAXRECT32S rect,
                                     int mode) {
  HalveCorners(src, dst, width, height, rect, mode);
}

void IMGO_QVSGetSubMMRect2DownSample(_qv_video_frame_s frame, uint16_t* dst, int width, int height,
                                     tagMINMAXRECT32S rect, int mode) {
  WithFrameSamples(frame, [&](const auto* src) { HalveCorners(src, dst, width, height, rect, mode); });
}

// Resamples the clipped block to factor times its size; a block of 639 x 479 with factor 2 becomes
// 1278 x 958. Factor 1 takes the plain copy path, which avoids interpolation.
void QV_FRAME_pyrUpToY16(_qv_video_frame_s frame, uint16_t* dst, int factor, tagRect32S rect, tagMINMAXRECT& clip) {
  if (factor == 1) {
    QV_FRAME_pyrDownToY16(frame, dst, factor, rect, clip);
    return;
  }
  clip = QV_FRAME_clipRect(frame.width, frame.height, rect);
  const tagRect32S block = {clip.minX, clip.minY, clip.maxX - clip.minX, clip.maxY - clip.minY};
  // The products are formed in 64 bits so that an overlarge size is detected below instead of
  // overflowing. An empty block or a factor of 0 gives a size of 0 and returns there too, with
  // clip already set.
  const int64_t dstWidth = static_cast<int64_t>(block.width) * factor;
  const int64_t dstHeight = static_cast<int64_t>(block.height) * factor;
  // Sizes past int cannot be described to the resamplers (nor allocated).
  if (dstWidth <= 0 || dstHeight <= 0 || dstWidth > INT_MAX || dstHeight > INT_MAX) return;
  const int w = static_cast<int>(dstWidth);
  const int h = static_cast<int>(dstHeight);
  switch (frame.pixelFormat) {
    case PIXEL_FMT_Y16:
      IMGO_GetSubImg(reinterpret_cast<const uint16_t*>(frame.data0), frame.width, frame.height, block, dst, w, h);
      break;
    case PIXEL_FMT_RGB24: IMGO_GetSubImgRGB(frame.data0, frame.width, frame.height, block, dst, w, h); break;
    case PIXEL_FMT_YUV420SP:
    case PIXEL_FMT_Y8: IMGO_GetSubImgY8(frame.data0, frame.width, frame.height, block, dst, w, h); break;
    default: break;
  }
}

void IMGO_FromUINT16GetSubImgY16(_qv_video_frame_s frame, int width, int height, tagRect32S rect, uint16_t* dst,
                                 int dstWidth, int dstHeight) {
  if (width < 2 || height < 2) return;
  // The samples are read as 16-bit whatever the frame's pixelFormat says, so the caller must pass
  // a frame that holds such data.
  IMGO_GetSubImg(reinterpret_cast<const uint16_t*>(frame.data0), width, height, rect, dst, dstWidth, dstHeight);
}

void IMGO_GetSubImgYUV422(const uint8_t* src, int width, int height, tagRect32S rect, uint16_t* dst, int dstWidth,
                          int dstHeight) {
  SampleChannels<1>(width, height, rect, dst, dstWidth, dstHeight,
                    [=](int px, int py) { return std::array<uint16_t, 1>{src[2 * RowOffset(py, px, width) + 1]}; });
}

void IMGO_GetRGBSubImg2RGB(const uint8_t* src, int width, int height, tagRect32S rect, uint8_t* dst, int dstWidth,
                           int dstHeight) {
  SampleChannels<3>(width, height, rect, dst, dstWidth, dstHeight, [=](int px, int py) {
    const uint8_t* p = src + 3 * RowOffset(py, px, width);
    return std::array<uint16_t, 3>{p[0], p[1], p[2]};
  });
}

void IMGO_GetNV12SubImg2RGB(const uint8_t* luma, const uint8_t* chroma, int width, int height, tagRect32S rect,
                            uint8_t* dst, int dstWidth, int dstHeight) {
  // The chroma plane holds height / 2 rows of width bytes. With an odd height
  // the last luma row, and with an odd width the last column, has no pair of
  // its own: it takes the last pair the plane holds (frames are at least
  // 2 x 2 here, so there is one).
  const int lastChromaRow = height / 2 - 1;
  // Pairs start at even columns. For width 5 this gives 2, so column 4 shares the pair of columns
  // 2 and 3; for width 6 it gives 4.
  const int lastPairColumn = (width - 2) & ~1;
  SampleChannels<3>(width, height, rect, dst, dstWidth, dstHeight, [=](int px, int py) {
    // Conversion to RGB happens for each source pixel before blending, so the sampler interpolates
    // already saturated RGB values.
    const int y = luma[RowOffset(py, px, width)];
    const uint8_t* uv = chroma + RowOffset(std::min(py / 2, lastChromaRow), std::min(px & ~1, lastPairColumn), width);
    // Chroma bytes are centred on 128, so a pair of 128 and 128 leaves all three channels equal to
    // y. The factors below are scaled by 256: y = 100, u = 0 and v = 100 give 237, 31 and 100.
    const int u = uv[0] - 128;
    const int v = uv[1] - 128;
    // Right shifts of negative values round toward minus infinity (arithmetic).
    return std::array<uint16_t, 3>{SaturateToByte(y + ((v * 351) >> 8)), SaturateToByte(y - ((u * 86 + v * 179) >> 8)),
                                   SaturateToByte(y + ((u * 443) >> 8))};
  });
}
