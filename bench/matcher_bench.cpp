// Our coarse-to-fine search against what a user would otherwise write: an
// exhaustive full-resolution cv::matchTemplate(TM_CCOEFF_NORMED) over the same
// window, an afternoon's pyramid search with OpenCV alone, and one
// cv::buildPyramid pass as the floor of reading the window; and a huge
// object status against a search whose window is the frame.
//
// OpenCV runs on one thread here, as on an embedded tracker core. Times on a
// shared machine vary from run to run: --benchmark_repetitions=5 makes the
// ratios use medians.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <opencv2/imgproc.hpp>

#include <corvina/matcher_api.h>
#include <corvina/pattern_matcher.h>

#include "matcher/frame_region.h"
#include "matching/pattern_matching.h"
#include "support/test_scenes.h"

using namespace templateMatching;

namespace {

constexpr int kSceneSide = 1024;

// The scene and its frames, built once.
struct Scene {
  cv::Mat grey = corvina_test::TexturedScene(kSceneSide, kSceneSide, 2024);
  corvina_test::FrameBuffer y8{grey, PIXEL_FMT_Y8};
  corvina_test::FrameBuffer y16{grey, PIXEL_FMT_Y16};
};

const Scene& TheScene() {
  static const Scene scene;
  return scene;
}

// An object of side `side` at the scene's centre, which has moved by (3, -2)
// since the template was learned.
tagRect32S ObjectRect(int side) { return tagRect32S{kSceneSide / 2 - side / 2, kSceneSide / 2 - side / 2, side, side}; }

tagObjectStatus StatusFor(int side) {
  tagObjectStatus status{};
  const tagRect32S r = ObjectRect(side);
  status.centerX = r.x + side / 2.f - 3;
  status.centerY = r.y + side / 2.f + 2;
  status.width = static_cast<float>(side);
  status.height = static_cast<float>(side);
  return status;
}

tagRect32S WindowFor(int side) {
  tagRect32S window{};
  SearchWindowFromStatus(StatusFor(side), &window);
  return window;
}

cv::Mat WindowImage(int side) {
  const tagRect32S w = WindowFor(side);
  return TheScene().grey(cv::Rect(w.x, w.y, w.width, w.height)).clone();
}

cv::Mat TemplateImage(int side) {
  const tagRect32S r = ObjectRect(side);
  return TheScene().grey(cv::Rect(r.x, r.y, r.width, r.height)).clone();
}

// Times Matcher_Process on `frame` for a template learned from `templateRect`
// and a steady object status, through a handle of its own.
void TimeProcessCalls(benchmark::State& state, const _qv_video_frame_s& frame, tagRect32S templateRect,
                      tagObjectStatus status) {
  Tamsel_Matcher* handle = nullptr;
  Matcher_Create(&handle);
  Matcher_SetTemplate(handle, frame, templateRect);
  tagMatcherTarget targets[6];
  tagOrva_Output output{};
  output.targets = targets;
  for (auto _ : state) {
    Matcher_Process(handle, frame, &status, &output);
    benchmark::DoNotOptimize(output.targetCount);
  }
  if (output.targetCount < 1) state.SkipWithError("target not found");
  Matcher_Destory(handle);
}

void Process(benchmark::State& state, bool sixteenBit) {
  const int side = static_cast<int>(state.range(0));
  const Scene& scene = TheScene();
  const corvina_test::FrameBuffer& frame = sixteenBit ? scene.y16 : scene.y8;
  TimeProcessCalls(state, frame.frame(), ObjectRect(side), StatusFor(side));
}

void BM_ProcessY8(benchmark::State& state) { Process(state, false); }
void BM_ProcessY16(benchmark::State& state) { Process(state, true); }

void BM_Exhaustive(benchmark::State& state) {
  const int side = static_cast<int>(state.range(0));
  const cv::Mat window = WindowImage(side);
  const cv::Mat templ = TemplateImage(side);
  cv::Mat scores;
  for (auto _ : state) {
    cv::matchTemplate(window, templ, scores, cv::TM_CCOEFF_NORMED);
    double best;
    cv::Point loc;
    cv::minMaxLoc(scores, nullptr, &best, nullptr, &loc);
    benchmark::DoNotOptimize(loc);
  }
}

// What an engineer writes in an afternoon with OpenCV alone: the same
// pyramid depth, cv::matchTemplate(TM_CCOEFF_NORMED) over the whole top
// level, the best few peaks, each refined at every finer level by
// cv::matchTemplate in a neighbourhood of +-kRadius pixels around its doubled
// position.
void BM_Afternoon(benchmark::State& state) {
  constexpr int kPeaks = 5, kRadius = 2;
  const int side = static_cast<int>(state.range(0));
  const cv::Mat window = WindowImage(side);
  const int top = TopLayerForArea(side * side, 256.0);
  std::vector<cv::Mat> pyramid, templates;
  cv::buildPyramid(TemplateImage(side), templates, top);
  cv::Mat scores;
  std::vector<cv::Point> peaks, next;
  double best = -2;
  for (auto _ : state) {
    cv::buildPyramid(window, pyramid, top);
    cv::matchTemplate(pyramid[top], templates[top], scores, cv::TM_CCOEFF_NORMED);
    peaks.clear();
    best = -2;
    for (int i = 0; i < kPeaks; ++i) {
      double value;
      cv::Point loc;
      cv::minMaxLoc(scores, nullptr, &value, nullptr, &loc);
      peaks.push_back(loc);
      best = std::max(best, value);
      const cv::Size t = templates[top].size();
      cv::rectangle(scores, cv::Rect(loc.x - t.width / 2, loc.y - t.height / 2, t.width, t.height), cv::Scalar(-1),
                    cv::FILLED);
    }
    for (int k = top - 1; k >= 0; --k) {
      const cv::Mat& level = pyramid[k];
      const cv::Mat& templ = templates[k];
      next.clear();
      best = -2;
      for (const cv::Point& p : peaks) {
        const cv::Rect around =
            cv::Rect(2 * p.x - kRadius, 2 * p.y - kRadius, templ.cols + 2 * kRadius, templ.rows + 2 * kRadius) &
            cv::Rect(0, 0, level.cols, level.rows);
        if (around.width < templ.cols || around.height < templ.rows) continue;
        cv::matchTemplate(level(around), templ, scores, cv::TM_CCOEFF_NORMED);
        double value;
        cv::Point loc;
        cv::minMaxLoc(scores, nullptr, &value, nullptr, &loc);
        next.push_back(around.tl() + loc);
        best = std::max(best, value);
      }
      peaks.swap(next);
    }
    benchmark::DoNotOptimize(best);
  }
  if (best < 0.9) state.SkipWithError("target not found");
}

void BM_PyramidFloor(benchmark::State& state) {
  const int side = static_cast<int>(state.range(0));
  const cv::Mat window = WindowImage(side);
  const int top = TopLayerForArea(side * side, 256.0);
  std::vector<cv::Mat> pyramid;
  for (auto _ : state) {
    cv::buildPyramid(window, pyramid, top);
    benchmark::DoNotOptimize(pyramid.back().data);
  }
}

// The 16-bit window's way to the search alone: cut from the frame into the
// sample buffer and mapped to 8 bits, as Matcher_Process does first.
void BM_IngestY16(benchmark::State& state) {
  const int side = static_cast<int>(state.range(0));
  Tamsel_Matcher* handle = nullptr;
  Matcher_Create(&handle);
  cv::Mat window;
  for (auto _ : state) {
    CutFrameWindow(*handle, TheScene().y16.frame(), ClipToFrame(TheScene().y16.frame(), WindowFor(side)), window);
    benchmark::DoNotOptimize(window.data);
  }
  Matcher_Destory(handle);
}

// Rotation: our search through the class API with a tolerance of range(1)
// degrees, exhaustively refined or pruned, against turning the window at the
// full-resolution angle step and correlating it exhaustively at every angle.
void RotatedSearch(benchmark::State& state, bool pruned) {
  const int side = static_cast<int>(state.range(0));
  MatcherParam param;
  param.maxTargets = 6;
  param.maxOverlap = 0.1;
  param.toleranceAngle = static_cast<double>(state.range(1));
  PatternMatcher matcher(param);
  matcher.pruneCandidates = pruned;
  matcher.setTemplate(TemplateImage(side));
  const cv::Mat window = WindowImage(side);
  const tagRect32S rect = WindowFor(side);
  std::vector<tagMatcherTarget> targets;
  for (auto _ : state) {
    matcher.match(window, rect, targets);
    benchmark::DoNotOptimize(targets.data());
  }
  if (targets.empty()) state.SkipWithError("target not found");
}

void BM_RotatedSearch(benchmark::State& state) { RotatedSearch(state, false); }
void BM_RotatedPruned(benchmark::State& state) { RotatedSearch(state, true); }

// The same rotated search with the class setting of range(2) threads.
void BM_RotatedThreads(benchmark::State& state) {
  const int side = static_cast<int>(state.range(0));
  MatcherParam param;
  param.maxTargets = 6;
  param.maxOverlap = 0.1;
  param.toleranceAngle = static_cast<double>(state.range(1));
  PatternMatcher matcher(param);
  matcher.setSearchThreads(static_cast<int>(state.range(2)));
  matcher.setTemplate(TemplateImage(side));
  const cv::Mat window = WindowImage(side);
  const tagRect32S rect = WindowFor(side);
  std::vector<tagMatcherTarget> targets;
  for (auto _ : state) {
    matcher.match(window, rect, targets);
    benchmark::DoNotOptimize(targets.data());
  }
  if (targets.empty()) state.SkipWithError("target not found");
}

void BM_RotatedExhaustive(benchmark::State& state) {
  const int side = static_cast<int>(state.range(0));
  const double tolerance = static_cast<double>(state.range(1));
  const cv::Mat window = WindowImage(side);
  const cv::Mat templ = TemplateImage(side);
  const double step = std::atan(2.0 / side) * 180 / CV_PI;
  const cv::Point2f center((window.cols - 1) * 0.5f, (window.rows - 1) * 0.5f);
  cv::Mat rotated, scores;
  int angles = 0;
  for (auto _ : state) {
    double best = -2;
    angles = 0;
    for (double a = -tolerance; a <= tolerance; a += step, ++angles) {
      cv::warpAffine(window, rotated, cv::getRotationMatrix2D(center, a, 1.0), window.size());
      cv::matchTemplate(rotated, templ, scores, cv::TM_CCOEFF_NORMED);
      double value;
      cv::minMaxLoc(scores, nullptr, &value);
      best = std::max(best, value);
    }
    benchmark::DoNotOptimize(best);
  }
  state.counters["angles"] = angles;
}

// A status of any size against a search whose window is the frame: on a
// 640 x 480 Y8 frame, a template of range(0) pixels, found by a status of
// its own position and the size 4681 (a 32767 x 32767 window), or by a
// status whose window is the frame.
constexpr int kFrameWidth = 640, kFrameHeight = 480;

void StatusSearch(benchmark::State& state, bool huge) {
  static const corvina_test::FrameBuffer frame(corvina_test::TexturedScene(kFrameWidth, kFrameHeight, 77),
                                               PIXEL_FMT_Y8);
  const int side = static_cast<int>(state.range(0));
  tagObjectStatus status{};
  status.centerX = huge ? 300 + side / 2.f : kFrameWidth / 2.f;
  status.centerY = huge ? 220 + side / 2.f : kFrameHeight / 2.f;
  status.width = huge ? 4681.f : kFrameWidth / 7.f;
  status.height = huge ? 4681.f : kFrameHeight / 7.f;
  TimeProcessCalls(state, frame.frame(), tagRect32S{300, 220, side, side}, status);
}

void BM_FrameSizedWindow(benchmark::State& state) { StatusSearch(state, false); }
void BM_HugeStatus(benchmark::State& state) { StatusSearch(state, true); }

// With repetitions, every row also reports its fastest repetition: on a
// shared machine the other processes only ever slow a repetition down, so
// the fastest is the steadiest estimate of the work itself.
void Fastest(benchmark::internal::Benchmark* b) {
  b->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); });
}

