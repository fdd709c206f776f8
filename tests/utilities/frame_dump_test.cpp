#include <corvina/utils/frame_dump.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// Set in the environment of the child process that runs with an
// unresolvable program path.
constexpr const char* kChildVariable = "CORVINA_FRAME_DUMP_CHILD";

bool InChild() { return std::getenv(kChildVariable) != nullptr; }

// The loaded file that holds Save_RunImg, looked up the way the library does.
std::string BinaryPath() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&Save_RunImg), &info) == 0) return {};
  char* resolved = realpath(info.dli_fname, nullptr);
  if (resolved == nullptr) return {};
  std::string path(resolved);
  std::free(resolved);
  return path;
}

Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
}

// Bytes 0, 1, 2, ... as a sample plane, so every row's position is visible.
Bytes Ramp(size_t size) {
  Bytes plane(size);
  for (size_t i = 0; i < size; ++i) plane[i] = static_cast<uint8_t>(i * 7 + 3);
  return plane;
}

// Rows of rowBytes bytes, row r taken at r x stride: what the dump must hold.
Bytes PackedRows(const Bytes& plane, size_t stride, size_t rowBytes, int rows) {
  Bytes out;
  for (int r = 0; r < rows; ++r) {
    const auto start = plane.begin() + static_cast<std::ptrdiff_t>(r * stride);
    out.insert(out.end(), start, start + static_cast<std::ptrdiff_t>(rowBytes));
  }
  return out;
}

_qv_video_frame_s MakeFrame(int width, int height, int format, uint32_t stride0, const uint8_t* data0,
                            uint32_t stride1 = 0, const uint8_t* data1 = nullptr) {
  _qv_video_frame_s frame{};
  frame.width = width;
  frame.height = height;
  frame.pixelFormat = format;
  frame.stride0 = stride0;
  frame.stride1 = stride1;
  frame.data0 = data0;
  frame.data1 = data1;
  return frame;
}

// Works in the real directory of the test binary, where the library looks
// for its switch. ctest runs every case as its own process, possibly in
// parallel, so the cases take turns through a lock on the binary itself.
class FrameDumpTest : public testing::Test {
 protected:
  void SetUp() override {
    // The child only calls the library; its path lookup is meant to fail.
    if (InChild()) return;
    binary_ = BinaryPath();
    ASSERT_FALSE(binary_.empty());
    dir_ = binary_.substr(0, binary_.rfind('/'));
    switch_ = dir_ + "/SaveImg";
    dump_ = dir_ + "/frame_10";
    lock_ = ::open(binary_.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(lock_, 0);
    ASSERT_EQ(::flock(lock_, LOCK_EX), 0);
    removeEntries();
  }

  void TearDown() override {
    if (lock_ < 0) return;
    removeEntries();
    ::close(lock_);
  }

  void removeEntries() {
    std::error_code ignored;
    fs::remove(switch_, ignored);
    fs::remove(dump_, ignored);
    fs::remove(dir_ + "/frame_9", ignored);
    fs::remove(dir_ + "/frame_11", ignored);
  }

  void createSwitch() { WriteFile(switch_, ""); }

  bool exists(const std::string& path) const {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
  }

  std::string binary_, dir_, switch_, dump_;
  int lock_ = -1;
};

TEST_F(FrameDumpTest, LibraryDirectoryIsTheResolvedDirectoryOfTheBinary) {
  const std::string dir = GetDynamicLibraryPath();
  EXPECT_EQ(dir, dir_);
  EXPECT_EQ(dir.front(), '/');
  EXPECT_TRUE(fs::exists(dir + binary_.substr(binary_.rfind('/'))));
}

TEST_F(FrameDumpTest, WritesOnlyWithSwitchAndForIndexTen) {
  const Bytes plane = Ramp(16);
  const _qv_video_frame_s frame = MakeFrame(4, 4, PIXEL_FMT_Y8, 4, plane.data());

  for (int index : {9, 10, 11}) {
    SCOPED_TRACE(index);
    Save_RunImg(frame, index);
    EXPECT_FALSE(exists(dir_ + "/frame_" + std::to_string(index)));
  }

  createSwitch();
  for (int index : {9, 11}) {
    SCOPED_TRACE(index);
    Save_RunImg(frame, index);
    EXPECT_FALSE(exists(dir_ + "/frame_" + std::to_string(index)));
    EXPECT_FALSE(exists(dump_));
  }
  Save_RunImg(frame, 10);
  EXPECT_EQ(ReadFile(dump_), plane);

  // A directory serves as the switch as well as a file.
  fs::remove(switch_);
  fs::remove(dump_);
  fs::create_directory(switch_);
  Save_RunImg(frame, 10);
  EXPECT_EQ(ReadFile(dump_), plane);
  EXPECT_FALSE(exists(switch_ + "/frame_10"));
}

TEST_F(FrameDumpTest, WritesRowsOfEachFormatWithoutStridePadding) {
  struct Case {
    const char* name;
    int width, height, format;
    uint32_t stride0, stride1;
    size_t rowBytes;  // bytes per plane-0 row
    int chromaRows;
  };
  const Case cases[] = {
      {"16-bit grey 4 x 2, stride 16", 4, 2, PIXEL_FMT_Y16, 16, 0, 8, 0},
      {"RGB 3 x 2, stride 12", 3, 2, PIXEL_FMT_RGB24, 12, 0, 9, 0},
      {"8-bit grey 5 x 3, stride 8", 5, 3, PIXEL_FMT_Y8, 8, 0, 5, 0},
      {"YUV 4:2:0 4 x 5: 5 luma rows, 2 chroma rows", 4, 5, PIXEL_FMT_YUV420SP, 6, 8, 4, 2},
  };
  createSwitch();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes luma = Ramp(c.stride0 * static_cast<size_t>(c.height));
    const Bytes chroma = Ramp(c.stride1 * static_cast<size_t>(c.chromaRows) + 1);
    // Longer old content must not survive the rewrite.
    WriteFile(dump_, std::string(200, 'x'));

    Save_RunImg(MakeFrame(c.width, c.height, c.format, c.stride0, luma.data(), c.stride1, chroma.data()), 10);

    Bytes expected = PackedRows(luma, c.stride0, c.rowBytes, c.height);
    const Bytes chromaRows = PackedRows(chroma, c.stride1, c.stride1, c.chromaRows);
    expected.insert(expected.end(), chromaRows.begin(), chromaRows.end());
    EXPECT_EQ(ReadFile(dump_), expected);
  }

