// The exported operations on frames read from files, for comparison with the
// Python module: learns a template from one frame, searches another around a
// status and prints the targets (floats in hexadecimal, exactly), or times
// repeated searches.
//
//   process_reference FORMAT WIDTH HEIGHT TEMPLATE_FRAME X Y W H SEARCH_FRAME CX CY SW SH
//                     [--settings TOLERANCE MAX_TARGETS MIN_SCORE MAX_OVERLAP MIN_AREA SUBPIXEL THREADS PRUNE]
//                     [--repeat N]
//
// FORMAT is y8, y16, rgb24 or nv12; a frame file holds the frame's bytes as
// the process operation reads them. Without --settings the handle is never
// configured. With --repeat, after one search to warm up, N more are timed
// and "ns_per_call T" follows the targets.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <corvina/matcher_api.h>

using namespace templateMatching;

namespace {

[[noreturn]] void Fail(const std::string& message) {
  std::fprintf(stderr, "process_reference: %s\n", message.c_str());
  std::exit(2);
}

std::vector<uint8_t> ReadFile(const char* path, size_t expected) {
  std::ifstream in(path, std::ios::binary);
  if (!in.is_open()) Fail(std::string("cannot open ") + path);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.size() != expected)
    Fail(std::string(path) + " does not hold the frame's " + std::to_string(expected) + " bytes");
  return bytes;
}

struct Format {
  const char* name;
  int32_t code;
  int bytesPerPixel;   // of plane 0
  int chromaRowsPer2;  // NV12: one chroma row for two luma rows
};
const Format kFormats[] = {{"y8", PIXEL_FMT_Y8, 1, 0},
                           {"y16", PIXEL_FMT_Y16, 2, 0},
                           {"rgb24", PIXEL_FMT_RGB24, 3, 0},
                           {"nv12", PIXEL_FMT_YUV420SP, 1, 1}};

_qv_video_frame_s FrameOf(const Format& format, int width, int height, const std::vector<uint8_t>& bytes) {
  _qv_video_frame_s frame;
  std::memset(&frame, 0, sizeof frame);
  frame.width = width;
  frame.height = height;
  frame.pixelFormat = format.code;
  frame.stride0 = static_cast<uint32_t>(width * format.bytesPerPixel);
  frame.data0 = bytes.data();
  if (format.chromaRowsPer2) {
    frame.stride1 = static_cast<uint32_t>(width);
    frame.data1 = bytes.data() + static_cast<size_t>(width) * height;
  }
  return frame;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 14) Fail("usage: see the top of process_reference.cpp");
  const Format* format = nullptr;
  for (const Format& f : kFormats) {
    if (std::strcmp(argv[1], f.name) == 0) format = &f;
  }
  if (format == nullptr) Fail(std::string("unknown format ") + argv[1]);
  const int width = std::atoi(argv[2]);
  const int height = std::atoi(argv[3]);
  const size_t frameBytes = static_cast<size_t>(width) * height * format->bytesPerPixel +
                            (format->chromaRowsPer2 ? static_cast<size_t>(width) * (height / 2) : 0);
  const std::vector<uint8_t> templateBytes = ReadFile(argv[4], frameBytes);
  const tagRect32S rect{std::atoi(argv[5]), std::atoi(argv[6]), std::atoi(argv[7]), std::atoi(argv[8])};
  const std::vector<uint8_t> searchBytes = ReadFile(argv[9], frameBytes);
  tagObjectStatus status;
  std::memset(&status, 0, sizeof status);
  status.centerX = std::strtof(argv[10], nullptr);
  status.centerY = std::strtof(argv[11], nullptr);
  status.width = std::strtof(argv[12], nullptr);
  status.height = std::strtof(argv[13], nullptr);

  Tamsel_Matcher* handle = nullptr;
  Matcher_Create(&handle);
  if (handle == nullptr) Fail("Matcher_Create gave no handle");
  long repeat = 0;
  for (int i = 14; i < argc; ++i) {
    if (std::strcmp(argv[i], "--settings") == 0 && i + 8 < argc) {
      tagMatcherSettings settings;
      std::memset(&settings, 0, sizeof settings);
      settings.size = sizeof settings;
      settings.toleranceAngle = std::strtof(argv[++i], nullptr);
      settings.maxTargets = std::atoi(argv[++i]);
      settings.minScore = std::strtof(argv[++i], nullptr);
      settings.maxOverlap = std::strtof(argv[++i], nullptr);
      settings.minReducedArea = std::strtof(argv[++i], nullptr);
      settings.subPixel = std::atoi(argv[++i]);
      settings.searchThreads = std::atoi(argv[++i]);
      settings.pruneCandidates = std::atoi(argv[++i]);
      if (Matcher_Configure(handle, &settings) != MATCHER_OK) Fail("Matcher_Configure refused the settings");
    } else if (std::strcmp(argv[i], "--repeat") == 0 && i + 1 < argc) {
      repeat = std::atol(argv[++i]);
    } else {
      Fail(std::string("unknown argument ") + argv[i]);
    }
  }

  Matcher_SetTemplate(handle, FrameOf(*format, width, height, templateBytes), rect);
  const _qv_video_frame_s frame = FrameOf(*format, width, height, searchBytes);
  std::vector<tagMatcherTarget> records(256);
  tagOrva_Output output;
  std::memset(&output, 0, sizeof output);
  output.targets = records.data();
  Matcher_Process(handle, frame, &status, &output);
  for (int i = 0; i < output.targetCount; ++i) {
    const tagMatcherTarget& t = records[i];
    std::printf("%a %a %a %d %d %a\n", t.score, t.centerX, t.centerY, t.width, t.height, t.angle);
  }
  if (repeat > 0) {
    const auto start = std::chrono::steady_clock::now();
    for (long i = 0; i < repeat; ++i) Matcher_Process(handle, frame, &status, &output);
    const std::chrono::duration<double, std::nano> elapsed = std::chrono::steady_clock::now() - start;
    std::printf("ns_per_call %.1f\n", elapsed.count() / static_cast<double>(repeat));
  }
  Matcher_Destory(handle);
  return 0;
}
