// corvina-track reads a folder of numbered pictures as a sequence, in name
// order: the moving target, as PNG frames, is tracked back to its path.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <opencv2/imgcodecs.hpp>

#include "moving_target.h"
#include "run_tool.h"

namespace {

namespace fs = std::filesystem;
namespace mt = moving_target;

TEST(ImageDirectory, TracksNumberedPicturesInOrder) {
  const fs::path dir = fs::temp_directory_path() / ("corvina-track-images-" + std::to_string(getpid()));
  const fs::path frames = dir / "frames";
  fs::create_directories(frames);
  const std::vector<cv::Mat> pictures = mt::Frames();
  // Written last to first, so that the folder's own order is not the answer.
  for (int i = mt::kFrames - 1; i >= 0; --i) {
    char name[32];
    std::snprintf(name, sizeof name, "frame_%03d.png", i);
    ASSERT_TRUE(cv::imwrite((frames / name).string(), pictures[i]));
  }

  const ToolOutcome o = RunTool({frames.string(), "--rect", mt::TemplateRect(), "--csv", "-"}, dir);
  ASSERT_TRUE(o.exited);
  ASSERT_EQ(o.code, 0) << o.stderrText;
  EXPECT_NE(o.stderrText.find("frames 30, tracked 30, lost 0, latency"), std::string::npos) << o.stderrText;
  const std::vector<mt::CsvRow> rows = mt::ReadCsvText(o.stdoutText);
  ASSERT_EQ(rows.size(), static_cast<size_t>(mt::kFrames));
  for (int i = 0; i < mt::kFrames; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(rows[i].state, "tracked");
    EXPECT_LE(std::hypot(rows[i].centerX - mt::Centre(i).x, rows[i].centerY - mt::Centre(i).y), 1.0);
  }
  fs::remove_all(dir);
}

}  // namespace
