// A tracking application's view of the library: compiled apart from it, with
// its own declarations of the boundary records, loading the shared library
// with dlopen. It learns a template from a photograph and finds it in a
// shifted copy of that photograph, in all four pixel formats, and, with a
// rotation tolerance configured, in a turned copy.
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
// The program loads the library given on its command line, looks up six operations by their
// mangled names and runs them on each photograph. For every pixel format a new handle learns a
// patch from the photo and searches a shifted copy; one more handle is configured with a rotation
// tolerance and searches a turned copy. Handles are opaque pointers, and everything else crosses
// the boundary in the records declared here, whose byte layout has to equal the library's. Each
// photo adds five checks, and the exit code is 0 only when all of them pass.
class Tamsel_Matcher;
}

// This record is passed by value, so its size and field offsets are part of the call itself. The
// 28 reserved bytes put data0 at offset 48, aligned for an 8-byte pointer.
struct _qv_video_frame_s {
  int32_t width, height, pixelFormat;
  // MakeFrame leaves both strides at zero and stores its rows without padding.
  uint32_t stride0, stride1;
  uint8_t reserved0[28];
  const void* data0;
  const void* data1;
  uint8_t reserved1[32];
};
struct tagRect32S {
  int32_t x, y, width, height;
};
// The reserved blocks only place the fields: the centre at offsets 36 and 40, the size at 68 and
// 72.
struct tagObjectStatus {
  uint8_t reserved0[36];
  float centerX, centerY;
  uint8_t reserved1[24];
  float width, height;
  uint8_t reserved2[68];
};
// The score sits at offset 8, the size at 48 and the angle at 60. The largest alignment is 4 and
// 68 is a multiple of it, so array elements follow each other without gaps.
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
// Four bytes of padding follow targetCount, which puts the pointer at offset 88. The array belongs
// to the caller, and main sets the pointer before each process call.
struct tagOrva_Output {
  uint8_t reserved0[80];
  int32_t targetCount;
  tagMatcherTarget* targets;
};
// The caller fills in size before both configure and getSettings. The fields add up to 40 bytes
// with no padding, which lets main compare two records with memcmp.
struct tagMatcherSettings {
  uint32_t size;
  float toleranceAngle;
  int32_t maxTargets;
  float minScore, maxOverlap, minReducedArea;
  int32_t subPixel, searchThreads;
  uint8_t reserved[8];
};
// These totals assume 8-byte pointers: 48 + 2 x 8 + 32 = 96 for the frame. With 4-byte pointers it
// would be 88 and the build would stop here.
static_assert(sizeof(_qv_video_frame_s) == 96 && sizeof(tagObjectStatus) == 144, "caller's layouts");
static_assert(sizeof(tagMatcherSettings) == 40, "caller's layouts");
static_assert(sizeof(tagMatcherTarget) == 68 && sizeof(tagOrva_Output) == 96, "caller's layouts");

using CreateFn = void (*)(templateMatching::Tamsel_Matcher**);
using SetTemplateFn = void (*)(templateMatching::Tamsel_Matcher*, _qv_video_frame_s, tagRect32S);
using ProcessFn = void (*)(templateMatching::Tamsel_Matcher*, _qv_video_frame_s, tagObjectStatus*, tagOrva_Output*);
using DestroyFn = void (*)(templateMatching::Tamsel_Matcher*);
using ConfigureFn = int (*)(templateMatching::Tamsel_Matcher*, const tagMatcherSettings*);
using GetSettingsFn = int (*)(templateMatching::Tamsel_Matcher*, tagMatcherSettings*);

namespace {

// The pixels are stored row by row, three bytes each, without padding; pixel (x, y) starts at (y *
// width + x) * 3.
struct Photo {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
};

// On failure the photo may already be partly filled, so its content counts only after a true
// result. A comment in the header makes a number fail to parse and is reported as unreadable.
bool ReadPpm(const std::string& path, Photo& photo) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int maxValue = 0;
  in >> magic >> photo.width >> photo.height >> maxValue;
  // Exactly one whitespace byte separates the header from the pixels. If it stayed in the stream,
  // every sample would move by one byte.
  in.get();
  // A maximum of 255 means one byte per sample, which the size computed below depends on.
  if (!in || magic != "P6" || maxValue != 255) return false;
  photo.rgb.resize(static_cast<size_t>(photo.width) * photo.height * 3);
  in.read(reinterpret_cast<char*>(photo.rgb.data()), static_cast<std::streamsize>(photo.rgb.size()));
  // A file that ends early sets the stream's fail bit and so returns false.
  return static_cast<bool>(in);
}

// The photograph moved by (dx, dy); uncovered pixels repeat the nearest edge.
Photo Shifted(const Photo& p, int dx, int dy) {
  Photo out = p;
  for (int y = 0; y < p.height; ++y) {
    for (int x = 0; x < p.width; ++x) {
      // Each output pixel looks up where it came from, so none is left uncovered. With dx = 6,
      // column 10 reads column 4, and columns 0 to 5 all read column 0.
      const int sx = std::min(std::max(x - dx, 0), p.width - 1);
      const int sy = std::min(std::max(y - dy, 0), p.height - 1);
      std::memcpy(&out.rgb[(static_cast<size_t>(y) * p.width + x) * 3],
                  &p.rgb[(static_cast<size_t>(sy) * p.width + sx) * 3], 3);
    }
  }
  return out;
}

