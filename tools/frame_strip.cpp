#include "frame_strip.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <opencv2/imgproc.hpp>

namespace {

constexpr int kPlotHeight = 80;
constexpr int kLeft = 44;  // room for the axis labels
constexpr int kRight = 8;
constexpr int kTop = 18;  // room for the title line
constexpr int kBottom = 6;
const cv::Scalar kBackground(24, 24, 24);
const cv::Scalar kGrid(70, 70, 70);
const cv::Scalar kText(220, 220, 220);
const cv::Scalar kLine(255, 200, 60);
const cv::Scalar kMissing(40, 40, 255);
const cv::Scalar kMarked(255, 255, 255);

void Label(cv::Mat& picture, const std::string& text, cv::Point at, double scale = 0.4) {
  cv::putText(picture, text, at, cv::FONT_HERSHEY_SIMPLEX, scale, kText, 1, cv::LINE_AA);
}

std::string Number(double value) {
  char text[32];
  // Small values keep two decimals, larger ones are rounded to whole numbers: 3.14159 gives 3.14
  // and 42.7 gives 43.
  std::snprintf(text, sizeof text, std::fabs(value) < 10 ? "%.2f" : "%.0f", value);
  return text;
}

// The smallest of 1, 2 or 5 times a power of ten that is at least `value`.
double RoundUp(double value) {
  // The value must be above zero for the logarithm. For 37 the power is 10, and the steps 10 and
  // 20 are too small, so the result is 50.
  const double power = std::pow(10.0, std::floor(std::log10(value)));
  for (const double step : {1.0, 2.0, 5.0, 10.0}) {
    if (step * power >= value) return step * power;
  }
  return 10.0 * power;
}

cv::Mat DrawPlot(int width, const FrameSeries& s, int marked) {
  cv::Mat plot(kTop + kPlotHeight + kBottom, width, CV_8UC3, kBackground);
  double sum = 0, largest = -HUGE_VAL, smallest = HUGE_VAL;
  int count = 0;
  for (const std::optional<double>& v : s.values) {
    if (!v) continue;
    largest = std::max(largest, *v);
    smallest = std::min(smallest, *v);
    sum += *v;
    ++count;
  }
  const double ceiling = count > 0 && largest > s.ceiling ? s.floor + RoundUp(largest - s.floor) : s.ceiling;
  const double span = ceiling > s.floor ? ceiling - s.floor : 1.0;
  const int frames = static_cast<int>(s.values.size());
  const double plotWidth = width - kLeft - kRight;
  const auto x = [&](int frame) { return kLeft + (frames > 1 ? plotWidth * frame / (frames - 1) : 0.0); };
  const auto y = [&](double value) {
    const double clamped = std::min(std::max(value, s.floor), ceiling);
    return kTop + kPlotHeight * (1.0 - (clamped - s.floor) / span);
  };

  // Axis: floor, middle and ceiling lines with their values.
  for (int i = 0; i <= 2; ++i) {
    const double value = s.floor + span * i / 2;
    const int row = static_cast<int>(std::lround(y(value)));
    cv::line(plot, cv::Point(kLeft, row), cv::Point(width - kRight, row), kGrid, 1);
    Label(plot, Number(value), cv::Point(4, row + 4), 0.35);
  }
  if (s.threshold) {
    const int row = static_cast<int>(std::lround(y(*s.threshold)));
    for (int c = kLeft; c < width - kRight; c += 6)
      cv::line(plot, cv::Point(c, row), cv::Point(c + 2, row), kMissing, 1);
  }
  if (marked >= 0 && marked < frames) {
    const int column = static_cast<int>(std::lround(x(marked)));
    cv::line(plot, cv::Point(column, kTop), cv::Point(column, kTop + kPlotHeight), kMarked, 1);
  }
  char title[160];
  if (count > 0) {
    std::snprintf(title, sizeof title, "%s: mean %s, min %s, max %s, %d of %d frames", s.name.c_str(),
                  Number(sum / count).c_str(), Number(smallest).c_str(), Number(largest).c_str(), count, frames);
  } else {
    std::snprintf(title, sizeof title, "%s: no values", s.name.c_str());
  }
  Label(plot, title, cv::Point(kLeft, 13));

  // The series, broken where a frame has no value, which is marked instead.
  constexpr int kShift = 4;  // fractional bits of the drawing coordinates
  const auto fixed = [&](int frame, double value) {
    return cv::Point(static_cast<int>(std::lround(x(frame) * (1 << kShift))),
                     static_cast<int>(std::lround(y(value) * (1 << kShift))));
  };
  for (int f = 0; f < frames; ++f) {
    if (!s.values[f] || (f < static_cast<int>(s.flagged.size()) && s.flagged[f])) {
      const int column = static_cast<int>(std::lround(x(f)));
      cv::line(plot, cv::Point(column, kTop + kPlotHeight - 4), cv::Point(column, kTop + kPlotHeight), kMissing, 2);
    }
    if (!s.values[f]) continue;
    if (f > 0 && s.values[f - 1]) {
      cv::line(plot, fixed(f - 1, *s.values[f - 1]), fixed(f, *s.values[f]), kLine, 1, cv::LINE_AA, kShift);
    } else if (f + 1 == frames || !s.values[f + 1]) {
      cv::circle(plot, fixed(f, *s.values[f]), 1 << kShift, kLine, cv::FILLED, cv::LINE_AA, kShift);
    }
  }
  return plot;
}

}  // namespace

cv::Mat DrawFrameStrip(int width, const std::vector<FrameSeries>& series, int marked) {
  cv::Mat strip(0, width, CV_8UC3);
  for (const FrameSeries& s : series) strip.push_back(DrawPlot(width, s, marked));
  if (!series.empty()) {
    const int frames = static_cast<int>(series.front().values.size());
    cv::Mat axis(16, width, CV_8UC3, kBackground);
    Label(axis, "frame 0", cv::Point(kLeft, 12), 0.35);
    const std::string last = "frame " + std::to_string(frames > 0 ? frames - 1 : 0);
    Label(axis, last, cv::Point(width - kRight - 7 * static_cast<int>(last.size()), 12), 0.35);
    strip.push_back(axis);
  }
  return strip;
}

cv::Mat StackPictures(const cv::Mat& top, const cv::Mat& bottom) {
  const int width = std::max(top.cols, bottom.cols);
  cv::Mat stacked(top.rows + bottom.rows, width, CV_8UC3, cv::Scalar::all(0));
  // Copies into a view of the stacked picture, so the source must be 8-bit BGR as well; with
  // another type copyTo would allocate a new matrix and leave this area black.
  top.copyTo(stacked(cv::Rect(0, 0, top.cols, top.rows)));
  bottom.copyTo(stacked(cv::Rect(0, top.rows, bottom.cols, bottom.rows)));
  return stacked;
}
