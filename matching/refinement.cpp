// The refinement of a top-level candidate: level by level, a 7 x 7 map of
// placements around the candidate's place at up to five angles, the window
// following a best on its edge or along a ridge, and the sub-pixel step at
// full size.
#include <cmath>

#include <opencv2/core.hpp>

#include "matching/search_context.h"
#include "utils/common/angle_units.h"

namespace templateMatching {

using corvina_internal::kPi;

namespace {

// Whether placements of the template of `templSize` in `level` turned by
// `angle` degrees about `center` lie on the level's pixels: each of the
// template's corner pixels within the first and last pixel centres (turned,
// up to a hundredth of a pixel that the corners round to, less than the
// warp's position step), so that the warp reads no fill beyond the level.
class PlacementBounds {
 public:
  PlacementBounds(double angle, cv::Point2f center, cv::Size templSize, cv::Size level)
      : turned_(angle != 0),
        sin_(std::sin(-angle * kPi / 180)),
        cos_(std::cos(-angle * kPi / 180)),
        center_(center),
        right_(static_cast<float>(templSize.width - 1)),
        bottom_(static_cast<float>(templSize.height - 1)),
        slack_(turned_ ? 0.01f : 0.0f),
        level_(level) {}

  // The placement with its top-left corner at `corner` of the turned level.
  bool Inside(cv::Point2f corner) const {
    const cv::Point2f corners[] = {corner, corner + cv::Point2f(right_, 0), corner + cv::Point2f(0, bottom_),
                                   corner + cv::Point2f(right_, bottom_)};
    for (const cv::Point2f& c : corners) {
      const cv::Point2f p = turned_ ? Unturned(c) : c;
      if (!(p.x >= -slack_ && p.y >= -slack_ && p.x <= level_.width - 1 + slack_ &&
            p.y <= level_.height - 1 + slack_)) {
        return false;
      }
    }
    return true;
  }

 private:
  // As TurnDegrees(point, center, -angle).
  cv::Point2f Unturned(cv::Point2f point) const {
    const double dx = point.x - center_.x, dy = point.y - center_.y;
    return cv::Point2f(static_cast<float>(center_.x + dx * cos_ + dy * sin_),
                       static_cast<float>(center_.y - dx * sin_ + dy * cos_));
  }