const std::vector<int64_t> kStatusSides = {16, 32, 64};

void StatusSides(benchmark::internal::Benchmark* b) {
  for (int64_t s : kStatusSides) b->Arg(s);
  b->Unit(benchmark::kMicrosecond)->Apply(Fastest);
}

// One warp of the rotated search: a refinement window of the template's size
// plus 6 (range(0) = 0: 38 x 38 from a 224-pixel level) or a whole turned
// top level (range(0) = 1: 112 pixels), by cv::warpAffine, by our warp from
// the level, or by our warp from the level's tap quads as the search does
// (made once per level and search, outside the timing).
enum class WarpBy { kLibrary, kOurs, kOursFromQuads };

void Warp(benchmark::State& state, WarpBy by) {
  const bool wholeLevel = state.range(0) == 1;
  const cv::Mat level = corvina_test::TexturedScene(wholeLevel ? 112 : 224, wholeLevel ? 112 : 224, 7);
  const cv::Point2f centre((level.cols - 1) * 0.5f, (level.rows - 1) * 0.5f);
  cv::Matx23d m = cv::getRotationMatrix2D(centre, 37.0, 1.0);
  const cv::Size size = wholeLevel ? GetBestRotationSize(level.size(), cv::Size(16, 16), 37.0) : cv::Size(38, 38);
  if (!wholeLevel) {
    m(0, 2) -= 96.3 - 3;
    m(1, 2) -= 88.6 - 3;
  }
  std::vector<uint8_t> quads(4 * static_cast<size_t>(level.rows - 1) * level.cols);
  WarpTapQuads(level, quads.data());
  cv::Mat out;
  for (auto _ : state) {
    if (by == WarpBy::kLibrary) {
      cv::warpAffine(level, out, m, size, cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar(0));
    } else {
      WarpAffineLinear8u(level, by == WarpBy::kOursFromQuads ? quads.data() : nullptr, out, m, size, 0);
    }
    benchmark::DoNotOptimize(out.data);
  }
}