// The photograph turned by `degrees` counter-clockwise on screen about
// (cx, cy), sampled bilinearly; uncovered pixels repeat the nearest edge.
Photo Turned(const Photo& p, double cx, double cy, double degrees) {
  Photo out = p;
  const double c = std::cos(degrees * M_PI / 180), s = std::sin(degrees * M_PI / 180);
  for (int y = 0; y < p.height; ++y) {
    for (int x = 0; x < p.width; ++x) {
      // This is the inverse turn: for 12 degrees, a pixel 10 to the right of the centre reads from
      // about 9.8 right and 2.1 below. Content from below moves up on the right side, which is
      // counter-clockwise with y pointing down.
      const double sx = cx + c * (x - cx) - s * (y - cy), sy = cy + s * (x - cx) + c * (y - cy);
      const double fx = std::min(std::max(sx, 0.0), p.width - 1.0), fy = std::min(std::max(sy, 0.0), p.height - 1.0);
      // The coordinates are already clamped to zero or more, so truncation rounds down.
      const int x0 = static_cast<int>(fx), y0 = static_cast<int>(fy);
      // In the last column or row the neighbour would lie outside the photo; there it is the pixel
      // itself.
      const int x1 = std::min(x0 + 1, p.width - 1), y1 = std::min(y0 + 1, p.height - 1);
      const double ax = fx - x0, ay = fy - y0;
      for (int k = 0; k < 3; ++k) {
        const auto at = [&](int u, int v) { return p.rgb[(static_cast<size_t>(v) * p.width + u) * 3 + k]; };
        const double v =
            (1 - ay) * ((1 - ax) * at(x0, y0) + ax * at(x1, y0)) + ay * ((1 - ax) * at(x0, y1) + ax * at(x1, y1));
        // The weights add up to 1, so v stays within 0 to 255 and adding 0.5 rounds to nearest
        // without overflowing the byte.
        out.rgb[(static_cast<size_t>(y) * p.width + x) * 3 + k] = static_cast<uint8_t>(v + 0.5);
      }
    }
  }
  return out;
}

// The photograph as a camera delivers it in `format`.
struct Frame {
  // The pointers in desc refer to these vectors, so a Frame has to outlive the calls that receive
  // its desc. Moving a Frame keeps the buffers in place; a copy's desc would still point into the
  // original.
  std::vector<uint8_t> plane0, plane1;
  _qv_video_frame_s desc{};
};

