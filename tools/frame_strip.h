// A strip of per-frame plots to go under the overview picture: the best
// score of every frame and, where the true path is known, the centre (and
// angle) error, so that a run can be judged at a glance.
#ifndef CORVINA_TOOLS_FRAME_STRIP_H
#define CORVINA_TOOLS_FRAME_STRIP_H

#include <optional>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

// One plotted quantity: a value per frame, nothing where the frame has none.
struct FrameSeries {
  std::string name;  // label, with its unit
  std::vector<std::optional<double>> values;
  double floor = 0.0;               // lowest value the axis shows
  double ceiling = 1.0;             // highest value the axis shows at least; it grows to the largest value
  std::vector<bool> flagged;        // frames marked red along the bottom, as those without a value are
  std::optional<double> threshold;  // a level drawn across the plot in red
};

// The plots stacked, `width` pixels wide, 8-bit BGR. Frames without a value
// or flagged are marked red along the bottom of each plot; `marked`, when
// not negative, is a frame drawn as a white line across every plot.
cv::Mat DrawFrameStrip(int width, const std::vector<FrameSeries>& series, int marked = -1);

// `top` over `bottom`, the narrower one padded with black on the right.
cv::Mat StackPictures(const cv::Mat& top, const cv::Mat& bottom);

#endif  // CORVINA_TOOLS_FRAME_STRIP_H
