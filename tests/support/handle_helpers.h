// Handles and records for the tests, as a tracking application
// holds them.
#ifndef CORVINA_HANDLE_HELPERS_H
#define CORVINA_HANDLE_HELPERS_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include <corvina/matcher_api.h>
#include <corvina/tamsel_matcher.h>

namespace corvina_test {

struct HandleDeleter {
  void operator()(templateMatching::Tamsel_Matcher* h) const { templateMatching::Matcher_Destory(h); }
};
using Handle = std::unique_ptr<templateMatching::Tamsel_Matcher, HandleDeleter>;

// The four pixel formats a frame descriptor may carry.
constexpr int32_t kPixelFormats[] = {PIXEL_FMT_Y8, PIXEL_FMT_YUV420SP, PIXEL_FMT_RGB24, PIXEL_FMT_Y16};

inline Handle CreateHandle() {
  templateMatching::Tamsel_Matcher* h = nullptr;
  templateMatching::Matcher_Create(&h);
  return Handle(h);
}

// A status holding only a centre and a size; every other byte is a pattern
// the library must not depend on.
inline tagObjectStatus StatusAt(float cx, float cy, float w, float h) {
  tagObjectStatus status;
  std::memset(&status, 0xA5, sizeof status);
  status.centerX = cx;
  status.centerY = cy;
  status.width = w;
  status.height = h;
  return status;
}

// Records as bytes, for exact comparison of two runs.
inline std::vector<unsigned char> BytesOf(const tagMatcherTarget* targets, size_t count) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(targets);
  return std::vector<unsigned char>(bytes, bytes + count * sizeof(tagMatcherTarget));
}

inline std::vector<unsigned char> BytesOf(const std::vector<tagMatcherTarget>& targets) {
  return BytesOf(targets.data(), targets.size());
}

// The caller's output: room for six records and a guard of two more, all
// preset to a sentinel byte that the library must leave where it writes nothing.
struct Output {
  static constexpr unsigned char kSentinel = 0xCD;
  tagMatcherTarget targets[8];
  tagOrva_Output record;

  Output() {
    std::memset(targets, kSentinel, sizeof targets);
    std::memset(&record, kSentinel, sizeof record);
    record.targets = targets;
  }

  // The records from `from` on hold the sentinel in every byte.
  bool UntouchedFrom(int from) const {
    const auto* bytes = reinterpret_cast<const unsigned char*>(&targets[from]);
    for (size_t i = 0; i < (8 - from) * sizeof(tagMatcherTarget); ++i) {
      if (bytes[i] != kSentinel) return false;
    }
    return true;
  }

  // The reported records as bytes, for exact comparison of two runs.
  std::vector<unsigned char> Reported() const {
    return BytesOf(targets, static_cast<size_t>(record.targetCount < 0 ? 0 : record.targetCount));
  }
};

}  // namespace corvina_test

#endif  // CORVINA_HANDLE_HELPERS_H
