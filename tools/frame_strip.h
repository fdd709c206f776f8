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
  double floor = 0.0;    // lowest value the axis shows
  double ceiling = 1.0;  // highest value the axis shows at least; it grows to the largest value
};

// The plots stacked, `width` pixels wide, 8-bit BGR. Frames without a value
// are marked red along the bottom of each plot.
cv::Mat DrawFrameStrip(int width, const std::vector<FrameSeries>& series);

// `top` over `bottom`, the narrower one padded with black on the right.
cv::Mat StackPictures(const cv::Mat& top, const cv::Mat& bottom);

#endif  // CORVINA_TOOLS_FRAME_STRIP_H
