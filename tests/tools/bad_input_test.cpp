// corvina-track on bad command lines and bad files: one clear line on
// standard error and the documented exit code, never a crash.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#if CORVINA_HAVE_IMGCODECS
#include <opencv2/imgcodecs.hpp>
#endif

#include "run_tool.h"

namespace {

namespace fs = std::filesystem;

// Binary mode keeps the size on disk equal to bytes.size(), which the raw-frame cases count on.
// The temporary stream is closed, and so flushed, at the end of the statement, before any tool is
// run on the file.
void WriteFile(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// An 8-bit grey PGM with a gradient, which any imgcodecs build decodes.
std::string Pgm(int width, int height) {
  // The header gives width before height and ends in a single newline; the pixel bytes start right
  // after it, one per pixel, since the maximum is 255.
  std::string data = "P5\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
  for (int r = 0; r < height; ++r) {
    // The mask makes the ramp wrap instead of saturating: the last pixel of a 64x48 picture is 47
    // * 7 + 63 * 3 = 518, stored as 6.
    for (int c = 0; c < width; ++c) data.push_back(static_cast<char>((r * 7 + c * 3) & 0xFF));
  }
  return data;
}

// Holds one folder of input files, written once for the whole suite and shared by its tests. A
// test must not change these files, or the cases that run after it see different input.
class BadInput : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The process id keeps two test processes on one machine from writing into, or deleting, each
    // other's folder.
    dir_ = fs::temp_directory_path() / ("corvina-track-bad-input-" + std::to_string(getpid()));
    // Creates dir_ and its child in one call. It has to come before the writes, because
    // std::ofstream makes no missing folders.
    fs::create_directories(dir_ / "empty");
    WriteFile(dir_ / "first.pgm", Pgm(64, 48));
    WriteFile(dir_ / "second.pgm", Pgm(32, 32));
    WriteFile(dir_ / "garbage.png", "this is no picture");
    WriteFile(dir_ / "clip.avi", "this is no video either");
    // 2 * 64 * 48 = 6144 bytes are exactly two y8 frames of 64x48. The tests below rely on that
    // count for the CSV rows and for "frames 2" in the summary.
    WriteFile(dir_ / "two.y8", std::string(2 * 64 * 48, '\x40'));
    // A 16x16 y16 frame takes 16 * 16 * 2 = 512 bytes, so 1000 bytes hold one frame and leave 488
    // over.
    WriteFile(dir_ / "short.y16", std::string(1000, '\x40'));
    // One 128x128 y8 frame, large enough for the 80x80 window of the last test.
    WriteFile(dir_ / "big.y8", std::string(128 * 128, '\x40'));
    // Read as 32768x1 this is one whole frame, a single pixel wider than the limit of 32767, so
    // its width is what gets refused and not its byte count.
    WriteFile(dir_ / "wide.y8", std::string(32768, '\x40'));
#if CORVINA_HAVE_IMGCODECS
    // A picture cut off half way.
    std::vector<uint8_t> png;
    cv::imencode(".png", cv::Mat(48, 64, CV_8UC1, cv::Scalar(90)) + cv::Mat::eye(48, 64, CV_8UC1) * 100, png);
    // The first half still starts with the PNG signature, so the file looks like a picture until
    // its data runs out; garbage.png differs from the first byte.
    WriteFile(dir_ / "truncated.png", std::string(png.begin(), png.begin() + png.size() / 2));
#endif
  }
  // Removes the folder with everything in it, including whatever the tool wrote there.
  static void TearDownTestSuite() { fs::remove_all(dir_); }
  // Gives the full path as a command-line argument. The name may contain a folder and need not
  // exist: "nowhere/overview.png" points into a folder that is never created.
  static std::string In(const std::string& name) { return (dir_ / name).string(); }
  static fs::path dir_;
};

// Stays empty until SetUpTestSuite runs, so the case tables that call In() have to be built inside
// the test bodies, not at namespace scope.
fs::path BadInput::dir_;

