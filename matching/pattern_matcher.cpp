// PatternMatcher: template setting and the coarse-to-fine search.
#include <corvina/pattern_matcher.h>

#include <algorithm>
#include <cmath>

#include <opencv2/imgproc.hpp>

#include "matching/correlation_kernels.h"
#include "matching/pattern_matching.h"
#include "matching/search_workspace.h"
#include "utils/common/angle_units.h"

namespace templateMatching {

using corvina_internal::kDegreesPerRadian;
using corvina_internal::kPi;

namespace {

// The block index of the score map pays for itself only when the map holds
// many template-sized placements (more than this many per template area)
// and many peaks are wanted (more than kBlockModeMinTargets), since then
// each suppression rescans a few blocks instead of the whole map.
constexpr int kBlockModeMinPlacements = 500;
constexpr int kBlockModeMinTargets = 10;

// Peaks taken per angle beyond the first: the target limit plus a few spare
// ones, so that candidates which later fail refinement or the overlap filter
// do not leave the result short of the limit.
constexpr int kSparePeaksPerAngle = 4;

// Angle step that moves the far corner of a template of this size by about
// two pixels.
double AngleStep(const cv::Mat& templ) { return std::atan(2.0 / std::max(templ.rows, templ.cols)) * kDegreesPerRadian; }

cv::Point2f LevelCenter(const cv::Mat& level) { return cv::Point2f((level.cols - 1) * 0.5f, (level.rows - 1) * 0.5f); }

cv::Point2f TurnDegrees(cv::Point2f point, cv::Point2f center, double degrees) {
  return ptRotatePt2f(point, center, degrees * kPi / 180);
}

// What one search shares between its steps; the buffers are the matcher's.
struct SearchContext {
  SearchWorkspace& ws;
  int topLayer = 0;
  cv::Point2f topCenter;  // rotation centre of the top level
};

// Top level: one correlation per angle of the sweep, several peaks each.
void CollectTopLevelCandidates(const MatcherParam& param, s_TemplData& templData, SearchContext& ctx) {
  const cv::Mat& top = ctx.ws.pyramid[ctx.topLayer];
  const cv::Mat& templ = templData.templPyramid[ctx.topLayer];
  const double threshold = ctx.ws.thresholds[ctx.topLayer];
  std::vector<s_MatchParameter>& candidates = ctx.ws.candidates;
  candidates.clear();

  std::vector<double>& angles = ctx.ws.angles;
  angles.clear();
  const double step = AngleStep(templ);
  if (param.toleranceAngle < 1e-7) {
    angles.push_back(0.0);
  } else {
    for (double a = 0; a < param.toleranceAngle + step; a += step) angles.push_back(a);
    for (double a = -step; a > -param.toleranceAngle - step; a -= step) angles.push_back(a);
  }

  const bool blockMode = (top.rows * top.cols) / (templ.rows * templ.cols) > kBlockModeMinPlacements &&
                         param.maxTargets > kBlockModeMinTargets;
  cv::Mat& rotated = ctx.ws.rotated;
  cv::Mat& scores = ctx.ws.scores;
  for (const double angle : angles) {
    const cv::Size size = GetBestRotationSize(top.size(), templ.size(), angle);
    // An elongated level turned far enough may not hold the template.
    if (size.width < templ.cols || size.height < templ.rows) continue;
    const cv::Point2f shift((size.width - 1) * 0.5f - ctx.topCenter.x, (size.height - 1) * 0.5f - ctx.topCenter.y);
    cv::Mat searched = top;  // unturned, the warp would be an exact copy
    if (angle != 0) {
      cv::Matx23d m = cv::getRotationMatrix2D_(ctx.topCenter, angle, 1.0);
      m(0, 2) += shift.x;
      m(1, 2) += shift.y;
      cv::warpAffine(top, rotated, m, size, cv::INTER_LINEAR, cv::BORDER_CONSTANT,
                     cv::Scalar(templData.borderColor));
      searched = rotated;
    }
    if (ExactCorrelationFits(templ)) {
      // Faster than cv::matchTemplate for small templates, and exact.
      CrossCorrelateExact8u(searched, templ, scores, ctx.ws.correlation);
      CCOEFF_Denominator(searched, &templData, scores, ctx.topLayer, ctx.ws.correlation);
    } else {
      MatchTemplate(searched, &templData, scores, ctx.topLayer, false, ctx.ws.correlation);
    }

    s_BlockMax blockMax;
    double value = 0.0;
    cv::Point peak;
    if (blockMode) {
      blockMax = s_BlockMax(scores, templ.size());
      peak = blockMax.GetGlobalMaxLoc(value);
    } else {
      cv::minMaxLoc(scores, nullptr, &value, nullptr, &peak);
    }
    const auto addCandidate = [&]() {
      s_MatchParameter candidate;
      candidate.position = cv::Point2d(peak.x - shift.x, peak.y - shift.y);
      candidate.score = value;
      candidate.angle = angle;
      candidates.push_back(candidate);
    };
    if (value < threshold) continue;
    addCandidate();
    for (int i = 0; i < param.maxTargets + kSparePeaksPerAngle; ++i) {
      peak = blockMode ? GetNextMaxLoc(scores, peak, templ.size(), value, param.maxOverlap, blockMax)
                       : GetNextMaxLoc(scores, peak, templ.size(), value, param.maxOverlap);
      if (value < threshold) break;
      addCandidate();
    }
  }
  std::sort(candidates.begin(), candidates.end(), compareScoreBig2Small);
}

// Follows one top-level candidate down to layer 0. Returns false when a layer
// rejects it; otherwise `result` holds its layer-0 record.
bool RefineCandidate(const PatternMatcher& matcher, s_TemplData& templData, SearchContext& ctx,
                     const s_MatchParameter& candidate, s_MatchParameter& result) {
  std::vector<s_MatchParameter>& records = ctx.ws.records;
  cv::Mat& scores = ctx.ws.localScores;
  cv::Point2f p = TurnDegrees(cv::Point2f(candidate.position), ctx.topCenter, -candidate.angle);
  if (ctx.topLayer == 0) {
    result = candidate;
    result.position = cv::Point2d(p);
    return true;
  }

  double angle = candidate.angle;
  for (int k = ctx.topLayer - 1; k >= static_cast<int>(matcher.lastRefineLayer); --k) {
    cv::Mat& level = ctx.ws.pyramid[k];
    cv::Mat& window = ctx.ws.windows[k];
    const cv::Mat& templ = templData.templPyramid[k];
    const double step = AngleStep(templ);
    const cv::Point2f center = LevelCenter(level);
    const cv::Point2f p2(p.x * 2, p.y * 2);

    records.clear();
    if (matcher.param.toleranceAngle == 0.0) {
      records.resize(1);
      records[0].angle = 0.0;
    } else {
      records.resize(5);
      for (int l = -2; l <= 2; ++l) records[l + 2].angle = angle + l * step;
    }

    int best = 0;
    double bestScore = -1.0;
    for (size_t j = 0; j < records.size(); ++j) {
      s_MatchParameter& record = records[j];
      GetRotatedROI(level, templ.size(), p2, record.angle, window);
      MatchTemplate(window, &templData, scores, k, true, ctx.ws.correlation);
      cv::Point loc;
      cv::minMaxLoc(scores, nullptr, &record.score, nullptr, &loc);
      record.position = cv::Point2d(loc.x, loc.y);
      record.isOnBorder = loc.x == 0 || loc.y == 0 || loc.x == scores.cols - 1 || loc.y == scores.rows - 1;
      if (!record.isOnBorder) {
        for (int i = 0; i < 3; ++i) {
          for (int l = 0; l < 3; ++l) record.neighbourScores[i][l] = scores.at<float>(loc.y + l - 1, loc.x + i - 1);
        }
      }
      if (record.score > bestScore) {
        bestScore = record.score;
        best = static_cast<int>(j);
      }
    }

    s_MatchParameter& b = records[best];
    if (b.score < ctx.ws.thresholds[k]) return false;
    if (matcher.useSubPixel && k == 0 && !b.isOnBorder && best > 0 && best + 1 < static_cast<int>(records.size())) {
      double x = 0, y = 0, a = 0;
      SubPixEsimation(&records, &x, &y, &a, step, best);
      b.position = cv::Point2d(x, y);
      b.angle = a;
    }

    // The matched corner, from the turned window back to the unturned level.
    const cv::Point2f turned = TurnDegrees(p2, center, b.angle);
    const cv::Point2f corner(static_cast<float>((turned.x - 3) + b.position.x),
                             static_cast<float>((turned.y - 3) + b.position.y));
    p = TurnDegrees(corner, center, -b.angle);
    angle = b.angle;
    if (k == static_cast<int>(matcher.lastRefineLayer)) {
      result = b;
      result.position = cv::Point2d(p);
      return true;
    }
  }
  return false;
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
  target.centerX = static_cast<float>((c[0].x + c[1].x + c[2].x + c[3].x) * 0.25 + searchRect.x);
  target.centerY = static_cast<float>((c[0].y + c[1].y + c[2].y + c[3].y) * 0.25 + searchRect.y);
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

PatternMatcher::PatternMatcher(const MatcherParam& p) : workspace(std::make_unique<SearchWorkspace>()) {
  inited = false;
  inited = initMatcher(p);
}

PatternMatcher::PatternMatcher(PatternMatcher&&) = default;
PatternMatcher& PatternMatcher::operator=(PatternMatcher&&) = default;
PatternMatcher::~PatternMatcher() = default;

int PatternMatcher::setTemplate(const cv::Mat& templ) {
  if (templ.empty()) return -1;
  if (templ.channels() > 1) return -2;
  templData.isLearned = false;
  templateImage.release();
  templateImage = templ.clone();
  LearnPattern(templData, templateImage, param.minReducedArea);
  return 0;
}

int PatternMatcher::match(const cv::Mat& image, tagRect32S searchRect, std::vector<tagMatcherTarget>& targets) {
  targets.clear();
  if (image.empty()) return -1;
  if (templateImage.empty() || templateImage.channels() > 1) return -5;
  const int tc = templateImage.cols, tr = templateImage.rows;
  if ((tc < image.cols && tr > image.rows) || (tc > image.cols && tr < image.rows)) return -2;
  if (static_cast<int64_t>(tr) * tc > static_cast<int64_t>(image.rows) * image.cols) return -3;
  if (!templData.isLearned) return -4;

  SearchWorkspace& ws = *workspace;
  SearchContext ctx{ws, 0, cv::Point2f()};
  ctx.topLayer = TopLayerForArea(tr * tc, param.minReducedArea);
  cv::buildPyramid(image, ws.pyramid, ctx.topLayer, cv::BORDER_DEFAULT);
  std::vector<double>& thresholds = ws.thresholds;
  thresholds.resize(ctx.topLayer + 1);
  thresholds[0] = param.minScore;
  for (int k = 1; k <= ctx.topLayer; ++k) thresholds[k] = thresholds[k - 1] * 0.9;
  ctx.topCenter = LevelCenter(ws.pyramid[ctx.topLayer]);
  ws.windows.resize(ctx.topLayer + 1);

  CollectTopLevelCandidates(param, templData, ctx);

  std::vector<s_MatchParameter>& finals = ws.finals;
  finals.clear();
  s_MatchParameter refined;
  for (const s_MatchParameter& candidate : ws.candidates) {
    if (RefineCandidate(*this, templData, ctx, candidate, refined)) finals.push_back(refined);
  }
  // A search far larger than the next ones does not keep its memory.
  ws.correlation.Trim();

  FilterWithScore(&finals, param.minScore);
  const cv::Size templSize = templData.templPyramid[0].size();
  for (s_MatchParameter& record : finals) {
    cv::Point2f c[4];
    PlacedCorners<float>(record.angle, templSize, cv::Point2f(record.position), c);
    record.rotatedRect = RotatedRect2(c[0], c[1], c[2]);
  }
  if (finals.size() > 1) FilterWithRotatedRect(&finals, 1, param.maxOverlap);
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
