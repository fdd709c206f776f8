// A textured target moving along a known path over a textured background,
// for the tests that hand the tool real files (a video, an image folder,
// raw frames), and the tool's per-frame CSV read back.
#ifndef CORVINA_TESTS_TRACKER_MOVING_TARGET_H
#define CORVINA_TESTS_TRACKER_MOVING_TARGET_H

#include <filesystem>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

namespace moving_target {

constexpr int kFrames = 30;
constexpr int kTarget = 24;
const cv::Size kFrameSize(200, 150);

// Whole-pixel steps of 2 across and 1 down, so that only an encoder stands
// between the frames and the path.
cv::Point Corner(int index);
// Where the matcher reports the target of frame `index`: the corner plus half
// the template's size.
cv::Point2d Centre(int index);
// The target in frame 0, as --rect takes it.
std::string TemplateRect();

// A look-alike of the target (the target with noise, scoring about 0.8
// against it) that stands still, far from the target's path.
const cv::Point kDecoyCorner(130, 100);

// 8-bit BGR frames, the same on every run; the frames listed in `hidden`
// show no target, and with `decoy` every frame shows the look-alike.
std::vector<cv::Mat> Frames(int count = kFrames, const std::vector<int>& hidden = {}, bool decoy = false);

struct CsvRow {
  int frame = -1;
  int targets = 0;
  double centerX = 0, centerY = 0;
  std::string state;
};

std::vector<CsvRow> ReadCsv(const std::filesystem::path& path);
std::vector<CsvRow> ReadCsvText(const std::string& text);

}  // namespace moving_target

#endif  // CORVINA_TESTS_TRACKER_MOVING_TARGET_H