void BM_WarpOurs(benchmark::State& state) { Warp(state, WarpBy::kOurs); }
void BM_WarpQuads(benchmark::State& state) { Warp(state, WarpBy::kOursFromQuads); }
void BM_WarpLibrary(benchmark::State& state) { Warp(state, WarpBy::kLibrary); }

const std::vector<int64_t> kSides = {16, 24, 32, 48, 64, 96};

// Each size runs untimed for a moment first: the first rows of a run would
// otherwise also time the caches, the page faults of the buffers and the
// clock coming up.
void Sizes(benchmark::internal::Benchmark* b) {
  for (int64_t s : kSides) b->Arg(s);
  b->Unit(benchmark::kMicrosecond)->MinWarmUpTime(0.1)->Apply(Fastest);
}

void RotationCases(benchmark::internal::Benchmark* b) {
  for (int64_t s : {32, 64}) {
    for (int64_t tol : {0, 30, 180}) b->Args({s, tol});
  }
  b->Unit(benchmark::kMicrosecond)->Apply(Fastest);
}

BENCHMARK(BM_ProcessY8)->Name("Process/Y8")->Apply(Sizes);
BENCHMARK(BM_ProcessY16)->Name("Process/Y16")->Apply(Sizes);
BENCHMARK(BM_IngestY16)->Name("Ingest/Y16")->Apply(Sizes);
BENCHMARK(BM_Exhaustive)->Name("Exhaustive")->Apply(Sizes);
BENCHMARK(BM_Afternoon)->Name("Afternoon")->Apply(Sizes);
BENCHMARK(BM_PyramidFloor)->Name("PyramidFloor")->Apply(Sizes);
BENCHMARK(BM_RotatedSearch)->Name("Rotated/Ours")->Apply(RotationCases);
BENCHMARK(BM_RotatedPruned)->Name("Rotated/Pruned")->Apply(RotationCases);
// Wall time: the threads' work is not the calling thread's CPU time.
BENCHMARK(BM_RotatedThreads)
    ->Name("Rotated/Threads")
    ->Args({32, 180, 4})
    ->Args({64, 180, 4})
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond)
    ->Apply(Fastest);