  bool turned_;
  double sin_, cos_;
  cv::Point2f center_;
  float right_, bottom_, slack_;
  cv::Size level_;
};

// Times the refinement window of a layer follows a best match on its edge.
constexpr int kMaxWindowMoves = 4;

// A strong match at the finest refined layer whose map rises at its edge to
// within kRidgeRise of its best lies on a ridge of scores (an edge or stripe
// of the scene), along which the coarser levels cannot place it: the ridge's
// best may lie past the map, so the window follows the ridge's edge cell as
// it follows a best on the edge. Weaker matches are not worth the maps.
constexpr float kRidgeMinScore = 0.9f;
constexpr float kRidgeRise = 0.04f;

// The best score on the edge of a local map and its cell, among the
// placements on the level; no cell when there is none or none was asked for.
struct MapEdge {
  float best = 0;
  cv::Point cell{-1, -1};
};

// One angle of a refinement layer, record.angle: the window around the
// search point `p2` of the level, moved by `offset` whole cells in the turned
// level, its local score map, and the map's best placement that lies on the
// level's pixels, into `record` (its position counted from the unmoved
// window). With `edge`, the map's edge best when the record is a strong
// match inside the map. False when no placement of the map lies on them.
bool MeasureAngle(const cv::Mat& level, s_TemplData& templData, int k, const SearchContext& ctx, SearchScratch& scratch,
                  cv::Point2f p2, cv::Point offset, s_MatchParameter& record, MapEdge* edge = nullptr) {
  cv::Mat& scores = scratch.localScores;
  const cv::Mat& templ = templData.templPyramid[k];
  const cv::Point2f center = LevelCenter(level);
  const cv::Point2f moved = TurnDegrees(p2, center, record.angle) + cv::Point2f(offset);
  const cv::Point2f searchPoint = offset == cv::Point() ? p2 : TurnDegrees(moved, center, -record.angle);
  GetRotatedROI(const_cast<cv::Mat&>(level), templ.size(), searchPoint, record.angle, scratch.windows[k],
                ctx.ws.quads[k]);
  MatchTemplate(scratch.windows[k], &templData, scores, k, true, scratch.correlation, ctx.ws.templatePairs[k]);
  // The first largest score in row order, as cv::minMaxLoc finds it, among
  // the placements on the level's pixels (the others were scored against the
  // warp's zeros) that have a score: the normalisation writes 0 for windows
  // without contrast, which no template matches.
  const PlacementBounds bounds(record.angle, center, templ.size(), level.size());
  const auto onLevel = [&](int x, int y) {
    return bounds.Inside(moved + cv::Point2f(static_cast<float>(x - 3), static_cast<float>(y - 3)));
  };
  cv::Point loc(-1, -1);
  float best = 0;
  for (int y = 0; y < scores.rows; ++y) {
    const float* row = scores.ptr<float>(y);
    for (int x = 0; x < scores.cols; ++x) {
      if (row[x] == 0 || (loc.x >= 0 && !(row[x] > best))) continue;
      if (!onLevel(x, y)) continue;
      best = row[x];
      loc = cv::Point(x, y);
    }
  }
  if (edge != nullptr) *edge = MapEdge();
  if (loc.x < 0) return false;
  const int last = scores.cols - 1;  // of the square map
  const bool onEdge = loc.x == 0 || loc.y == 0 || loc.x == last || loc.y == last;
  if (edge != nullptr && !onEdge && best >= kRidgeMinScore) {
    // The first largest edge score in row order.
    for (int y = 0; y <= last; ++y) {
      const float* row = scores.ptr<float>(y);
      for (int x = 0; x <= last; x += (y == 0 || y == last) ? 1 : last) {
        if (row[x] == 0 || (edge->cell.x >= 0 && !(row[x] > edge->best)) || !onLevel(x, y)) continue;
        edge->best = row[x];
        edge->cell = cv::Point(x, y);
      }
    }
  }
  record.score = best;
  record.position = cv::Point2d(loc.x + offset.x, loc.y + offset.y);
  record.isOnBorder = onEdge;
  for (int i = 0; i < 3; ++i) {
    for (int l = 0; l < 3; ++l) {
      record.neighbourScores[i][l] = record.isOnBorder ? 0.0 : scores.at<float>(loc.y + l - 1, loc.x + i - 1);
    }
  }
  return true;
}

}  // namespace

bool RefineCandidate(const PatternMatcher& matcher, s_TemplData& templData, const SearchContext& ctx,
                     SearchScratch& scratch, const s_MatchParameter& candidate, s_MatchParameter& result) {
  std::vector<s_MatchParameter>& records = scratch.records;
  cv::Point2f p = TurnDegrees(cv::Point2f(candidate.position), ctx.topCenter, -candidate.angle);
  if (ctx.topLayer == 0) {
    // The position is the corner in the level turned about its centre.
    const cv::Mat& level = ctx.ws.pyramid[0];
    const PlacementBounds bounds(candidate.angle, ctx.topCenter, templData.templPyramid[0].size(), level.size());
    if (!bounds.Inside(cv::Point2f(candidate.position))) {
      return false;
    }
    result = candidate;
    result.position = cv::Point2d(p);
    return true;
  }

  double angle = candidate.angle;
  for (int k = ctx.topLayer - 1; k >= static_cast<int>(matcher.lastRefineLayer); --k) {
    const cv::Mat& level = ctx.ws.pyramid[k];
    const cv::Mat& templ = templData.templPyramid[k];
    const double step = AngleStep(templ);
    const cv::Point2f center = LevelCenter(level);
    const cv::Point2f p2(p.x * 2, p.y * 2);

    records.clear();
    if (matcher.param.toleranceAngle == 0.0) {
      records.resize(1);
      records[0].angle = 0.0;
    } else {
      records.resize(kRefinedAngles);
      for (int j = 0; j < kRefinedAngles; ++j) records[j].angle = angle + (j - kRefinedAngles / 2) * step;
    }

    // Ridges are followed at the finest refined layer only.
    const bool finest = k == static_cast<int>(matcher.lastRefineLayer);
    MapEdge edges[kRefinedAngles];
    int best = -1;
    for (size_t j = 0; j < records.size(); ++j) {
      s_MatchParameter& record = records[j];
      if (!MeasureAngle(level, templData, k, ctx, scratch, p2, cv::Point(), record, finest ? &edges[j] : nullptr)) {
        // No placement of this angle lies on the level.
        record.score = -1.0;
        record.isOnBorder = true;
        continue;
      }
      if (best < 0 || record.score > records[best].score) best = static_cast<int>(j);
    }
    if (best < 0) return false;

    // A best match on its window's edge may have a better one beyond: the
    // window follows it there while the score grows.
    s_MatchParameter& b = records[best];
    MapEdge edge = edges[best];
    cv::Point offset;
    const int last = scratch.localScores.cols - 1;  // of the square local map
    const auto toward = [last](cv::Point cell) {
      return cv::Point(cell.x == 0 ? -3 : cell.x == last ? 3 : 0, cell.y == 0 ? -3 : cell.y == last ? 3 : 0);
    };
    for (int move = 0; move < kMaxWindowMoves; ++move) {
      cv::Point step;
      if (b.isOnBorder) {
        step = toward(cv::Point(static_cast<int>(b.position.x) - offset.x, static_cast<int>(b.position.y) - offset.y));
      } else if (edge.cell.x >= 0 && edge.best >= b.score - kRidgeRise) {
        step = toward(edge.cell);
      } else {
        break;
      }
      s_MatchParameter moved = b;
      MapEdge movedEdge;
      if (!MeasureAngle(level, templData, k, ctx, scratch, p2, offset + step, moved, finest ? &movedEdge : nullptr) ||
          !(moved.score > b.score)) {
        break;
      }
      b = moved;
      edge = movedEdge;
      offset += step;
    }
    if (b.score < ctx.ws.thresholds[k]) return false;

    // The matched corner, from the turned window back to the unturned level.
    const auto cornerOf = [&](const s_MatchParameter& r) {
      const cv::Point2f turned = TurnDegrees(p2, center, r.angle);
      return cv::Point2f(static_cast<float>((turned.x - 3) + r.position.x),
                         static_cast<float>((turned.y - 3) + r.position.y));
    };
    if (matcher.useSubPixel && k == 0) {
      // An estimate between the cells may not reach past the level either.
      const s_MatchParameter whole = b;
      SubPixelStep(records, best, step, templ.size());
      if (!PlacementBounds(b.angle, center, templ.size(), level.size()).Inside(cornerOf(b))) b = whole;
    }
    p = TurnDegrees(cornerOf(b), center, -b.angle);
    angle = b.angle;
    if (k == static_cast<int>(matcher.lastRefineLayer)) {
      result = b;
      result.position = cv::Point2d(p);
      return true;
    }
  }
  return false;
}

}  // namespace templateMatching