// Runs the tool once per row and compares its exit code and last error line. In this table 2 goes
// with a command line that is refused, and 1 with input that cannot be read or used. A new row
// needs only the part of the message that identifies its error.
TEST_F(BadInput, OneLineAndTheExitCode) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int code;
    std::string message;  // a part of the error line
  };
  // clang-format off
  const std::vector<Case> cases = {
      {"unknown format", {"--format", "yuv9"}, 2, "unknown pixel format 'yuv9'"},
      {"unknown raw format", {"--raw-size", "64x48", "--raw-format", "bgr", In("two.y8"), "--rect", "0,0,8,8"},
       2, "unknown pixel format 'bgr'"},
      {"unknown option", {"--fast"}, 2, "unknown option --fast"},
      {"unknown short option", {"-x"}, 2, "unknown option -x (see --help)"},
      {"integer out of range", {"--frames", "99999999999"}, 2,
       "--frames: 99999999999 is out of range (-2147483648 to 2147483647)"},
      {"rectangle corner out of range", {"--rect", "0,-3000000000,8,8"}, 2, "--rect y: -3000000000 is out of range"},
      {"loss score beyond one", {"--loss-score", "1.5"}, 2, "--loss-score wants a score from -1 to 1"},
      {"loss jump of nothing", {"--loss-jump", "0"}, 2, "--loss-jump wants a multiple of the object's size"},
      {"negative loss margin", {"--loss-margin", "-0.1"}, 2, "--loss-margin wants a score difference"},
      {"option without value", {"--rect"}, 2, "--rect needs a value"},
      {"malformed rectangle", {In("first.pgm"), "--rect", "1,2,3"}, 2, "--rect wants x,y,w,h"},
      {"rectangle of no area", {In("first.pgm"), "--rect", "4,4,0,8"}, 2, "has no area"},
      {"rectangle of negative size", {In("first.pgm"), "--rect", "4,4,8,-1"}, 2, "has no area"},
      {"rectangle outside the first frame", {In("first.pgm"), "--rect", "60,40,8,8"}, 2,
       "--rect 60,40,8,8 is not inside the first frame (64x48)"},
      {"rectangle left of the frame", {In("first.pgm"), "--rect", "-1,0,8,8"}, 2, "is not inside the first frame"},
      {"input without rectangle", {In("first.pgm")}, 2, "--rect x,y,w,h is needed"},
      {"accuracy check on real input", {In("first.pgm"), "--rect", "0,0,8,8", "--check-accuracy", "1"}, 2,
       "--check-accuracy needs the generated sequence"},
      {"angle check on real input", {In("first.pgm"), "--rect", "0,0,8,8", "--check-angle", "1"}, 2,
       "--check-angle needs the generated sequence"},
      {"scene with input", {In("first.pgm"), "--rect", "0,0,8,8", "--scene", "rotate"}, 2,
       "--scene picks a generated sequence"},
      {"unknown scene", {"--scene", "spin"}, 2, "--scene wants plain or rotate, not 'spin'"},
      {"tolerance beyond half a turn", {"--tolerance", "181"}, 2, "--tolerance wants degrees from 0 to 180"},
      {"negative tolerance", {"--tolerance", "-1"}, 2, "--tolerance wants degrees from 0 to 180"},
      {"tolerance not a number", {"--tolerance", "nan"}, 2, "--tolerance wants degrees"},
      {"negative target count", {"--max-targets", "-1"}, 2, "--max-targets wants a count from 0 to 1000"},
      {"fractional target count", {"--max-targets", "2.5"}, 2, "--max-targets: '2.5' is not an integer"},
      {"score beyond one", {"--min-score", "1.5"}, 2, "--min-score wants a score from -1 to 1"},
      {"overlap beyond one", {"--max-overlap", "2"}, 2, "--max-overlap wants a fraction from 0 to 1"},
      {"area below a pixel", {"--min-area", "0.5"}, 2, "--min-area wants an area of at least 1 pixel"},
      {"infinite area", {"--min-area", "inf"}, 2, "--min-area wants an area"},
      {"negative angle limit", {"--check-angle", "-2"}, 2, "--check-angle wants an angle in degrees"},
      {"template outside the generated frame", {"--rect", "600,400,64,64"}, 2,
       "--rect 600,400,64,64 is not inside the first frame (640x480)"},
      {"raw size without format", {In("two.y8"), "--raw-size", "64x48", "--rect", "0,0,8,8"}, 2,
       "--raw-size and --raw-format go together"},
      {"missing file", {In("nowhere.png"), "--rect", "0,0,8,8"}, 1, "cannot read '" + In("nowhere.png") + "'"},
      {"empty directory", {In("empty"), "--rect", "0,0,8,8"}, 1, "holds no images"},
      {"frames of two sizes", {In("first.pgm"), In("second.pgm"), "--rect", "0,0,8,8"}, 1,
       "is 32x32, the first frame was 64x48"},
      {"raw file of no whole frames",
       {In("short.y16"), "--raw-size", "16x16", "--raw-format", "y16", "--rect", "0,0,8,8"}, 1,
       "holds 1000 bytes, not a whole number of 16x16 y16 frames of 512 bytes"},
      {"nv12 of odd size", {In("two.y8"), "--raw-size", "63x48", "--raw-format", "nv12", "--rect", "0,0,8,8"}, 1,
       "nv12 needs an even width and height"},
#if CORVINA_HAVE_IMGCODECS
      {"undecodable image", {In("garbage.png"), "--rect", "0,0,8,8"}, 1, "cannot decode image"},
#endif
#if CORVINA_HAVE_VIDEOIO
      {"undecodable video", {In("clip.avi"), "--rect", "0,0,8,8"}, 1, "cannot open video"},
#else
      {"video without videoio", {In("clip.avi"), "--rect", "0,0,8,8"}, 1, "this build has no OpenCV videoio"},
#endif
  };
  // clang-format on
  for (const Case& c : cases) {
    // Adds the row's name to failures in this pass. An EXPECT failure lets the later rows run,
    // while an ASSERT failure ends the whole test.
    SCOPED_TRACE(c.name);
    const ToolOutcome o = RunTool(c.args, dir_);
    // Comes first because the exit code tells nothing about a process that did not exit by itself.
    ASSERT_TRUE(o.exited) << "the tool did not exit by itself";
    EXPECT_EQ(o.code, c.code);
    // The error is the last line; a failure met while tracking may follow
    // the one line that announces the run, and nothing else.
    const std::vector<std::string> lines = SplitText(o.stderrText, '\n');
    // back() on an empty vector is undefined, so a silent tool has to stop the test here.
    ASSERT_FALSE(lines.empty());
    ASSERT_LE(lines.size(), 2u) << o.stderrText;
    // Searching backwards from position 0 can match only at the very start, so this is a "starts
    // with" check.
    EXPECT_EQ(lines.back().rfind("corvina-track: ", 0), 0u) << o.stderrText;
    EXPECT_NE(lines.back().find(c.message), std::string::npos) << o.stderrText;
    // With two lines, the first has to be the announcement of the run; a library's warning in its
    // place fails here.
    if (lines.size() == 2) {
      EXPECT_NE(lines.front().find(", template "), std::string::npos) << o.stderrText;
    }
  }
}

