// Sub-pixel estimation of position and angle from the 3 x 3 x 3 score
// neighbourhood of the best refinement record.
#include <opencv2/core.hpp>

#include "matching/pattern_matching.h"
#include "utils/common/angle_units.h"

namespace templateMatching {

using corvina_internal::kDegreesPerRadian;
using corvina_internal::kRadiansPerDegree;

bool SubPixEsimation(std::vector<s_MatchParameter>* records, double* outX, double* outY, double* outAngle,
                     double angleStep, int index) {
  const s_MatchParameter& best = (*records)[index];
  const double a0 = best.angle;

  // f = z0 X^2 + z1 Y^2 + z2 t^2 + z3 XY + z4 Xt + z5 Yt + z6 X + z7 Y + z8 t + z9, t in radians.
  // Every matrix lives on the stack: the estimate runs on the search's
  // helper threads, which allocate nothing. The products are the ones the
  // matrix expression (D^T D)^-1 D^T s would evaluate, in its order.
  double designCells[27 * 10], scoreCells[27];
  const cv::Mat design(27, 10, CV_64F, designCells);
  const cv::Mat scores(27, 1, CV_64F, scoreCells);
  for (int k = -1; k <= 1; ++k) {
    const s_MatchParameter& slice = (*records)[index + k];
    const double theta = (a0 + k * angleStep) * kRadiansPerDegree;
    for (int dy = -1; dy <= 1; ++dy) {
      for (int dx = -1; dx <= 1; ++dx) {
        const int r = 9 * (k + 1) + 3 * (dy + 1) + (dx + 1);
        // Each slice's scores surround that slice's own peak.
        const double x = slice.position.x + dx;
        const double y = slice.position.y + dy;
        double* row = designCells + 10 * r;
        row[0] = x * x;
        row[1] = y * y;
        row[2] = theta * theta;
        row[3] = x * y;
        row[4] = x * theta;
        row[5] = y * theta;
        row[6] = x;
        row[7] = y;
        row[8] = theta;
        row[9] = 1;
        scoreCells[r] = slice.neighbourScores[dx + 1][dy + 1];
      }
    }
  }

  // A singular system has no stationary point: the estimate is 0, 0, 0. The
  // inverse is tested through cv::invert, whose failure is reported, rather
  // than Mat::inv, which can leave a failed inverse unwritten.
  *outX = *outY = *outAngle = 0;
  double normalCells[10 * 10], inverseCells[10 * 10], pseudoCells[10 * 27], c[10];
  cv::Mat normal(10, 10, CV_64F, normalCells), inverse(10, 10, CV_64F, inverseCells);
  cv::Mat pseudo(10, 27, CV_64F, pseudoCells), z(10, 1, CV_64F, c);
  cv::gemm(design, design, 1.0, cv::noArray(), 0.0, normal, cv::GEMM_1_T);
  if (cv::invert(normal, inverse, cv::DECOMP_LU) == 0) return true;
  cv::gemm(inverse, design, 1.0, cv::noArray(), 0.0, pseudo, cv::GEMM_2_T);
  cv::gemm(pseudo, scores, 1.0, cv::noArray(), 0.0, z);
  double hessianCells[9] = {2 * c[0], c[3], c[4], c[3], 2 * c[1], c[5], c[4], c[5], 2 * c[2]};
  double slopeCells[3] = {-c[6], -c[7], -c[8]};
  double turnCells[9], stationaryCells[3];
  const cv::Mat hessian(3, 3, CV_64F, hessianCells), slope(3, 1, CV_64F, slopeCells);
  cv::Mat turn(3, 3, CV_64F, turnCells), stationary(3, 1, CV_64F, stationaryCells);
  if (cv::invert(hessian, turn, cv::DECOMP_LU) == 0) return true;
  cv::gemm(turn, slope, 1.0, cv::noArray(), 0.0, stationary);

  *outX = stationaryCells[0];
  *outY = stationaryCells[1];
  *outAngle = stationaryCells[2] * kDegreesPerRadian;
  return true;
}

}  // namespace templateMatching
