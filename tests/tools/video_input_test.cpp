// corvina-track reads a video file given on the command line: a clip written
// with OpenCV's built-in MJPEG encoder, of a target moving along a known
// path, is tracked back to that path; the same clip cut short is refused
// before any frame is tracked.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <opencv2/videoio.hpp>

#include "moving_target.h"
#include "run_tool.h"

namespace {

namespace fs = std::filesystem;
namespace mt = moving_target;

// Writes the clip; false when this OpenCV cannot write MJPEG into AVI.
bool WriteClip(const fs::path& path) {
  cv::VideoWriter writer(path.string(), cv::CAP_OPENCV_MJPEG, cv::VideoWriter::fourcc('M', 'J', 'P', 'G'), 25.0,
                         mt::kFrameSize, true);
  if (!writer.isOpened()) return false;
  for (const cv::Mat& frame : mt::Frames()) writer.write(frame);
  writer.release();
  return true;
}

class VideoInput : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("corvina-track-video-" + std::to_string(getpid()));
    fs::create_directories(dir_);
    clip_ = dir_ / "moving.avi";
    ASSERT_TRUE(WriteClip(clip_)) << "OpenCV could not write an MJPEG clip";
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
  fs::path clip_;
};

TEST_F(VideoInput, TracksAnMjpegClipAlongItsPath) {
  for (const char* format : {"rgb24", "y8"}) {
    SCOPED_TRACE(format);
    const fs::path csv = dir_ / (std::string(format) + ".csv");
    const ToolOutcome o =
        RunTool({clip_.string(), "--rect", mt::TemplateRect(), "--format", format, "--csv", csv.string()}, dir_);
    ASSERT_TRUE(o.exited);
    ASSERT_EQ(o.code, 0) << o.stderrText;
    EXPECT_NE(o.stderrText.find("corvina-track: 200x150 " + std::string(format) + ", template " + mt::TemplateRect()),
              std::string::npos)
        << o.stderrText;
    EXPECT_NE(o.stderrText.find("tracked 30, lost 0, latency"), std::string::npos) << o.stderrText;
    const std::vector<mt::CsvRow> rows = mt::ReadCsv(csv);
    ASSERT_EQ(rows.size(), static_cast<size_t>(mt::kFrames));
    for (int i = 0; i < mt::kFrames; ++i) {
      SCOPED_TRACE(i);
      ASSERT_EQ(rows[i].frame, i);
      ASSERT_GT(rows[i].targets, 0);
      EXPECT_EQ(rows[i].state, "tracked");
      EXPECT_LE(std::hypot(rows[i].centerX - mt::Centre(i).x, rows[i].centerY - mt::Centre(i).y), 1.0);
    }
  }
}

TEST_F(VideoInput, ATruncatedClipIsRefusedBeforeTracking) {
  // The clip's first part: its header still announces all the frames.
  const fs::path cut = dir_ / "cut.avi";
  std::ifstream in(clip_, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::ofstream(cut, std::ios::binary) << bytes.substr(0, bytes.size() * 2 / 5);

  const ToolOutcome o = RunTool({cut.string(), "--rect", mt::TemplateRect()}, dir_);
  ASSERT_TRUE(o.exited);
  EXPECT_EQ(o.code, 1);
  // One line, and no decoder's own complaints beside it.
  EXPECT_EQ(SplitText(o.stderrText, '\n').size(), 1u) << o.stderrText;
  EXPECT_NE(o.stderrText.find("the file is truncated or damaged"), std::string::npos) << o.stderrText;
  EXPECT_EQ(o.stdoutText, "") << "nothing may be tracked";
}

}  // namespace