// Stricter than the test above: exactly one line on standard error, and nothing on standard
// output.
TEST_F(BadInput, OutputsAndLimitsAreCheckedBeforeTracking) {
  // Refused in one line before the first frame is tracked: no run announced,
  // no CSV written, and no library's own complaint beside the line.
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int code;
    std::string message;
  };
  // Sound input, so the --annotate row can fail only over its output: first.pgm is a file where a
  // directory is wanted.
  const std::string raw64 = In("two.y8");
  // clang-format off
  const std::vector<Case> cases = {
      {"frame wider than the library takes",
       {In("wide.y8"), "--raw-size", "32768x1", "--raw-format", "y8", "--rect", "0,0,1,1"}, 1,
       "frames of 32768x1 are beyond the library's limit of 32767 pixels a side"},
#if CORVINA_HAVE_IMGCODECS
      {"overview in a missing folder", {"--overview", In("nowhere/overview.png")}, 1,
       "cannot write picture '" + In("nowhere/overview.png") + "'"},
      {"overview of no picture format", {"--overview", In("overview.txt")}, 1, "no image format has its extension"},
      {"annotated frames in a file's place", {raw64, "--raw-size", "64x48", "--raw-format", "y8", "--rect", "0,0,8,8",
                                             "--annotate", In("first.pgm")}, 1, "cannot create directory"},
      {"truncated picture", {In("truncated.png"), "--rect", "0,0,8,8"}, 1, "cannot decode image"},
#endif
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ToolOutcome o = RunTool(c.args, dir_);
    ASSERT_TRUE(o.exited);
    EXPECT_EQ(o.code, c.code);
    const std::vector<std::string> lines = SplitText(o.stderrText, '\n');
    ASSERT_EQ(lines.size(), 1u) << o.stderrText;
    EXPECT_EQ(lines.front().rfind("corvina-track: ", 0), 0u) << o.stderrText;
    EXPECT_NE(lines.front().find(c.message), std::string::npos) << o.stderrText;
    // Without --csv the table goes to standard output, so even a header written too early would
    // show here.
    EXPECT_EQ(o.stdoutText, "");
  }
  // A refused overview must not leave a file behind. Without imgcodecs no row names this file, and
  // the check holds by itself.
  EXPECT_FALSE(fs::exists(dir_ / "overview.txt"));
}

