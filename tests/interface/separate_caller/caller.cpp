// A tracking application's view of the library: compiled apart from it, with
// its own declarations of the boundary records, loading the shared library
// with dlopen. It learns a template from a photograph and finds it in a
// shifted copy of that photograph, in all four pixel formats.
//
// usage: separate_caller <path of the shared library> <photo.ppm>...
#include <dlfcn.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace templateMatching {
// Only declared, never defined here: the caller holds nothing but pointers to it, so the class's
// layout never becomes part of this program.
class Tamsel_Matcher;
}

// Passed by value, so its size and field offsets are part of the calling convention. On a 64-bit
// target data0 falls at byte 48 and data1 at 56 without padding.
struct _qv_video_frame_s {
  int32_t width, height, pixelFormat;
  uint32_t stride0, stride1;
  uint8_t reserved0[28];
  const void* data0;
  const void* data1;
  uint8_t reserved1[32];
};
struct tagRect32S {
  int32_t x, y, width, height;
};
struct tagObjectStatus {
  uint8_t reserved0[36];
  float centerX, centerY;
  uint8_t reserved1[24];
  float width, height;
  uint8_t reserved2[68];
};
// An entry in an array the library writes through a pointer, so the 68-byte size is also the step
// from one target to the next.
struct tagMatcherTarget {
  uint8_t valid;
  uint8_t reserved0[7];
  float score, centerX, centerY;
  uint8_t reserved1[28];
  int16_t width, height;
  uint8_t reserved2[8];
  float angle;
  int32_t reserved;
};
// The count sits at byte 80; four bytes of padding then bring the pointer to its 8-byte alignment
// at 88, which gives the 96 checked below.
struct tagOrva_Output {
  uint8_t reserved0[80];
  int32_t targetCount;
  tagMatcherTarget* targets;
};
// Only total sizes are checked: moving a field within a record of the same size still compiles,
// and the two sides would then read different bytes.
static_assert(sizeof(_qv_video_frame_s) == 96 && sizeof(tagObjectStatus) == 144, "caller's layouts");
static_assert(sizeof(tagMatcherTarget) == 68 && sizeof(tagOrva_Output) == 96, "caller's layouts");

using CreateFn = void (*)(templateMatching::Tamsel_Matcher**);
using SetTemplateFn = void (*)(templateMatching::Tamsel_Matcher*, _qv_video_frame_s, tagRect32S);
using ProcessFn = void (*)(templateMatching::Tamsel_Matcher*, _qv_video_frame_s, tagObjectStatus*, tagOrva_Output*);
using DestroyFn = void (*)(templateMatching::Tamsel_Matcher*);

namespace {

struct Photo {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
};

bool ReadPpm(const std::string& path, Photo& photo) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int maxValue = 0;
  in >> magic >> photo.width >> photo.height >> maxValue;
  // Exactly one whitespace byte separates the header from the pixels. Skipping more could swallow
  // pixel values that happen to equal a whitespace code.
  in.get();
  if (!in || magic != "P6" || maxValue != 255) return false;
  photo.rgb.resize(static_cast<size_t>(photo.width) * photo.height * 3);
  in.read(reinterpret_cast<char*>(photo.rgb.data()), static_cast<std::streamsize>(photo.rgb.size()));
  // A file with too few pixel bytes sets the stream's fail state in read, so it is rejected here.
  return static_cast<bool>(in);
}

// The photograph moved by (dx, dy); uncovered pixels repeat the nearest edge.
Photo Shifted(const Photo& p, int dx, int dy) {
  Photo out = p;
  for (int y = 0; y < p.height; ++y) {
    for (int x = 0; x < p.width; ++x) {
      // Each output pixel looks back by the shift: with dx = 6, column 10 takes column 4, and
      // columns 0 to 5 clamp to column 0.
      const int sx = std::min(std::max(x - dx, 0), p.width - 1);
      const int sy = std::min(std::max(y - dy, 0), p.height - 1);
      std::memcpy(&out.rgb[(static_cast<size_t>(y) * p.width + x) * 3],
                  &p.rgb[(static_cast<size_t>(sy) * p.width + sx) * 3], 3);
    }
  }
  return out;
}

// The photograph as a camera delivers it in `format`.
struct Frame {
  std::vector<uint8_t> plane0, plane1;
  // Points into the vectors above. Moving a Frame keeps those pointers good, but a copy's desc
  // would still point at the original's planes.
  _qv_video_frame_s desc{};
};

