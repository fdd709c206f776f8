// corvina-track reads a video file given on the command line: a clip written
// with OpenCV's built-in MJPEG encoder, of a target moving along a known
// path, is tracked back to that path.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>

#include "run_tool.h"

namespace {

namespace fs = std::filesystem;

constexpr int kFrames = 30;
constexpr int kTarget = 24;
const cv::Size kFrameSize(200, 150);

// Whole-pixel steps of 2 across and 1 down: the compression is the only
// thing between the frames and the path.
cv::Point Corner(int index) { return {40 + 2 * index, 30 + index}; }

cv::Mat Texture(cv::RNG& rng, cv::Size size, double blur) {
  cv::Mat noise(size, CV_32FC3);
  rng.fill(noise, cv::RNG::NORMAL, 0.0, 1.0);
  cv::GaussianBlur(noise, noise, cv::Size(), blur);
  cv::Mat bytes;
  cv::normalize(noise, noise, 0, 255, cv::NORM_MINMAX);
  noise.convertTo(bytes, CV_8UC3);
  return bytes;
}

// Writes the clip; false when this OpenCV cannot write MJPEG into AVI.
bool WriteClip(const fs::path& path) {
  cv::RNG rng(14);
  const cv::Mat background = Texture(rng, kFrameSize, 6.0);
  const cv::Mat target = Texture(rng, cv::Size(kTarget, kTarget), 1.5);
  cv::VideoWriter writer(path.string(), cv::CAP_OPENCV_MJPEG, cv::VideoWriter::fourcc('M', 'J', 'P', 'G'), 25.0,
                         kFrameSize, true);
  if (!writer.isOpened()) return false;
  for (int i = 0; i < kFrames; ++i) {
    cv::Mat frame = background.clone();
    target.copyTo(frame(cv::Rect(Corner(i), target.size())));
    writer.write(frame);
  }
  writer.release();
  return true;
}

struct CsvRow {
  int frame = -1;
  int targets = 0;
  double centerX = 0, centerY = 0;
};

std::vector<CsvRow> ReadCsv(const fs::path& path) {
  std::vector<CsvRow> rows;
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);  // header
  while (std::getline(in, line)) {
    const std::vector<std::string> f = SplitText(line, ',');
    CsvRow row;
    row.frame = std::stoi(f.at(0));
    row.targets = std::stoi(f.at(1));
    if (row.targets > 0) {
      row.centerX = std::stod(f.at(3));
      row.centerY = std::stod(f.at(4));
    }
    rows.push_back(row);
  }
  return rows;
}

TEST(VideoInput, TracksAnMjpegClipAlongItsPath) {
  const fs::path dir = fs::temp_directory_path() / ("corvina-track-video-" + std::to_string(getpid()));
  fs::create_directories(dir);
  const fs::path clip = dir / "moving.avi";
  ASSERT_TRUE(WriteClip(clip)) << "OpenCV could not write an MJPEG clip";

  const cv::Point first = Corner(0);
  const std::string rect = std::to_string(first.x) + "," + std::to_string(first.y) + "," + std::to_string(kTarget) +
                           "," + std::to_string(kTarget);
  for (const char* format : {"rgb24", "y8"}) {
    SCOPED_TRACE(format);
    const fs::path csv = dir / (std::string(format) + ".csv");
    const ToolOutcome o = RunTool({clip.string(), "--rect", rect, "--format", format, "--csv", csv.string()}, dir);
    ASSERT_TRUE(o.exited);
    ASSERT_EQ(o.code, 0) << o.stderrText;
    EXPECT_NE(o.stderrText.find("corvina-track: 200x150 " + std::string(format) + ", template " + rect),
              std::string::npos)
        << o.stderrText;
    const std::vector<CsvRow> rows = ReadCsv(csv);
    ASSERT_EQ(rows.size(), static_cast<size_t>(kFrames));
    for (int i = 0; i < kFrames; ++i) {
      SCOPED_TRACE(i);
      ASSERT_EQ(rows[i].frame, i);
      ASSERT_GT(rows[i].targets, 0);
      // The matcher's centre is the corner plus half the template size.
      EXPECT_LE(
          std::hypot(rows[i].centerX - (Corner(i).x + kTarget * 0.5), rows[i].centerY - (Corner(i).y + kTarget * 0.5)),
          1.0);
    }
  }
  fs::remove_all(dir);
}

}  // namespace
