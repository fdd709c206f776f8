// The loss rule in a whole run: while the target is hidden for a few frames
// the best match is a look-alike standing far away, and those frames are
// reported lost (a jump), the summary names the first loss, and --relearn
// learns nothing from them, so the track takes the target up again when it
// comes back.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "moving_target.h"
#include "run_tool.h"

namespace {

namespace fs = std::filesystem;
namespace mt = moving_target;

TEST(TrackLoss, LostFramesAreReportedAndNeverRelearned) {
  const fs::path dir = fs::temp_directory_path() / ("corvina-track-loss-" + std::to_string(getpid()));
  fs::create_directories(dir);
  const std::vector<int> hidden = {10, 11, 12};
  const fs::path raw = dir / "frames.y8";
  {
    std::ofstream out(raw, std::ios::binary);
    for (const cv::Mat& frame : mt::Frames(mt::kFrames, hidden, true)) {
      cv::Mat grey;
      cv::cvtColor(frame, grey, cv::COLOR_BGR2GRAY);
      out.write(reinterpret_cast<const char*>(grey.data), static_cast<std::streamsize>(grey.total()));
    }
  }
  const std::string size = std::to_string(mt::kFrameSize.width) + "x" + std::to_string(mt::kFrameSize.height);
  // Relearning on every frame: a template learned from a lost frame would be
  // the look-alike, which stays where it is while the target moves on.
  const ToolOutcome o = RunTool(
      {raw.string(), "--raw-size", size, "--raw-format", "y8", "--rect", mt::TemplateRect(), "--relearn", "1"}, dir);
  ASSERT_TRUE(o.exited);
  ASSERT_EQ(o.code, 0) << o.stderrText;
  EXPECT_NE(o.stderrText.find("frames 30, tracked 27, lost 3, first loss at frame 10, latency"), std::string::npos)
      << o.stderrText;
  const std::vector<mt::CsvRow> rows = mt::ReadCsvText(o.stdoutText);
  ASSERT_EQ(rows.size(), static_cast<size_t>(mt::kFrames));
  for (int i = 0; i < mt::kFrames; ++i) {
    SCOPED_TRACE(i);
    const bool gone = i >= hidden.front() && i <= hidden.back();
    EXPECT_EQ(rows[i].state, gone ? "jump" : "tracked");
    if (gone) continue;
    ASSERT_GT(rows[i].targets, 0);
    EXPECT_LE(std::hypot(rows[i].centerX - mt::Centre(i).x, rows[i].centerY - mt::Centre(i).y), 1.0);
  }
  fs::remove_all(dir);
}

}  // namespace
