// A frame as a camera hands it to the tracker: one of the library's four
// pixel formats, its planes packed one after the other in `bytes`.
#ifndef CORVINA_TOOLS_CAMERA_FRAME_H
#define CORVINA_TOOLS_CAMERA_FRAME_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <corvina/interface_records.h>

struct CameraFrame {
  int width = 0;
  int height = 0;
  int32_t pixelFormat = PIXEL_FMT_Y8;
  // Y8: one byte per pixel. Y16: two bytes per pixel, little-endian.
  // NV12: the luma plane, then height/2 rows of interleaved chroma.
  // RGB24: three bytes per pixel, R G B.
  std::vector<uint8_t> bytes;
};

// "y8", "y16", "nv12", "rgb24" to the library's code; nothing for other names.
std::optional<int32_t> ParsePixelFormat(const std::string& name);
const char* PixelFormatName(int32_t pixelFormat);

// Throws an input error when the format cannot hold a frame of this size
// (NV12 subsamples chroma by two in both directions, so it needs even sizes).
void CheckFrameSize(int32_t pixelFormat, int width, int height);

// Bytes of one frame of the format, all planes.
size_t FrameByteCount(int32_t pixelFormat, int width, int height);

// A frame of the given size and format with every byte 0.
CameraFrame MakeFrame(int32_t pixelFormat, int width, int height);

// The descriptor the library reads; it points into `frame`, which must outlive it.
_qv_video_frame_s FrameDescriptor(const CameraFrame& frame);

#endif  // CORVINA_TOOLS_CAMERA_FRAME_H