BENCHMARK(BM_WarpOurs)->Name("Warp/Ours")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->Apply(Fastest);
BENCHMARK(BM_WarpQuads)->Name("Warp/Quads")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->Apply(Fastest);
BENCHMARK(BM_WarpLibrary)->Name("Warp/Library")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->Apply(Fastest);
BENCHMARK(BM_RotatedExhaustive)->Name("Rotated/Exhaustive")->Apply(RotationCases)->Iterations(2);
BENCHMARK(BM_FrameSizedWindow)->Name("Status/FrameSized")->Apply(StatusSides);
BENCHMARK(BM_HugeStatus)->Name("Status/Huge")->Apply(StatusSides);

// Collects the time of every benchmark for the ratio tables: the median and
// the fastest repetition when it runs repeatedly (--benchmark_repetitions),
// else its single run in both.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      const bool aggregate = run.run_type == Run::RT_Aggregate;
      const bool median = aggregate && run.aggregate_name == "median";
      const bool fastest = aggregate && run.aggregate_name == "min";
      if (aggregate && !median && !fastest) continue;
      // Keyed without the warm-up, which only says how the row was run.
      std::string name = run.run_name.str();
      const size_t warmUp = name.find("/min_warmup_time:");
      if (warmUp != std::string::npos) name.erase(warmUp, name.find('/', warmUp + 1) - warmUp);
      if (!fastest) medians[name] = run.GetAdjustedRealTime();
      if (!median) fastests[name] = run.GetAdjustedRealTime();
    }
  }
  std::map<std::string, double> medians, fastests;
};

