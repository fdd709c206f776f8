// PatternMatcher: template setting and the coarse-to-fine search.
#include <corvina/pattern_matcher.h>

#include <algorithm>
#include <cmath>

#include <opencv2/imgproc.hpp>

#include "matching/correlation_kernels.h"
#include "matching/pattern_matching.h"
#include "matching/search_context.h"
#include "matching/search_workspace.h"
#include "matching/task_runner.h"
#include "utils/common/angle_units.h"

namespace templateMatching {

using corvina_internal::kPi;

namespace {

// The block index of the score map pays for itself only when the map holds
// many template-sized placements (more than this many per template area)
// and many peaks are wanted (more than kBlockModeMinTargets), since then
// each suppression rescans a few blocks instead of the whole map.
constexpr int kBlockModeMinPlacements = 500;
constexpr int kBlockModeMinTargets = 10;

// The least standard deviation, in grey levels, of the template level the
// search starts at.
constexpr double kMinTopLevelDeviation = 1.0;

// The standard deviation of template level k.
double LevelDeviation(const s_TemplData& templData, int k) {
  return templData.templNorm[k] * std::sqrt(templData.invArea[k]);
}

// Peaks taken per angle beyond the first: the target limit plus a few spare
// ones, so that candidates which later fail refinement or the overlap filter
// do not leave the result short of the limit.
constexpr int kSparePeaksPerAngle = 4;

// The top-level sweep: 0, step, 2 step, ... then -step, -2 step, ..., each
// side ending with the first multiple within `reach` of the tolerance, where
// `reach` is how far the refinement turns from a swept angle (the exhaustive
// search takes a whole step, the first multiple past the tolerance). From 180
// degrees on it covers the circle once: the positive side stops at 180, the
// negative side at the first angle within one step of the positive end round
// the back of the circle, so no direction is searched twice and no gap is
// wider than a step.
void SweepAngles(double tolerance, double step, double reach, std::vector<double>& angles) {
  angles.clear();
  if (tolerance < 1e-7) {
    angles.push_back(0.0);
    return;
  }
  if (tolerance < 180) {
    for (double a = 0; a < tolerance + reach; a += step) angles.push_back(a);
    for (double a = -step; a > -tolerance - reach; a -= step) angles.push_back(a);
    return;
  }
  double last = 0;
  for (double a = 0; a <= 180; a += step) angles.push_back(last = a);
  for (double a = -step; a > last - 360; a -= step) {
    angles.push_back(a);
    if (a <= last - 360 + step) break;
  }
}

// Settings a search cannot be run with: a NaN compares false with every
// threshold and bound, so it would silently find nothing or accept anything.
bool UnusableSettings(const MatcherParam& param) {
  return std::isnan(param.minScore) || std::isnan(param.maxOverlap) || std::isnan(param.toleranceAngle) ||
         std::isnan(param.minReducedArea);
}

// The score map of the top template level over `searched`, in
// scratch.scores.
void CorrelateTopLevel(cv::Mat& searched, s_TemplData& templData, int topLayer, SearchScratch& scratch) {
  const cv::Mat& templ = templData.templPyramid[topLayer];
  const cv::Size cells(searched.cols - templ.cols + 1, searched.rows - templ.rows + 1);
  cv::Mat& scores = scratch.scores;
  scores = cv::Mat(cells, CV_32FC1, scratch.scoreCells.Get(static_cast<size_t>(cells.area())));
  if (ExactCorrelationFits(templ)) {
    // Faster than cv::matchTemplate for small templates, and exact.
    CrossCorrelateExact8u(searched, templ, scores, scratch.correlation);
    CCOEFF_Denominator(searched, &templData, scores, topLayer, scratch.correlation);
  } else {
    MatchTemplate(searched, &templData, scores, topLayer, false, scratch.correlation);
  }
}

// One angle of the top level: the turned level's correlation and its peaks.
void SearchAngle(const MatcherParam& param, s_TemplData& templData, const SearchContext& ctx, double angle,
                 SearchScratch& scratch, std::vector<s_MatchParameter>& candidates) {
  candidates.clear();
  const cv::Mat& top = ctx.ws.pyramid[ctx.topLayer];
  const cv::Mat& templ = templData.templPyramid[ctx.topLayer];
  const double threshold = ctx.ws.thresholds[ctx.topLayer];
  const bool blockMode = (top.rows * top.cols) / (templ.rows * templ.cols) > kBlockModeMinPlacements &&
                         param.maxTargets > kBlockModeMinTargets;

  const cv::Size size = GetBestRotationSize(top.size(), templ.size(), angle);
  // An elongated level turned far enough may not hold the template.
  if (size.width < templ.cols || size.height < templ.rows) return;
  const cv::Point2f shift((size.width - 1) * 0.5f - ctx.topCenter.x, (size.height - 1) * 0.5f - ctx.topCenter.y);
  cv::Mat searched = top;  // unturned, the warp would be an exact copy
  if (angle != 0) {
    cv::Matx23d m = cv::getRotationMatrix2D_(ctx.topCenter, angle, 1.0);
    m(0, 2) += shift.x;
    m(1, 2) += shift.y;
    scratch.rotated = cv::Mat(size, CV_8UC1, scratch.rotatedPixels.Get(static_cast<size_t>(size.area())));
    WarpAffineLinear8u(top, ctx.ws.quads[ctx.topLayer], scratch.rotated, m, size,
                       cv::saturate_cast<uint8_t>(templData.borderColor));
    searched = scratch.rotated;
  }
  CorrelateTopLevel(searched, templData, ctx.topLayer, scratch);
  cv::Mat& scores = scratch.scores;

  s_BlockMax& blockMax = scratch.blockMax;
  double value = 0.0;
  cv::Point peak;
  float* rowMaxima = nullptr;
  if (blockMode) {
    blockMax.Build(scores, templ.size());
    peak = blockMax.GetGlobalMaxLoc(value);
  } else {
    rowMaxima = scratch.rowMaxima.Get(static_cast<size_t>(scores.rows));
    peak = MaxLoc(scores, rowMaxima, value);
  }
  const auto addCandidate = [&]() {
    s_MatchParameter candidate;
    candidate.position = cv::Point2d(peak.x - shift.x, peak.y - shift.y);
    candidate.score = value;
    candidate.angle = angle;
    candidates.push_back(candidate);
  };
  if (value < threshold) return;
  // A placement without contrast (score 0, see MeasureAngle) is no candidate.
  if (value != 0) addCandidate();
  // maxTargets + kSparePeaksPerAngle further peaks, counted in 64 bits and
  // no more than the map has cells. A peak that comes back where the last one
  // was ends the run: the suppression no longer changes the map, so every
  // later peak would be that placement again, which the overlap filter removes
  // as wholly covered. So does a peak of the suppression's fill, -1: every
  // cell left is one that a stronger peak suppressed (or as low as one).
  constexpr double kSuppressed = -1.0;
  const int64_t furtherPeaks =
      std::min<int64_t>(int64_t{param.maxTargets} + kSparePeaksPerAngle, static_cast<int64_t>(scores.total()));
  for (int64_t i = 0; i < furtherPeaks; ++i) {
    const cv::Point last = peak;
    peak = blockMode ? GetNextMaxLoc(scores, peak, templ.size(), value, param.maxOverlap, blockMax)
                     : GetNextMaxLoc(scores, peak, templ.size(), value, param.maxOverlap, rowMaxima);
    if (value < threshold || value <= kSuppressed || peak == last) break;
    if (value != 0) addCandidate();
  }
}

// The unturned top-level centre of a top-level candidate.
cv::Point2f CandidateCenter(const s_MatchParameter& candidate, cv::Size templ, const SearchContext& ctx) {
  const cv::Point2f turned(static_cast<float>(candidate.position.x + templ.width * 0.5),
                           static_cast<float>(candidate.position.y + templ.height * 0.5));
  return TurnDegrees(turned, ctx.topCenter, -candidate.angle);
}

// The pruned search's choice among the ranked candidates of every angle:
// each is kept unless a stronger kept one lies within half the template's
// shorter side of it (the same target at a neighbouring angle or cell), until
// `limit` are kept; `ranked` is left holding those, in their order.
void KeepDistinctBest(const SearchWorkspace& ws, cv::Size templ, const SearchContext& ctx, size_t limit,
                      std::vector<RankedCandidate>& ranked, std::vector<cv::Point2f>& centers) {
  const float radius = std::max(1.0f, std::min(templ.width, templ.height) * 0.5f);
  centers.clear();
  size_t kept = 0;
  for (size_t r = 0; r < ranked.size() && kept < limit; ++r) {
    const cv::Point2f c = CandidateCenter(ws.angleResults[ranked[r].angle].candidates[ranked[r].peak], templ, ctx);
    const bool repeats = std::any_of(centers.begin(), centers.end(), [&](const cv::Point2f& k) {
      return (c.x - k.x) * (c.x - k.x) + (c.y - k.y) * (c.y - k.y) < radius * radius;
    });
    if (repeats) continue;
    centers.push_back(c);
    ranked[kept++] = ranked[r];
  }
  ranked.resize(kept);
}

// Sizes the buffers of the helper threads of a search on the caller's
// thread, so that the helpers allocate nothing of their own: memory a helper
// allocated would stay in its own heap arena after the matcher freed it. The
// sweep's largest turned top level, correlated once in each helper's
// buffers (all their needs grow with the image), and one window of each
// refined layer, size them for every angle and candidate; searches of the
// same sizes and settings keep them as they are.
void SizeHelperBuffers(const PatternMatcher& matcher, s_TemplData& templData, const SearchContext& ctx, int helpers) {
  SearchWorkspace& ws = ctx.ws;
  const cv::Mat& top = ws.pyramid[ctx.topLayer];
  const cv::Mat& templ = templData.templPyramid[ctx.topLayer];
  cv::Size largest(0, 0);
  for (size_t i = 0; i < ws.angles.size(); ++i) {
    const cv::Size size = GetBestRotationSize(top.size(), templ.size(), ws.angles[i]);
    // Every angle's candidates, at most the further peaks plus one and no
    // more than the map has cells.
    const int64_t cells =
        static_cast<int64_t>(std::max(size.width - templ.cols + 1, 0)) * std::max(size.height - templ.rows + 1, 0);
    const size_t bound = static_cast<size_t>(std::max<int64_t>(
        0, std::min<int64_t>(int64_t{matcher.param.maxTargets} + kSparePeaksPerAngle + 1, cells + 1)));
    AngleResult& found = ws.angleResults[i];
    found.candidates.reserve(bound);
    found.refined.reserve(bound);
    found.kept.reserve(bound);
    if (size.width < templ.cols || size.height < templ.rows) continue;
    largest = cv::Size(std::max(largest.width, size.width), std::max(largest.height, size.height));
  }
  const HelperSizes sizes{
      ws.pyramid[0].size(),     templData.templPyramid[0].size(), ctx.topLayer, matcher.lastRefineLayer, helpers,
      matcher.param.maxTargets, matcher.param.toleranceAngle};
  const bool sized = ws.helperSizes == sizes;
  for (int w = 1; w <= helpers; ++w) {
    SearchScratch& scratch = ws.scratch[w];
    if (sized) {
      scratch.Hold();
      continue;
    }
    scratch.records.reserve(kRefinedAngles);
    if (largest.width > 0) {
      const size_t area = static_cast<size_t>(largest.area());
      cv::Mat image(largest, CV_8UC1, scratch.rotatedPixels.Get(area));
      image.setTo(0);
      CorrelateTopLevel(image, templData, ctx.topLayer, scratch);
      scratch.rowMaxima.Get(static_cast<size_t>(scratch.scores.rows));
      const cv::Size blocks(scratch.scores.cols / (2 * templ.cols), scratch.scores.rows / (2 * templ.rows));
      scratch.blockMax.blocks.reserve(static_cast<size_t>(blocks.area()) + 2);
    }
    for (int k = static_cast<int>(matcher.lastRefineLayer); k < ctx.topLayer; ++k) {
      GetRotatedROI(ws.pyramid[k], templData.templPyramid[k].size(), cv::Point2f(0, 0), 0, scratch.windows[k],
                    ws.quads[k]);
      MatchTemplate(scratch.windows[k], &templData, scratch.localScores, k, true, scratch.correlation,
                    ws.templatePairs[k]);
    }
  }
  ws.helperSizes = sizes;
}

// The top-level sweep and the refinement in one run of tasks: outer task i
// searches angle i of the sweep, and its inner tasks refine its candidates
// into the angle's own slots, so that no thread waits for the whole sweep.
// The candidates are then ranked as one list in sweep order would be sorted,
// and those that reached layer 0 are appended to `finals` in that order,
// whichever thread searched or refined them. A pruned search runs the sweep
// alone, chooses among the ranked candidates, and refines only those.
void SearchAndRefine(const PatternMatcher& matcher, s_TemplData& templData, SearchContext& ctx,
                     std::vector<s_MatchParameter>& finals) {
  SearchWorkspace& ws = ctx.ws;
  // A pruned sweep over two or more refined layers takes one and a half
  // times the step: the first refinement layer's five angles, about half the
  // top level's step apart, reach one top-level step either way, past any
  // angle between two swept ones and past the last, and a second layer
  // corrects what the first placed coarsely. Over one refined layer the
  // wider step loses targets.
  const bool pruned = matcher.pruneCandidates && matcher.param.toleranceAngle >= 1e-7 && ctx.topLayer > 0;
  const bool wideStep = pruned && ctx.topLayer >= 2;
  const double topStep = AngleStep(templData.templPyramid[ctx.topLayer]);
  SweepAngles(matcher.param.toleranceAngle, topStep * (wideStep ? 1.5 : 1), topStep, ws.angles);
  const int count = static_cast<int>(ws.angles.size());
  if (ws.angleResults.size() < ws.angles.size()) ws.angleResults.resize(ws.angles.size());
  // Helper threads of the sweep and, in a pruned search, of the refinement
  // of its chosen candidates, at most maxTargets + kSparePeaksPerAngle.
  const int32_t maxTargets = matcher.param.maxTargets;
  const int64_t refinedBound = maxTargets > 0 ? int64_t{maxTargets} + kSparePeaksPerAngle : ws.workers.Threads();
  const int64_t tasks = pruned ? std::max<int64_t>(count, refinedBound) : count;
  const int helpers = static_cast<int>(std::min<int64_t>(ws.workers.Threads(), tasks)) - 1;
  if (helpers > 0) {
    ws.tasks.Reserve(ws.angles.size());
    SizeHelperBuffers(matcher, templData, ctx, helpers);
  }
  const auto refine = [&](int i, int j, int worker) {
    AngleResult& found = ws.angleResults[i];
    found.kept[j] = RefineCandidate(matcher, templData, ctx, ws.scratch[worker], found.candidates[j], found.refined[j]);
  };
  RunNestedTasks(
      ws.workers, count, ws.tasks.progress.get(),
      [&](int i, int worker) {
        AngleResult& found = ws.angleResults[i];
        SearchAngle(matcher.param, templData, ctx, ws.angles[i], ws.scratch[worker], found.candidates);
        found.refined.resize(found.candidates.size());
        found.kept.assign(found.candidates.size(), 0);
        return pruned ? 0 : static_cast<int>(found.candidates.size());
      },
      refine);
  // The ranking compares scores only, in the order of the concatenated
  // candidates, so it is the permutation that sorting them gives.
  std::vector<RankedCandidate>& ranked = ws.ranked;
  ranked.clear();
  for (int i = 0; i < count; ++i) {
    const std::vector<s_MatchParameter>& candidates = ws.angleResults[i].candidates;
    for (size_t j = 0; j < candidates.size(); ++j) ranked.push_back(RankedCandidate{candidates[j].score, i, j});
  }
  std::sort(ranked.begin(), ranked.end(),
            [](const RankedCandidate& a, const RankedCandidate& b) { return a.score > b.score; });
  if (pruned) {
    const size_t limit = maxTargets > 0 ? static_cast<size_t>(refinedBound) : ranked.size();
    KeepDistinctBest(ws, templData.templPyramid[ctx.topLayer].size(), ctx, limit, ranked, ws.keptCenters);
    if (ws.workers.Threads() > 1) ws.tasks.Reserve(ranked.size());
    RunNestedTasks(
        ws.workers, static_cast<int>(ranked.size()), ws.tasks.progress.get(),
        [&](int r, int worker) {
          refine(ranked[r].angle, static_cast<int>(ranked[r].peak), worker);
          return 0;
        },
        [](int, int, int) {});
  }
  finals.clear();
  for (const RankedCandidate& r : ranked) {
    const AngleResult& found = ws.angleResults[r.angle];
    if (found.kept[r.peak]) finals.push_back(found.refined[r.peak]);
  }
}

// Corners of the template of `size` placed with its top-left at `topLeft`
// and turned by `angle` degrees (clockwise on screen), in type T.
template <typename T>
void PlacedCorners(double angle, cv::Size size, cv::Point_<T> topLeft, cv::Point_<T> corners[4]) {
  const T cs = static_cast<T>(std::cos(-angle * kPi / 180));
  const T sn = static_cast<T>(std::sin(-angle * kPi / 180));
  const T w = static_cast<T>(size.width);
  const T h = static_cast<T>(size.height);
  corners[0] = topLeft;
  corners[1] = cv::Point_<T>(topLeft.x + cs * w, topLeft.y - sn * w);
  corners[2] = cv::Point_<T>(corners[1].x + sn * h, corners[1].y + cs * h);
  corners[3] = cv::Point_<T>(topLeft.x + sn * h, topLeft.y + cs * h);
}

tagMatcherTarget ToTarget(const s_MatchParameter& record, cv::Size templSize, tagRect32S searchRect) {
  cv::Point2d c[4];
  PlacedCorners<double>(record.angle, templSize, record.position, c);
  tagMatcherTarget target{};
  target.valid = 1;
  target.score = static_cast<float>(record.score);
  double centerX = (c[0].x + c[1].x + c[2].x + c[3].x) * 0.25;
  double centerY = (c[0].y + c[1].y + c[2].y + c[3].y) * 0.25;
  if (record.angle != 0) {
    // The corners start at a pixel centre, so their mean is the placed
    // template's centre moved by R(1/2, 1/2) in its own axes; reported
    // centres are pixel centres plus (1/2, 1/2), as at angle 0, where the two
    // agree and nothing is added.
    const double cs = std::cos(-record.angle * kPi / 180);
    const double sn = std::sin(-record.angle * kPi / 180);
    centerX += 0.5 * (1 - cs - sn);
    centerY += 0.5 * (1 - cs + sn);
  }
  target.centerX = static_cast<float>(centerX + searchRect.x);
  target.centerY = static_cast<float>(centerY + searchRect.y);
  target.width = static_cast<int16_t>(((c[1].x + c[2].x) - c[0].x - c[3].x) * 0.5);
  target.height = static_cast<int16_t>(((c[3].y + c[2].y) - c[0].y - c[1].y) * 0.5);
  // Reported as the turn of the target against the template, within +-180.
  const float f = static_cast<float>(record.angle);
  float angle = f > 180 ? 360 - f : -f;
  if (angle > 180) angle -= 360;
  target.angle = angle;
  return target;
}

}  // namespace

void PatternMatcher::setSearchThreads(int threads) { threads_ = std::max(1, std::min(threads, kMaxSearchThreads)); }

PatternMatcher::PatternMatcher(const MatcherParam& p) : workspace(std::make_unique<SearchWorkspace>()) {
  inited = false;
  inited = initMatcher(p);
}

PatternMatcher::PatternMatcher(PatternMatcher&&) = default;
PatternMatcher& PatternMatcher::operator=(PatternMatcher&&) = default;
PatternMatcher::~PatternMatcher() = default;

int PatternMatcher::setTemplate(const cv::Mat& templ) {
  if (templ.empty()) return -1;
  // The pyramid and the correlations read one 8-bit channel.
  if (templ.type() != CV_8UC1) return -2;
  if (UnusableSettings(param)) return -3;
  // A matcher moved from has no workspace to search with.
  if (workspace == nullptr) return -5;
  if (IsFlatTemplate(templ)) {
    // Every placement would score alike: no target could be told from
    // another, so the matcher is left without a template.
    templData = s_TemplData();
    templateImage.release();
    return -4;
  }
  templData.isLearned = false;
  templateImage.release();
  templateImage = templ.clone();
  LearnPattern(templData, templateImage, param.minReducedArea);
  return 0;
}

int PatternMatcher::match(const cv::Mat& image, tagRect32S searchRect, std::vector<tagMatcherTarget>& targets) {
  targets.clear();
  if (workspace == nullptr) return -8;
  if (image.empty()) return -1;
  if (image.type() != CV_8UC1) return -7;
  if (templateImage.empty() || templateImage.channels() > 1) return -5;
  const int tc = templateImage.cols, tr = templateImage.rows;
  if ((tc < image.cols && tr > image.rows) || (tc > image.cols && tr < image.rows)) return -2;
  if (static_cast<int64_t>(tr) * tc > static_cast<int64_t>(image.rows) * image.cols) return -3;
  if (!templData.isLearned) return -4;
  if (UnusableSettings(param)) return -6;

  SearchWorkspace& ws = *workspace;
  SearchContext ctx{ws, 0, cv::Point2f()};
  // A pyramid depth set after learning searches no deeper than the template
  // was learned.
  ctx.topLayer =
      std::min(TopLayerForArea(tr * tc, param.minReducedArea), static_cast<int>(templData.templPyramid.size()) - 1);
  // Every level rounds its pixels to whole grey levels: where a nearly flat
  // template varies by less than one, the level's scores are mostly that
  // rounding (and a level of one grey scores every placement alike), so the
  // search starts below it.
  while (ctx.topLayer > 0 && LevelDeviation(templData, ctx.topLayer) < kMinTopLevelDeviation) --ctx.topLayer;
  BuildPyramid8u(image, ctx.topLayer, ws.pyramid, ws.pyramidPixels);
  std::vector<double>& thresholds = ws.thresholds;
  thresholds.resize(ctx.topLayer + 1);
  thresholds[0] = param.minScore;
  for (int k = 1; k <= ctx.topLayer; ++k) thresholds[k] = thresholds[k - 1] * 0.9;
  ctx.topCenter = LevelCenter(ws.pyramid[ctx.topLayer]);
  // Turned searches warp the refined levels and the top level many times
  // each: their taps are gathered once.
  ws.quadPixels.resize(ctx.topLayer + 1);
  ws.quads.assign(ctx.topLayer + 1, nullptr);
  if (param.toleranceAngle != 0.0) {
    // A pruned search refines too few windows for the refined levels' taps
    // to pay.
    const int firstQuadLayer =
        pruneCandidates ? ctx.topLayer : std::min(static_cast<int>(lastRefineLayer), ctx.topLayer);
    for (int k = firstQuadLayer; k <= ctx.topLayer; ++k) {
      const cv::Mat& level = ws.pyramid[k];
      uint8_t* quads = ws.quadPixels[k].Get(4 * static_cast<size_t>(std::max(level.rows - 1, 0)) * level.cols);
      WarpTapQuads(level, quads);
      ws.quads[k] = quads;
    }
  }
  // Every window of a refined level meets the same template pairs.
  ws.templatePairPixels.resize(ctx.topLayer + 1);
  ws.templatePairs.assign(ctx.topLayer + 1, nullptr);
  for (int k = static_cast<int>(lastRefineLayer); k < ctx.topLayer; ++k) {
    const cv::Mat& templ = templData.templPyramid[k];
    uint32_t* pairs = ws.templatePairPixels[k].Get(static_cast<size_t>(templ.rows) * ((templ.cols + 1) / 2));
    FillTemplatePairs(templ, pairs);
    ws.templatePairs[k] = pairs;
  }
  if (static_cast<int>(ws.scratch.size()) < threads_) ws.scratch.resize(threads_);
  for (SearchScratch& scratch : ws.scratch) scratch.windows.resize(ctx.topLayer + 1);

  std::vector<s_MatchParameter>& finals = ws.finals;
  ws.workers.SetThreads(threads_);
  // The threads that could be started are the count from now on.
  threads_ = ws.workers.Threads();
  SearchAndRefine(*this, templData, ctx, finals);
  // A search far larger than the next ones does not keep its memory.
  ws.Trim();

  FilterWithScore(&finals, param.minScore);
  const cv::Size templSize = templData.templPyramid[0].size();
  for (s_MatchParameter& record : finals) {
    cv::Point2f c[4];
    PlacedCorners<float>(record.angle, templSize, cv::Point2f(record.position), c);
    record.rotatedRect = RotatedRect2(c[0], c[1], c[2]);
  }
  if (finals.size() > 1) FilterWithRotatedRect(&finals, 1, param.maxOverlap, ws.overlap);
  std::sort(finals.begin(), finals.end(), compareScoreBig2Small);

  // The count is compared after each record, so a limit of 0 or less never
  // stops the output.
  for (const s_MatchParameter& record : finals) {
    targets.push_back(ToTarget(record, templSize, searchRect));
    if (static_cast<int>(targets.size()) == param.maxTargets) break;
  }
  return static_cast<int>(targets.size());
}

}  // namespace templateMatching
