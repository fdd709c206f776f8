// Converting frames between the library's pixel formats as cameras of each
// format would deliver the same scene.
#include "format_conversion.h"

#include <gtest/gtest.h>

namespace {

CameraFrame FrameOf(int32_t format, int width, int height, std::vector<uint8_t> bytes) {
  CameraFrame frame = MakeFrame(format, width, height);
  EXPECT_EQ(bytes.size(), frame.bytes.size());
  frame.bytes = std::move(bytes);
  return frame;
}

// One 2x2 scene in all four formats, grey levels 0, 20, 128, 255. Y16 holds
// the x257 samples; the RGB24 pixel 10,20,31 has the mean 61/3 = 20.
CameraFrame Scene(int32_t format) {
  switch (format) {
    case PIXEL_FMT_Y16: return FrameOf(format, 2, 2, {0x00, 0x00, 0x14, 0x14, 0x80, 0x80, 0xFF, 0xFF});
    case PIXEL_FMT_YUV420SP: return FrameOf(format, 2, 2, {0, 20, 128, 255, 128, 128});
    case PIXEL_FMT_RGB24: return FrameOf(format, 2, 2, {0, 0, 0, 10, 20, 31, 128, 128, 128, 255, 255, 255});
    default: return FrameOf(format, 2, 2, {0, 20, 128, 255});
  }
}

TEST(FormatConversion, EveryFormatToEveryFormatKeepsTheGrey) {
  const int32_t formats[] = {PIXEL_FMT_Y8, PIXEL_FMT_Y16, PIXEL_FMT_YUV420SP, PIXEL_FMT_RGB24};
  for (int32_t from : formats) {
    for (int32_t to : formats) {
      SCOPED_TRACE(std::string(PixelFormatName(from)) + " to " + PixelFormatName(to));
      const CameraFrame out = ConvertFrame(Scene(from), to);
      EXPECT_EQ(out.pixelFormat, to);
      EXPECT_EQ(out.width, 2);
      EXPECT_EQ(out.height, 2);
      // The coloured pixel stays coloured only in RGB24 itself; every other
      // result carries the scene's grey as its own format writes it.
      if (to == PIXEL_FMT_RGB24 && from != PIXEL_FMT_RGB24) {
        EXPECT_EQ(out.bytes, std::vector<uint8_t>({0, 0, 0, 20, 20, 20, 128, 128, 128, 255, 255, 255}));
      } else {
        EXPECT_EQ(out.bytes, Scene(to).bytes);
      }
    }
  }
}

TEST(FormatConversion, SameFormatIsAnExactCopy) {
  // Chroma that is not neutral and Y16 samples whose low byte is not the
  // high byte both survive untouched.
  const CameraFrame nv12 = FrameOf(PIXEL_FMT_YUV420SP, 2, 2, {1, 2, 3, 4, 90, 200});
  EXPECT_EQ(ConvertFrame(nv12, PIXEL_FMT_YUV420SP).bytes, nv12.bytes);
  const CameraFrame y16 = FrameOf(PIXEL_FMT_Y16, 2, 1, {0xAB, 0x12, 0x01, 0xFF});
  EXPECT_EQ(ConvertFrame(y16, PIXEL_FMT_Y16).bytes, y16.bytes);
}

TEST(FormatConversion, Y16ToY8KeepsTheHighByteAndInvertsTheWidening) {
  const CameraFrame y16 = FrameOf(PIXEL_FMT_Y16, 2, 1, {0xAB, 0x12, 0xFF, 0x00});
  EXPECT_EQ(ConvertFrame(y16, PIXEL_FMT_Y8).bytes, std::vector<uint8_t>({0x12, 0x00}));

  CameraFrame all = MakeFrame(PIXEL_FMT_Y8, 256, 1);
  for (int v = 0; v < 256; ++v) all.bytes[v] = static_cast<uint8_t>(v);
  const CameraFrame wide = ConvertFrame(all, PIXEL_FMT_Y16);
  const cv::Mat samples = SamplePlane16(wide);
  for (int v = 0; v < 256; ++v) ASSERT_EQ(samples.at<uint16_t>(0, v), v * 257);
  EXPECT_EQ(ConvertFrame(wide, PIXEL_FMT_Y8).bytes, all.bytes);
}

TEST(FormatConversion, Nv12NeedsEvenSizes) {
  EXPECT_ANY_THROW(ConvertFrame(MakeFrame(PIXEL_FMT_Y8, 3, 2), PIXEL_FMT_YUV420SP));
  EXPECT_ANY_THROW(ConvertFrame(MakeFrame(PIXEL_FMT_Y8, 2, 3), PIXEL_FMT_YUV420SP));
}

TEST(FrameDescriptor, PointsAtThePlanesWithTheirStrides) {
  const CameraFrame nv12 = MakeFrame(PIXEL_FMT_YUV420SP, 6, 4);
  const _qv_video_frame_s d = FrameDescriptor(nv12);
  EXPECT_EQ(d.width, 6);
  EXPECT_EQ(d.height, 4);
  EXPECT_EQ(d.pixelFormat, PIXEL_FMT_YUV420SP);
  EXPECT_EQ(d.stride0, 6u);
  EXPECT_EQ(d.stride1, 6u);
  EXPECT_EQ(d.data0, nv12.bytes.data());
  EXPECT_EQ(d.data1, nv12.bytes.data() + 24);

  const CameraFrame rgb = MakeFrame(PIXEL_FMT_RGB24, 6, 4);
  const _qv_video_frame_s e = FrameDescriptor(rgb);
  EXPECT_EQ(e.stride0, 18u);
  EXPECT_EQ(e.data1, nullptr);
  EXPECT_EQ(FrameDescriptor(MakeFrame(PIXEL_FMT_Y16, 6, 4)).stride0, 12u);
}

}  // namespace
