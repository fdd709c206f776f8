/*
 * Ties the tool's packed frame buffers to the descriptor the library reads. One table maps format
 * names to codes and back, and one bytes-per-pixel rule feeds both the buffer size and the row
 * stride, so a buffer from MakeFrame has the layout that FrameDescriptor announces. MakeFrame does
 * not check its size, so a size from outside has to pass CheckFrameSize first.
 */
#include "camera_frame.h"

#include <cstring>

#include "tool_error.h"

namespace {

struct FormatName {
  const char* name;
  int32_t code;
};

constexpr FormatName kFormats[] = {
    {"y8", PIXEL_FMT_Y8},
    {"y16", PIXEL_FMT_Y16},
    {"nv12", PIXEL_FMT_YUV420SP},
    {"rgb24", PIXEL_FMT_RGB24},
};

// Bytes per pixel of plane 0, the plane the library reads.
size_t Plane0BytesPerPixel(int32_t pixelFormat) {
  switch (pixelFormat) {
    case PIXEL_FMT_Y16: return 2;
    case PIXEL_FMT_RGB24: return 3;
    // Y8 and the luma plane of NV12; an unknown code ends up here too.
    default: return 1;
  }
}

}  // namespace

std::optional<int32_t> ParsePixelFormat(const std::string& name) {
  for (const FormatName& f : kFormats) {
    if (name == f.name) return f.code;
  }
  return std::nullopt;
}

const char* PixelFormatName(int32_t pixelFormat) {
  for (const FormatName& f : kFormats) {
    if (pixelFormat == f.code) return f.name;
  }
  return "unknown";
}

void CheckFrameSize(int32_t pixelFormat, int width, int height) {
  if (width <= 0 || height <= 0) {
    throw InputError("frame size " + std::to_string(width) + "x" + std::to_string(height) + " has no area");
  }
  if (pixelFormat == PIXEL_FMT_YUV420SP && (width % 2 != 0 || height % 2 != 0)) {
    throw InputError("nv12 needs an even width and height, the frames are " + std::to_string(width) + "x" +
                     std::to_string(height));
  }
}

size_t FrameByteCount(int32_t pixelFormat, int width, int height) {
  // Widened before the multiplication, so the product is not formed in int.
  const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
  const size_t plane0 = pixels * Plane0BytesPerPixel(pixelFormat);
  // Chroma takes two bytes for each 2x2 block of pixels: 640x480 gives 307200 + 153600 = 460800
  // bytes.
  return pixelFormat == PIXEL_FMT_YUV420SP ? plane0 + pixels / 2 : plane0;
}

CameraFrame MakeFrame(int32_t pixelFormat, int width, int height) {
  CameraFrame frame;
  frame.width = width;
  frame.height = height;
  frame.pixelFormat = pixelFormat;
  frame.bytes.assign(FrameByteCount(pixelFormat, width, height), 0);
  return frame;
}

_qv_video_frame_s FrameDescriptor(const CameraFrame& frame) {
  _qv_video_frame_s d;
  // The formats with a single plane set no second plane below, so their stride1 and data1 stay
  // zero.
  std::memset(&d, 0, sizeof d);
  d.width = frame.width;
  d.height = frame.height;
  d.pixelFormat = frame.pixelFormat;
  d.stride0 = static_cast<uint32_t>(static_cast<size_t>(frame.width) * Plane0BytesPerPixel(frame.pixelFormat));
  d.data0 = frame.bytes.data();
  if (frame.pixelFormat == PIXEL_FMT_YUV420SP) {
    // A chroma row holds width/2 pairs of two bytes, so it is as long as a luma row.
    d.stride1 = static_cast<uint32_t>(frame.width);
    d.data1 = frame.bytes.data() + static_cast<size_t>(frame.width) * static_cast<size_t>(frame.height);
  }
  return d;
}