Frame MakeFrame(const Photo& p, int32_t format) {
  Frame f;
  const size_t n = static_cast<size_t>(p.width) * p.height;
  std::vector<uint8_t> grey(n);
  for (size_t i = 0; i < n; ++i)
    grey[i] = static_cast<uint8_t>((p.rgb[3 * i] + p.rgb[3 * i + 1] + p.rgb[3 * i + 2]) / 3);
  switch (format) {
    case 9: f.plane0 = p.rgb; break;
    case 11: f.plane0 = grey; break;
    case 3:
      f.plane0 = grey;
      // 128 is the neutral chroma value, so the picture stays grey; the interleaved plane holds
      // half as many bytes as there are pixels.
      f.plane1.assign(n / 2, 128);
      break;
    case 12:
      f.plane0.resize(2 * n);
      for (size_t i = 0; i < n; ++i) {
        // Multiplying by 257 spreads 0..255 over the full 0..65535 and puts the grey value in both
        // bytes: 128 becomes 0x8080, the same in either byte order.
        const uint16_t v = static_cast<uint16_t>(grey[i] * 257);
        std::memcpy(&f.plane0[2 * i], &v, 2);
      }
      break;
  }
  f.desc.width = p.width;
  f.desc.height = p.height;
  f.desc.pixelFormat = format;
  f.desc.data0 = f.plane0.data();
  f.desc.data1 = f.plane1.empty() ? nullptr : f.plane1.data();
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s <shared library> <photo.ppm>...\n", argv[0]);
    return 2;
  }
  // RTLD_NOW resolves the library's undefined functions at load, so a missing dependency is
  // reported here and not in the middle of a check.
  void* lib = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (lib == nullptr) {
    std::fprintf(stderr, "dlopen: %s\n", dlerror());
    return 1;
  }
  // The mangled names encode namespace, function and parameter types, and must match the exported
  // spelling letter for letter. The return type is not encoded, so the casts must get it right
  // unaided.
  auto create = reinterpret_cast<CreateFn>(dlsym(lib, "_ZN16templateMatching14Matcher_CreateEPPNS_14Tamsel_MatcherE"));
  auto setTemplate = reinterpret_cast<SetTemplateFn>(
      dlsym(lib, "_ZN16templateMatching19Matcher_SetTemplateEPNS_14Tamsel_MatcherE17_qv_video_frame_s10tagRect32S"));
  auto process = reinterpret_cast<ProcessFn>(dlsym(lib,
                                                   "_ZN16templateMatching15Matcher_ProcessEPNS_14Tamsel_MatcherE17_qv_"
                                                   "video_frame_sP15tagObjectStatusP14tagOrva_Output"));
  auto destroy =
      reinterpret_cast<DestroyFn>(dlsym(lib, "_ZN16templateMatching15Matcher_DestoryEPNS_14Tamsel_MatcherE"));
  if (create == nullptr || setTemplate == nullptr || process == nullptr || destroy == nullptr) {
    std::fprintf(stderr, "missing exported operation\n");
    return 1;
  }

  int failures = 0, checks = 0;
  // Paired by index with names; the loop bound of 4 must follow both arrays.
  const int32_t formats[] = {12, 11, 3, 9};
  const char* names[] = {"Y16", "Y8", "YUV420SP", "RGB24"};
  for (int i = 2; i < argc; ++i) {
    Photo photo;
    if (!ReadPpm(argv[i], photo)) {
      std::fprintf(stderr, "cannot read %s\n", argv[i]);
      return 1;
    }
    // A 40 x 32 object near the middle; the later frame moves it by (+6, -4).
    const tagRect32S rect{photo.width / 2 - 20, photo.height / 2 - 16, 40, 32};
    const int dx = 6, dy = -4;
    const Photo later = Shifted(photo, dx, dy);
    // For a 200 x 160 photo the rectangle starts at (80, 64), so the expected centre is (80 + 20 +
    // 6, 64 + 16 - 4) = (106, 76).
    const float expectX = rect.x + rect.width / 2.f + dx;
    const float expectY = rect.y + rect.height / 2.f + dy;
    for (int f = 0; f < 4; ++f) {
      // A new handle for each format, so no template learned from one format can help the next.
      templateMatching::Tamsel_Matcher* handle = nullptr;
      create(&handle);
      if (handle == nullptr) {
        std::fprintf(stderr, "create failed\n");
        return 1;
      }
      const Frame first = MakeFrame(photo, formats[f]);
      setTemplate(handle, first.desc, rect);
      const Frame next = MakeFrame(later, formats[f]);
      tagObjectStatus status{};
      status.centerX = rect.x + rect.width / 2.f;  // where the object was
      status.centerY = rect.y + rect.height / 2.f;
      status.width = static_cast<float>(rect.width);
      status.height = static_cast<float>(rect.height);
      // Zeroed, so an entry the library leaves unwritten reads valid == 0 and fails the check
      // below. The array belongs to the caller; output merely points to it.
      tagMatcherTarget targets[6]{};
      tagOrva_Output output{};
      output.targets = targets;
      process(handle, next.desc, &status, &output);
      ++checks;
      // Only the first target counts, within one pixel on each axis; its score is printed but not
      // judged.
      const bool ok = output.targetCount >= 1 && targets[0].valid == 1 &&
                      std::fabs(targets[0].centerX - expectX) <= 1.f && std::fabs(targets[0].centerY - expectY) <= 1.f;
      // Without a slash in the path rfind gives npos, and adding 1 wraps to 0, so the whole
      // argument is printed.
      std::printf("%-14s %-9s targets %d  best (%.2f, %.2f) score %.3f  expected (%.1f, %.1f)  %s\n",
                  argv[i] + std::string(argv[i]).rfind('/') + 1, names[f], output.targetCount, targets[0].centerX,
                  targets[0].centerY, targets[0].score, expectX, expectY, ok ? "ok" : "FAILED");
      if (!ok) ++failures;
      // Reached after a failed check too, and before dlclose, which may unmap the code that
      // destroy runs.
      destroy(handle);
    }
  }
  std::printf("%d passed, %d failed\n", checks - failures, failures);
  dlclose(lib);
  return failures == 0 ? 0 : 1;
}
