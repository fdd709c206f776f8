// A frame of fuzzed size, pixel format and samples for the fuzz targets.
#ifndef CORVINA_FUZZ_FRAME_H
#define CORVINA_FUZZ_FRAME_H

#include <cstdint>
#include <vector>

#include <corvina/interface_records.h>

#include "fuzz/fuzz_input.h"

// Owns the planes that frame.data0 and frame.data1 point to, sized exactly
// as the declared width, height and pixel format need, so that any read
// past them is an overrun the sanitizer reports.
struct FuzzFrame {
  std::vector<uint8_t> plane0, plane1;
  _qv_video_frame_s frame{};

  // Reads the size (1 .. maxSide each way, or now and then a strip wider or
  // taller than int16 holds, 32,768 .. 70,000 by 1 .. 4), the format (one of
  // the four known codes, or any other code) and the stride; the samples
  // come last, from FillSamples.
  FuzzFrame(FuzzInput& in, int maxSide) {
    frame.width = in.Range(1, maxSide);
    frame.height = in.Range(1, maxSide);
    switch (in.Take<uint8_t>()) {
      case 255:
        frame.width = in.Range(32768, 70000);
        frame.height = in.Range(1, 4);
        break;
      case 254:
        frame.width = in.Range(1, 4);
        frame.height = in.Range(32768, 70000);
        break;
      default: break;
    }
    static constexpr int32_t kFormats[] = {PIXEL_FMT_Y8, PIXEL_FMT_YUV420SP, PIXEL_FMT_RGB24, PIXEL_FMT_Y16};
    const uint8_t pick = in.Take<uint8_t>();
    frame.pixelFormat = pick < 240 ? kFormats[pick % 4] : in.Take<int32_t>();
    frame.stride0 = in.Take<uint32_t>();
    frame.stride1 = in.Take<uint32_t>();
  }

  size_t BytesPerPixel() const {
    switch (frame.pixelFormat) {
      case PIXEL_FMT_RGB24: return 3;
      case PIXEL_FMT_Y16: return 2;
      default: return 1;
    }
  }

  void FillSamples(FuzzInput& in) {
    const size_t pixels = static_cast<size_t>(frame.width) * frame.height;
    plane0.resize(pixels * BytesPerPixel());
    in.FillRest(plane0.data(), plane0.size());
    frame.data0 = plane0.data();
    if (frame.pixelFormat == PIXEL_FMT_YUV420SP) {
      plane1.assign(static_cast<size_t>(frame.width) * (frame.height / 2), 128);
      frame.data1 = plane1.data();
    }
  }
};

#endif  // CORVINA_FUZZ_FRAME_H