double Ratio(const std::map<std::string, double>& t, const std::string& a, const std::string& b) {
  const auto ia = t.find(a), ib = t.find(b);
  return ia == t.end() || ib == t.end() || ib->second <= 0 ? NAN : ia->second / ib->second;
}

void PrintRatios(const std::map<std::string, double>& t, const char* which) {
  std::printf("\nRatios (one run, one thread; %s when repeated)\n", which);
  std::printf("%6s %12s %12s %12s %12s %12s %12s\n", "object", "exh/ours Y8", "aft/ours Y8", "ours/floor", "Y16/Y8",
              "ingest/Y8", "exh/ours Y16");
  for (int64_t s : kSides) {
    const std::string n = std::to_string(s);
    std::printf("%6s %12.1f %12.2f %12.2f %12.2f %12.2f %12.1f\n", n.c_str(),
                Ratio(t, "Exhaustive/" + n, "Process/Y8/" + n), Ratio(t, "Afternoon/" + n, "Process/Y8/" + n),
                Ratio(t, "Process/Y8/" + n, "PyramidFloor/" + n), Ratio(t, "Process/Y16/" + n, "Process/Y8/" + n),
                Ratio(t, "Ingest/Y16/" + n, "Process/Y8/" + n), Ratio(t, "Exhaustive/" + n, "Process/Y16/" + n));
  }
  std::printf("%6s %9s %16s %16s %14s %14s\n", "object", "tolerance", "exh/ours rotated", "exh/pruned", "ours/angle 0",
              "pruned/angle 0");
  for (int64_t s : {32, 64}) {
    for (int64_t tol : {30, 180}) {
      const std::string n = std::to_string(s) + "/" + std::to_string(tol);
      const std::string zero = "Rotated/Ours/" + std::to_string(s) + "/0";
      const std::string exhaustive = "Rotated/Exhaustive/" + n + "/iterations:2";
      std::printf("%6lld %9lld %16.1f %16.1f %14.1f %14.1f\n", static_cast<long long>(s), static_cast<long long>(tol),
                  Ratio(t, exhaustive, "Rotated/Ours/" + n), Ratio(t, exhaustive, "Rotated/Pruned/" + n),
                  Ratio(t, "Rotated/Ours/" + n, zero), Ratio(t, "Rotated/Pruned/" + n, zero));
    }
  }
  for (int64_t s : {32, 64}) {
    const std::string n = std::to_string(s) + "/180";
    std::printf("%6lld 180 degrees, 1 thread / 4 threads: %.2f\n", static_cast<long long>(s),
                Ratio(t, "Rotated/Ours/" + n, "Rotated/Threads/" + n + "/4/real_time"));
  }
  std::printf("warp, cv::warpAffine / ours: window %.2f, turned top level %.2f; from tap quads %.2f, %.2f\n",
              Ratio(t, "Warp/Library/0", "Warp/Ours/0"), Ratio(t, "Warp/Library/1", "Warp/Ours/1"),
              Ratio(t, "Warp/Library/0", "Warp/Quads/0"), Ratio(t, "Warp/Library/1", "Warp/Quads/1"));
  std::printf("%8s %22s\n", "template", "huge status/frame-sized");
  for (int64_t s : kStatusSides) {
    const std::string n = std::to_string(s);
    std::printf("%8s %22.2f\n", n.c_str(), Ratio(t, "Status/Huge/" + n, "Status/FrameSized/" + n));
  }
}

}  // namespace

int main(int argc, char** argv) {
  cv::setNumThreads(1);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  PrintRatios(reporter.medians, "medians");
  PrintRatios(reporter.fastests, "fastest repetitions");
  struct rusage usage {};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("peak resident memory: %.1f MiB\n", usage.ru_maxrss / 1024.0);
  benchmark::Shutdown();
  return 0;
}