TEST_F(BadInput, HelpAndStandardOutput) {
  for (const char* help : {"-h", "--help"}) {
    SCOPED_TRACE(help);
    const ToolOutcome o = RunTool({help}, dir_);
    ASSERT_TRUE(o.exited);
    EXPECT_EQ(o.code, 0);
    EXPECT_EQ(o.stdoutText.rfind("usage: corvina-track", 0), 0u) << o.stdoutText;
  }
  // "--csv -" is standard output, as no --csv is; no file named "-" appears.
  for (const std::vector<std::string>& csv : {std::vector<std::string>{"--csv", "-"}, std::vector<std::string>{}}) {
    std::vector<std::string> args = {In("two.y8"), "--raw-size", "64x48", "--raw-format", "y8", "--rect", "8,8,16,16"};
    // The second pass appends nothing, which tests the default against the same expectations as
    // "--csv -".
    args.insert(args.end(), csv.begin(), csv.end());
    const ToolOutcome o = RunTool(args, dir_);
    ASSERT_TRUE(o.exited);
    EXPECT_EQ(o.code, 0) << o.stderrText;
    const std::vector<std::string> lines = SplitText(o.stdoutText, '\n');
    // One header and one row for each of the two frames. Stopping here also protects the indexing
    // below.
    ASSERT_EQ(lines.size(), 3u) << o.stdoutText;
    EXPECT_EQ(lines[0].rfind("frame,targets,score,", 0), 0u);
    EXPECT_EQ(lines[1].rfind("0,", 0), 0u);
    EXPECT_FALSE(fs::exists(dir_ / "-"));
  }
}

// Tracks the same two frames with different search options and reads the summary. With no search
// option it names the exported operations; a single option is enough to switch it to the class
// API, with all six settings spelled out.
TEST_F(BadInput, TheSummaryStatesHowTheSearchRan) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string search;
  };
  const std::vector<Case> cases = {
      {"exported operations", {}, "search: exported operations"},
      {"class API",
       {"--tolerance", "10", "--max-targets", "3", "--min-score", "0.6", "--max-overlap", "0.2", "--min-area", "128",
        "--subpixel"},
       "search: class API (tolerance 10 deg, max targets 3, min score 0.6, max overlap 0.2, min area 128, "
       "sub-pixel on)"},
      {"one setting keeps the exported values of the rest",
       {"--max-targets", "0"},
       "search: class API (tolerance 0 deg, max targets 0, min score 0.5, max overlap 0.1, min area 256, "
       "sub-pixel off)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = {In("two.y8"), "--raw-size", "64x48", "--raw-format", "y8", "--rect", "8,8,16,16"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ToolOutcome o = RunTool(args, dir_);
    ASSERT_TRUE(o.exited);
    EXPECT_EQ(o.code, 0) << o.stderrText;
    // The number after "tracked" is left open: every pixel of two.y8 has the same value, and this
    // test is about the search text, not about the match.
    EXPECT_NE(o.stderrText.find("frames 2, tracked "), std::string::npos) << o.stderrText;
    // The comma before and the newline after pin the text to the end of its line, so an extra
    // setting printed behind it would fail.
    EXPECT_NE(o.stderrText.find(", " + c.search + "\n"), std::string::npos) << o.stderrText;
  }
}

// Success is the only outcome here, so the rows carry no code or message. The image row also marks
// the edge of what is allowed: 56 + 8 = 64 and 40 + 8 = 48 just touch the border of first.pgm,
// while 60 + 8 = 68 is refused above.
TEST_F(BadInput, TheSameFilesWithSoundArgumentsTrack) {
  // The cases above fail for the reason named, not for the files themselves.
  struct Case {
    const char* name;
    std::vector<std::string> args;
  };
  // clang-format off
  const std::vector<Case> cases = {
      {"raw y8 as y16", {In("two.y8"), "--raw-size", "64x48", "--raw-format", "y8", "--format", "y16", "--rect",
                          "8,8,16,16"}},
      {"y16 window beyond the initial sample buffer",
       {In("big.y8"), "--raw-size", "128x128", "--raw-format", "y8", "--format", "y16", "--rect", "0,0,80,80"}},
#if CORVINA_HAVE_IMGCODECS
      {"image", {In("first.pgm"), "--rect", "56,40,8,8"}},
#endif
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ToolOutcome o = RunTool(c.args, dir_);
    ASSERT_TRUE(o.exited);
    EXPECT_EQ(o.code, 0) << o.stderrText;
  }
}

}  // namespace