// Only the formats in main's list are handled; any other value would give a frame without pixels.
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
      // The interleaved colour plane of a 4:2:0 image has half as many bytes as the grey plane,
      // and 128 is neutral colour.
      f.plane1.assign(n / 2, 128);
      break;
    case 12:
      f.plane0.resize(2 * n);
      for (size_t i = 0; i < n; ++i) {
        // Multiplying by 257 stretches 0 to 255 over the full 16 bits, since 255 x 257 = 65535.
        // Both bytes come out equal, so byte order makes no difference.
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
  // At least one photo is required; otherwise a run without any check would count as passed.
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s <shared library> <photo.ppm>...\n", argv[0]);
    return 2;
  }
  // RTLD_NOW resolves all functions while loading, so a missing dependency fails here and not in
  // the middle of a later call.
  void* lib = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (lib == nullptr) {
    std::fprintf(stderr, "dlopen: %s\n", dlerror());
    return 1;
  }
  // These C++ names encode the namespace and the parameter types but not the return type, so a
  // changed parameter list makes the lookup fail, while the return types above have to be kept
  // right by hand.
  auto create = reinterpret_cast<CreateFn>(dlsym(lib, "_ZN16templateMatching14Matcher_CreateEPPNS_14Tamsel_MatcherE"));
  auto setTemplate = reinterpret_cast<SetTemplateFn>(
      dlsym(lib, "_ZN16templateMatching19Matcher_SetTemplateEPNS_14Tamsel_MatcherE17_qv_video_frame_s10tagRect32S"));
  auto process = reinterpret_cast<ProcessFn>(dlsym(lib,
                                                   "_ZN16templateMatching15Matcher_ProcessEPNS_14Tamsel_MatcherE17_qv_"
                                                   "video_frame_sP15tagObjectStatusP14tagOrva_Output"));
  // The spelling inside the string is the exported one and has to stay as it is for the lookup to
  // succeed.
  auto destroy =
      reinterpret_cast<DestroyFn>(dlsym(lib, "_ZN16templateMatching15Matcher_DestoryEPNS_14Tamsel_MatcherE"));
  auto configure = reinterpret_cast<ConfigureFn>(
      dlsym(lib, "_ZN16templateMatching17Matcher_ConfigureEPNS_14Tamsel_MatcherEPK18tagMatcherSettings"));
  auto getSettings = reinterpret_cast<GetSettingsFn>(
      dlsym(lib, "_ZN16templateMatching19Matcher_GetSettingsEPNS_14Tamsel_MatcherEP18tagMatcherSettings"));
  if (create == nullptr || setTemplate == nullptr || process == nullptr || destroy == nullptr || configure == nullptr ||
      getSettings == nullptr) {
    std::fprintf(stderr, "missing exported operation\n");
    return 1;
  }

  int failures = 0, checks = 0;
  // The names in the next array follow the same order, since one index reads both.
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
    const float expectX = rect.x + rect.width / 2.f + dx;
    const float expectY = rect.y + rect.height / 2.f + dy;
    for (int f = 0; f < 4; ++f) {
      templateMatching::Tamsel_Matcher* handle = nullptr;
      // Each format gets its own handle, so no template or search state carries over from the
      // previous one.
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
      // Zeroed records make the valid flag meaningful: if nothing is written, it stays 0 and the
      // check fails.
      tagMatcherTarget targets[6]{};
      tagOrva_Output output{};
      output.targets = targets;
      process(handle, next.desc, &status, &output);
      ++checks;
      const bool ok = output.targetCount >= 1 && targets[0].valid == 1 &&
                      std::fabs(targets[0].centerX - expectX) <= 1.f && std::fabs(targets[0].centerY - expectY) <= 1.f;
      std::printf("%-14s %-9s targets %d  best (%.2f, %.2f) score %.3f  expected (%.1f, %.1f)  %s\n",
                  argv[i] + std::string(argv[i]).rfind('/') + 1, names[f], output.targetCount, targets[0].centerX,
                  targets[0].centerY, targets[0].score, expectX, expectY, ok ? "ok" : "FAILED");
      if (!ok) ++failures;
      destroy(handle);
    }

    // Turned by 12 degrees about the object: found at its angle with a
    // tolerance of 20; a record with a NaN score is refused and changes nothing.
    templateMatching::Tamsel_Matcher* handle = nullptr;
    create(&handle);
    if (handle == nullptr) return 1;
    tagMatcherSettings settings{};
    settings.size = sizeof settings;
    settings.toleranceAngle = 20;
    settings.maxTargets = 6;
    settings.minScore = 0.5f;
    settings.maxOverlap = 0.1f;
    settings.minReducedArea = 256;
    settings.subPixel = 1;
    settings.searchThreads = 2;
    // The copy is taken once all fields are set, so the NaN score is the only thing that can get
    // it refused.
    tagMatcherSettings refused = settings;
    refused.minScore = std::nanf("");
    tagMatcherSettings held{};
    held.size = sizeof held;
    // The order matters: the good record goes in first, the refused one second, and reading back
    // has to return the first byte for byte, size and reserved bytes included.
    const bool configured = configure(handle, &settings) == 0 && configure(handle, &refused) < 0 &&
                            getSettings(handle, &held) == 0 && std::memcmp(&held, &settings, sizeof held) == 0;
    const Frame first = MakeFrame(photo, 11);
    setTemplate(handle, first.desc, rect);
    const float cx = rect.x + rect.width / 2.f, cy = rect.y + rect.height / 2.f;
    // The centre is measured from pixel edges, but Turned works on pixel indices, half a pixel
    // lower: columns 60 to 99 have their middle at 79.5, not 80. Turning about that point leaves
    // the expected centre unchanged.
    const Frame turned = MakeFrame(Turned(photo, cx - 0.5, cy - 0.5, 12.0), 11);
    tagObjectStatus status{};
    status.centerX = cx;
    status.centerY = cy;
    status.width = static_cast<float>(rect.width);
    status.height = static_cast<float>(rect.height);
    tagMatcherTarget targets[6]{};
    tagOrva_Output output{};
    output.targets = targets;
    process(handle, turned.desc, &status, &output);
    ++checks;
    // Turned content is matched less sharply than shifted content: within
    // 2.5 px and 2.5 degrees (angle 0, without the tolerance).
    const bool ok = configured && output.targetCount >= 1 && std::fabs(targets[0].centerX - cx) <= 2.5f &&
                    std::fabs(targets[0].centerY - cy) <= 2.5f && std::fabs(targets[0].angle - 12.f) <= 2.5f;
    std::printf("%-14s turned 12  targets %d  best (%.2f, %.2f) angle %.2f score %.3f  settings %s  %s\n",
                argv[i] + std::string(argv[i]).rfind('/') + 1, output.targetCount, targets[0].centerX,
                targets[0].centerY, targets[0].angle, targets[0].score, configured ? "held" : "WRONG",
                ok ? "ok" : "FAILED");
    if (!ok) ++failures;
    destroy(handle);
  }
  std::printf("%d passed, %d failed\n", checks - failures, failures);
  // The function pointers are invalid from here on, so every handle has to be destroyed before
  // this call.
  dlclose(lib);
  return failures == 0 ? 0 : 1;
}
