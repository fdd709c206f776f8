// Geometry of searching a rotated template by rotating the search image.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <iostream>

#include <opencv2/imgproc.hpp>

#include "matching/correlation_kernels.h"
#include "matching/pattern_matching.h"
#include "utils/common/angle_units.h"

namespace templateMatching {

using corvina_internal::kRadiansPerDegree;

namespace {

// Pixel centres sit at integer coordinates, so the middle of a 100-pixel row is 49.5 and a turn
// about it maps the pixel grid's corners symmetrically.
cv::Point2f ImageCenter(int cols, int rows) { return cv::Point2f((cols - 1) / 2.f, (rows - 1) / 2.f); }

// Makes `roi` a window of `size` whose allocation holds kRowPairsSlack zero
// bytes past its last pixel, so that the refinement's row-pairs kernel reads
// its rows in place; a window that has them is kept.
void WindowWithSlack(cv::Size size, cv::Mat& roi) {
  if (roi.size() == size && roi.type() == CV_8UC1 && roi.isContinuous() &&
      BytesPastLastRow(roi) >= static_cast<size_t>(kRowPairsSlack)) {
    return;
  }
  const int area = size.area();
  const cv::Mat storage(1, area + kRowPairsSlack, CV_8UC1, cv::Scalar(0));
  // The reshaped header shares the allocation's reference count, so the slack lives as long as
  // `roi` does after `storage` goes out of scope.
  roi = storage.colRange(0, area).reshape(1, size.height);
}

}  // namespace

// Pixel (0, 0) of `out` is image pixel `origin`, which may lie outside the image; whatever the
// image does not cover becomes zero.
void CopyShifted(const cv::Mat& image, cv::Point origin, cv::Size size, cv::Mat& out) {
  // A matrix that already has this size and type keeps its allocation, and with it the slack
  // GetRotatedROI prepared.
  out.create(size, image.type());
  const cv::Rect wanted(origin, size);
  const cv::Rect inside = wanted & cv::Rect(0, 0, image.cols, image.rows);
  if (inside.size() != size) {
    for (int y = 0; y < size.height; ++y) std::memset(out.ptr(y), 0, size.width * out.elemSize());
  }
  if (inside.empty()) return;
  // With origin (-2, 5) the overlap starts at image pixel (0, 5) and lands on column 2, row 0 of
  // `out`.
  image(inside).copyTo(out(cv::Rect(inside.tl() - origin, inside.size())));
}

// Takes radians and has the same sense as cv::getRotationMatrix2D_: with y pointing down, a
// quarter turn about the origin takes (1, 0) to (0, -1). GetRotatedROI relies on the two agreeing.
cv::Point2f ptRotatePt2f(cv::Point2f point, cv::Point2f center, double angle) {
  const double s = std::sin(angle);
  const double c = std::cos(angle);
  const float dx = point.x - center.x;
  const float dy = point.y - center.y;
  return cv::Point2f(static_cast<float>(center.x + dx * c + dy * s), static_cast<float>(center.y - dx * s + dy * c));
}

// Size of the canvas for the turned image, `angle` in degrees: the bounding box of the turned
// corners, trimmed on each side by a margin that depends on the template.
cv::Size GetBestRotationSize(cv::Size imageSize, cv::Size templateSize, double angle) {
  const int w = imageSize.width;
  const int h = imageSize.height;
  const int tw = templateSize.width;
  const int th = templateSize.height;
  const cv::Point2f center = ImageCenter(w, h);

  const cv::Point2f corners[4] = {cv::Point2f(0.f, 0.f), cv::Point2f(0.f, h - 1.f), cv::Point2f(w - 1.f, h - 1.f),
                                  cv::Point2f(w - 1.f, 0.f)};
  float minX = 0.f, maxX = 0.f, minY = 0.f, maxY = 0.f;
  for (int i = 0; i < 4; ++i) {
    // The box needs the full angle, so it is taken before the reduction below changes `angle`.
    const cv::Point2f p = ptRotatePt2f(corners[i], center, angle * kRadiansPerDegree);
    minX = i == 0 ? p.x : std::min(minX, p.x);
    maxX = i == 0 ? p.x : std::max(maxX, p.x);
    minY = i == 0 ? p.y : std::min(minY, p.y);
    maxY = i == 0 ? p.y : std::max(maxY, p.y);
  }

  // One turn at most is added or removed, so -45 becomes 315, while 800 stays out of range.
  if (angle > 360) {
    angle -= 360;
  } else if (angle < 0) {
    angle += 360;
  }
  const double absAngle = std::fabs(angle);
  if (std::fabs(absAngle - 90) < 1e-7 || std::fabs(absAngle - 270) < 1e-7) return cv::Size(h, w);
  if (absAngle < 1e-7 || std::fabs(absAngle - 180) < 1e-7) return cv::Size(w, h);

  // Reduce to the quarter turn; the margins below depend on it only.
  if (angle > 90 && angle < 180) {
    // sin * cos changes sign from one quarter to the next; the reduction keeps the margins
    // positive, as 135 degrees gives 45 and a product of 0.5, not -0.5.
    angle -= 90;
  } else if (angle > 180 && angle < 270) {
    angle -= 180;
  } else if (angle > 270 && angle < 360) {
    angle -= 270;
  } else if (!(angle > 0 && angle < 90)) {
    std::cout << "Unkown" << std::endl;  // exactly 360, out of range or not a number
  }

  const double s = std::sin(angle * kRadiansPerDegree);
  const double c = std::cos(angle * kRadiansPerDegree);
  const float marginX = static_cast<float>(th * s * c);
  const float marginY = static_cast<float>(tw * s * c);
  // Half the box less the margin, rounded up and doubled, so the size is even. A 100x100 image and
  // a 20x20 template at 45 degrees give 70.004 - 10 = 60.004, then 61, then 122, against 140 for
  // the whole box.
  const int bestWidth = 2 * static_cast<int>(std::ceil((maxX - center.x) - marginX));
  const int bestHeight = 2 * static_cast<int>(std::ceil((maxY - center.y) - marginY));

  // When trimming leaves less than the template in one dimension with more in the other, or less
  // area, the whole box is used instead, rounded to nearest.
  const bool narrowerOneWay = (bestWidth > tw && bestHeight < th) || (bestWidth < tw && bestHeight > th);
  if (narrowerOneWay || bestWidth * bestHeight < tw * th) {
    return cv::Size(static_cast<int>((maxX - minX) + 0.5), static_cast<int>((maxY - minY) + 0.5));
  }
  return cv::Size(bestWidth, bestHeight);
}

// Cuts out the template-sized window at `topLeft`, given in the turned image's frame, with three
// extra pixels on every side. Correlating it with the template gives 7x7 placements, the unshifted
// one at (3, 3).
void GetRotatedROI(cv::Mat& image, cv::Size templateSize, cv::Point2f topLeft, double angle, cv::Mat& roi,
                   const uint8_t* quads) {
  const cv::Point2f center = ImageCenter(image.cols, image.rows);
  const cv::Point2f turned = ptRotatePt2f(topLeft, center, angle * kRadiansPerDegree);
  cv::Matx23d m = cv::getRotationMatrix2D_(center, angle, 1.0);
  // Shift so that the turned corner lands on window pixel (3, 3).
  m(0, 2) -= turned.x - 3;
  m(1, 2) -= turned.y - 3;
  const cv::Size size(templateSize.width + 6, templateSize.height + 6);
  const double tx = m(0, 2), ty = m(1, 2);
  // The copy and the warp write into a window of this size in place.
  WindowWithSlack(size, roi);
  // The magnitude limits keep the casts to int below in range.
  if (angle == 0 && tx == std::floor(tx) && ty == std::floor(ty) && std::fabs(tx) < 1e9 && std::fabs(ty) < 1e9) {
    // An unturned whole-pixel shift: the warp would copy pixels unchanged.
    CopyShifted(image, cv::Point(static_cast<int>(-tx), static_cast<int>(-ty)), size, roi);
    return;
  }
  WarpAffineLinear8u(image, quads, roi, m, size, 0);
}

// Expects three consecutive corners of a rectangle: p1 and p3 are opposite, so their midpoint is
// the centre.
cv::RotatedRect RotatedRect2(const cv::Point2f& p1, const cv::Point2f& p2, const cv::Point2f& p3) {
  const cv::Point2f center(static_cast<float>((p1.x + p3.x) * 0.5), static_cast<float>((p1.y + p3.y) * 0.5));
  const cv::Point2f e0 = p1 - p2;
  const cv::Point2f e1 = p2 - p3;
  // The side nearer the horizontal becomes the width, which keeps the angle within 45 degrees
  // either way for perpendicular sides.
  const bool e1IsWidth = std::fabs(e1.x) > std::fabs(e1.y);
  const cv::Point2f& widthSide = e1IsWidth ? e1 : e0;
  const cv::Point2f& heightSide = e1IsWidth ? e0 : e1;
  // The ratio is the same for a side and its reverse, so the direction in which the corners run
  // does not matter.
  const float angle = std::atan(widthSide.y / widthSide.x) * 180.f / 3.1415927f;
  const auto length = [](const cv::Point2f& v) {
    return static_cast<float>(std::sqrt(static_cast<double>(v.x) * v.x + static_cast<double>(v.y) * v.y));
  };
  return cv::RotatedRect(center, cv::Size2f(length(widthSide), length(heightSide)), angle);
}

}  // namespace templateMatching
