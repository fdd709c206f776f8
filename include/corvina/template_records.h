// The learned template of the class API's PatternMatcher: its pyramid and
// the per-level statistics that the normalised correlation needs.
#ifndef CORVINA_TEMPLATE_RECORDS_H
#define CORVINA_TEMPLATE_RECORDS_H

#include <cstdint>
#include <vector>

#include <opencv2/core.hpp>

namespace templateMatching {

// The template pyramid and its per-level statistics, so that a search only
// forms window sums.
struct s_TemplData {
  std::vector<cv::Mat> templPyramid;  // level 0 full size, then pyrDown
  std::vector<cv::Scalar> templMean;  // cv::meanStdDev mean per level
  std::vector<double> templNorm;      // sigma * sqrt(area): norm of the level minus its mean
  std::vector<double> invArea;        // 1 / (rows * cols)
  std::vector<bool> isFlat;           // sigma^2 < DBL_EPSILON: every placement scores 1
  bool isLearned = false;
  int32_t borderColor = 0;  // fill outside a rotated search image: 255 for dark templates
};

}  // namespace templateMatching

#endif  // CORVINA_TEMPLATE_RECORDS_H