  // Hand check of the first case: bytes 0..7 of each 16-byte row.
  const Bytes luma = Ramp(32);
  Save_RunImg(MakeFrame(4, 2, PIXEL_FMT_Y16, 16, luma.data()), 10);
  const Bytes dump = ReadFile(dump_);
  ASSERT_EQ(dump.size(), 16u);
  EXPECT_EQ(Bytes(dump.begin(), dump.begin() + 8), Bytes(luma.begin(), luma.begin() + 8));
  EXPECT_EQ(Bytes(dump.begin() + 8, dump.end()), Bytes(luma.begin() + 16, luma.begin() + 24));
}

TEST_F(FrameDumpTest, UnsupportedFormatLeavesAnEmptyFile) {
  const Bytes plane = Ramp(16);
  createSwitch();
  WriteFile(dump_, "old content");
  testing::internal::CaptureStderr();
  Save_RunImg(MakeFrame(4, 4, 7, 4, plane.data()), 10);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Unsupported pixel format: 7\n");
  EXPECT_TRUE(exists(dump_));
  EXPECT_TRUE(ReadFile(dump_).empty());
}

TEST_F(FrameDumpTest, SymbolicLinkInPlaceOfTheDumpIsNotFollowed) {
  std::string scratch = (fs::temp_directory_path() / "frame_dump_test.XXXXXX").string();
  ASSERT_NE(::mkdtemp(scratch.data()), nullptr);
  const std::string target = scratch + "/victim";
  WriteFile(target, "keep");
  ASSERT_EQ(::symlink(target.c_str(), dump_.c_str()), 0);
  createSwitch();

  const Bytes plane = Ramp(16);
  testing::internal::CaptureStderr();
  Save_RunImg(MakeFrame(4, 4, PIXEL_FMT_Y8, 4, plane.data()), 10);
  const std::string err = testing::internal::GetCapturedStderr();

  EXPECT_EQ(err, "Failed to open file for writing: " + dump_ + "\n");
  const Bytes kept = ReadFile(target);
  EXPECT_EQ(std::string(kept.begin(), kept.end()), "keep");
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dump_)));
  fs::remove_all(scratch);
}

// The library's own path comes from the loader; for a program it is the
// program's argv[0]. A child started under a name that does not resolve
// must write nothing, even with the switch in place.
TEST_F(FrameDumpTest, UnresolvableLibraryPathWritesNothing) {
  const Bytes plane = Ramp(16);
  const _qv_video_frame_s frame = MakeFrame(4, 4, PIXEL_FMT_Y8, 4, plane.data());
  if (InChild()) {
    EXPECT_EQ(GetDynamicLibraryPath(), "");
    Save_RunImg(frame, 10);
    return;
  }

#ifdef CORVINA_TEST_UNDER_EMULATOR
  GTEST_SKIP() << "starting this binary again under another name needs the host to run it directly";
#endif
  createSwitch();
  std::string name = "/nonexistent-directory/frame_dump_test";
  std::string filter = "--gtest_filter=FrameDumpTest.UnresolvableLibraryPathWritesNothing";
  char* argv[] = {name.data(), filter.data(), nullptr};
  std::vector<std::string> env{std::string(kChildVariable) + "=1"};
  for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  pid_t child = 0;
  ASSERT_EQ(posix_spawn(&child, binary_.c_str(), nullptr, nullptr, argv, envp.data()), 0);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_FALSE(exists(dump_));

  // Control: the same call from this process does write.
  Save_RunImg(frame, 10);
  EXPECT_TRUE(exists(dump_));
}

}  // namespace
