// Raw frame files: what the writer puts down the reader gives back, byte for
// byte, in every pixel format.
#include "raw_frames.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <opencv2/core.hpp>

#include "tool_error.h"

namespace {

// Each test gets a fresh directory, named after the test and the run's seed, and removes it with
// everything in it afterwards. File names can therefore repeat between tests.
class RawFrames : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("corvina-raw-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

 private:
  std::filesystem::path dir_;
};

CameraFrame RandomFrame(int32_t format, int width, int height, cv::RNG& rng) {
  CameraFrame frame = MakeFrame(format, width, height);
  // The upper bound of uniform is exclusive, so bytes cover 0 to 255. The generator is passed by
  // reference and moves on, which makes successive frames differ.
  for (uint8_t& b : frame.bytes) b = static_cast<uint8_t>(rng.uniform(0, 256));
  return frame;
}

TEST_F(RawFrames, RoundTripInEveryFormat) {
  struct Case {
    int32_t format;
    int width, height;
    size_t frameBytes;  // by hand from the format's layout
  };
  const Case cases[] = {
      {PIXEL_FMT_Y8, 7, 5, 35},
      {PIXEL_FMT_Y16, 7, 5, 70},
      {PIXEL_FMT_YUV420SP, 8, 6, 48 + 24},  // luma, then 3 rows of 8 chroma bytes
      {PIXEL_FMT_RGB24, 7, 5, 105},
  };
  cv::RNG rng(12345);
  for (const Case& c : cases) {
    SCOPED_TRACE(PixelFormatName(c.format));
    const std::string path = Path(std::string("frames.") + PixelFormatName(c.format));
    std::vector<CameraFrame> written;
    {
      // The inner block destroys the writer before the file is measured and read, so nothing can
      // still be waiting in its buffers.
      RawFrameWriter writer(path);
      for (int i = 0; i < 3; ++i) {
        written.push_back(RandomFrame(c.format, c.width, c.height, rng));
        writer.Write(written.back());
      }
    }
    // The exact size shows that frames lie back to back with no header or padding: three 7x5 Y16
    // frames make 210 bytes.
    EXPECT_EQ(std::filesystem::file_size(path), 3 * c.frameBytes);

    RawFrameReader reader(path, c.width, c.height, c.format);
    ASSERT_EQ(reader.FrameCount(), 3);
    for (const CameraFrame& expected : written) {
      CameraFrame read;
      ASSERT_TRUE(reader.Next(read));
      EXPECT_EQ(read.width, c.width);
      EXPECT_EQ(read.height, c.height);
      EXPECT_EQ(read.pixelFormat, c.format);
      EXPECT_EQ(read.bytes, expected.bytes);
    }
    CameraFrame past;
    // After the last frame Next reports the end by returning false, not by throwing.
    EXPECT_FALSE(reader.Next(past));
  }
}

// The sizes miss a whole number of frames narrowly: 139 bytes against 70 a frame, 106 against 105.
// An empty file is refused too, and so is NV12 at 7x5, whose odd sides cannot carry halved chroma.
TEST_F(RawFrames, RefusesFilesThatDoNotHoldWholeFrames) {
  struct Case {
    const char* name;
    size_t bytes;
    int32_t format;
    int width, height;
  };
  const Case cases[] = {
      {"one byte short", 2 * 70 - 1, PIXEL_FMT_Y16, 7, 5},
      {"one byte over", 105 + 1, PIXEL_FMT_RGB24, 7, 5},
      {"empty", 0, PIXEL_FMT_Y8, 7, 5},
      {"odd nv12 size", 35 + 17, PIXEL_FMT_YUV420SP, 7, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = Path("bad.raw");
    // Opening for output truncates, so each case replaces the previous case's file.
    std::ofstream(path, std::ios::binary) << std::string(c.bytes, '\x5a');
    try {
      RawFrameReader reader(path, c.width, c.height, c.format);
      // Reached only if the constructor did not throw; the failure is recorded and the loop goes
      // on.
      ADD_FAILURE() << "accepted";
    } catch (const ToolError& e) {
      EXPECT_EQ(e.code(), kExitInputError);
    }
  }
}

}  // namespace
