/*
 * Converts frames between pixel formats by way of an 8-bit grey plane. ConvertFrame returns a
 * frame already in the wanted format as it is; any other goes through GreyPlane8 and is rebuilt
 * from that grey, so colour and the low byte of Y16 do not survive a change of format. The 16-bit
 * helpers assemble and split samples byte by byte, which fixes the order in the buffer as
 * little-endian.
 */
#include "format_conversion.h"

#include <cstring>

#include "tool_error.h"

namespace {

// The 257 factor maps 0..255 onto 0..65535 exactly: v * 257 = (v << 8) | v.
constexpr int kWidenY8ToY16 = 257;
constexpr uint8_t kNeutralChroma = 128;

}  // namespace

cv::Mat GreyPlane8(const CameraFrame& frame) {
  cv::Mat grey(frame.height, frame.width, CV_8UC1);
  // A newly allocated matrix has no gaps between its rows, so one index can run over the whole
  // image.
  const size_t pixels = grey.total();
  const uint8_t* src = frame.bytes.data();
  uint8_t* dst = grey.ptr<uint8_t>();
  switch (frame.pixelFormat) {
    case PIXEL_FMT_Y16:
      // The high byte comes second: sample 0x1234 is stored as 34 12 and gives 0x12.
      for (size_t i = 0; i < pixels; ++i) dst[i] = src[2 * i + 1];
      break;
    case PIXEL_FMT_RGB24:
      for (size_t i = 0; i < pixels; ++i) {
        // The bytes are added as int, so a sum of up to 765 does not wrap; 10, 20 and 31 give 61 /
        // 3 = 20.
        dst[i] = static_cast<uint8_t>((src[3 * i] + src[3 * i + 1] + src[3 * i + 2]) / 3);
      }
      break;
    default:  // Y8 and the luma plane of NV12
      std::memcpy(dst, src, pixels);
      break;
  }
  return grey;
}

cv::Mat SamplePlane16(const CameraFrame& frame) {
  cv::Mat samples(frame.height, frame.width, CV_16UC1);
  const uint8_t* src = frame.bytes.data();
  uint16_t* dst = samples.ptr<uint16_t>();
  for (size_t i = 0; i < samples.total(); ++i) {
    dst[i] = static_cast<uint16_t>(src[2 * i] | (src[2 * i + 1] << 8));
  }
  return samples;
}

CameraFrame FrameFromSamples16(const cv::Mat& samples) {
  CV_Assert(samples.type() == CV_16UC1);
  CameraFrame frame = MakeFrame(PIXEL_FMT_Y16, samples.cols, samples.rows);
  uint8_t* dst = frame.bytes.data();
  for (int r = 0; r < samples.rows; ++r) {
    // Fetched per row because the caller's matrix may have padding between rows, while the frame's
    // buffer has none.
    const uint16_t* src = samples.ptr<uint16_t>(r);
    for (int c = 0; c < samples.cols; ++c, dst += 2) {
      // Little-endian, whatever the host's byte order.
      dst[0] = static_cast<uint8_t>(src[c] & 0xFF);
      dst[1] = static_cast<uint8_t>(src[c] >> 8);
    }
  }
  return frame;
}

CameraFrame ConvertFrame(const CameraFrame& frame, int32_t pixelFormat) {
  if (frame.pixelFormat == pixelFormat) return frame;
  // The source may have a size the target cannot hold: a 641x480 Y8 frame throws when NV12 is
  // asked for.
  CheckFrameSize(pixelFormat, frame.width, frame.height);
  const cv::Mat grey = GreyPlane8(frame);
  if (pixelFormat == PIXEL_FMT_Y16) {
    cv::Mat widened;
    // Grey 200 becomes 51400, which is 0xC8C8, so its high byte gives 200 again.
    grey.convertTo(widened, CV_16U, kWidenY8ToY16);
    return FrameFromSamples16(widened);
  }
  const uint8_t* g = grey.ptr<uint8_t>();
  const size_t pixels = grey.total();
  CameraFrame out = MakeFrame(pixelFormat, frame.width, frame.height);
  uint8_t* dst = out.bytes.data();
  switch (pixelFormat) {
    case PIXEL_FMT_RGB24:
      for (size_t i = 0; i < pixels; ++i) dst[3 * i] = dst[3 * i + 1] = dst[3 * i + 2] = g[i];
      break;
    case PIXEL_FMT_YUV420SP:
      std::memcpy(dst, g, pixels);
      // Fills what is left after the luma plane, which is pixels / 2 bytes.
      std::memset(dst + pixels, kNeutralChroma, out.bytes.size() - pixels);
      break;
    case PIXEL_FMT_Y8: std::memcpy(dst, g, pixels); break;
    default: throw UsageError(std::string("cannot convert to pixel format ") + PixelFormatName(pixelFormat));
  }
  return out;
}
