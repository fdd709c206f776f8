// The coarse-to-fine matching engine: candidate records and the free
// functions of every search step.
#ifndef CORVINA_PATTERN_MATCHING_H
#define CORVINA_PATTERN_MATCHING_H

#include <cstdint>
#include <utility>
#include <vector>

#include <opencv2/core.hpp>

#include <corvina/template_records.h>

#include "matching/kernels/kernel_sets.h"

#include "matching/work_buffers.h"

namespace templateMatching {

// ---- Template learning -----------------------------------------------------

// Number of times the area rows*cols must be quartered (>> 2) until it is at
// most minDstLength^2. Kept for callers; the engine uses TopLayerForArea.
int GetTopLayer(cv::Mat* templ, int minDstLength);

// Number of pyramid layers above level 0 for a template of `area` pixels: the
// rule shared by learning and search, with the side sqrt(minReducedArea)
// truncated; a negative or NaN minReducedArea counts as 0.
int TopLayerForArea(int area, double minReducedArea);

// Whether an 8-bit one-channel template has no contrast: the variance of
// its full-size level below DBL_EPSILON, where learning marks a level flat.
// Every placement would score alike against it.
bool IsFlatTemplate(const cv::Mat& templ);

// Rebuilds `templData` from `templ`. Does not touch isLearned until the end.
void LearnPattern(s_TemplData& templData, cv::Mat& templ, double& minReducedArea);

// ---- Pyramid ---------------------------------------------------------------

// Size of the level above one of `size`: cv::pyrDown's default.
cv::Size PyrDownSize(cv::Size size);

// cv::pyrDown(src, dst, PyrDownSize(src.size()), BORDER_DEFAULT) byte for
// byte for 8-bit one-channel images, into a `dst` of that size whose pixels
// may lie anywhere (it is not reallocated), with 5 * dst.cols values of work
// memory in `rowSums`. The vector forms (the processor's widest by default)
// equal the scalar reference.
void PyrDown8u(const cv::Mat& src, cv::Mat& dst, uint16_t* rowSums);
void PyrDown8u(const cv::Mat& src, cv::Mat& dst, uint16_t* rowSums, const KernelSet& kernels);
void PyrDown8uScalar(const cv::Mat& src, cv::Mat& dst, uint16_t* rowSums);

// The levels of cv::buildPyramid(src, levels, top, BORDER_DEFAULT): level 0
// a header on src's pixels (kept by no reference count, so valid while src
// is), the others on `buffers`, so that a steady search allocates nothing.
void BuildPyramid8u(const cv::Mat& src, int top, std::vector<cv::Mat>& levels, PyramidBuffers& buffers);

// ---- Normalised correlation ------------------------------------------------

// Fills `result` with the correlation coefficients of template level `level`
// over `image`: the raw correlation from cv::matchTemplate (TM_CCORR), or
// from the engine's own kernel when useVectorKernel is set, then
// CCOEFF_Denominator. The forms with `buffers` keep their work memory there;
// the others use memory of their own call. `templPairs`, when given, are the
// level's column pairs (FillTemplatePairs) made once for many images.
void MatchTemplate(cv::Mat& image, s_TemplData* templData, cv::Mat& result, int level, bool useVectorKernel);
void MatchTemplate(cv::Mat& image, s_TemplData* templData, cv::Mat& result, int level, bool useVectorKernel,
                   CorrelationBuffers& buffers, const uint32_t* templPairs = nullptr);

// Turns raw correlations in `result` into Pearson coefficients in place.
void CCOEFF_Denominator(cv::Mat& image, s_TemplData* templData, cv::Mat& result, int level);
void CCOEFF_Denominator(cv::Mat& image, s_TemplData* templData, cv::Mat& result, int level,
                        CorrelationBuffers& buffers);

// ---- Rotation geometry -----------------------------------------------------

// `point` turned about `center` by `angle` radians, counter-clockwise on screen.
cv::Point2f ptRotatePt2f(cv::Point2f point, cv::Point2f center, double angle);

// Size of the image into which an image of `imageSize` is turned by `angle`
// degrees for a template of `templateSize` to be matched in it.
cv::Size GetBestRotationSize(cv::Size imageSize, cv::Size templateSize, double angle);

// Window of the template's size plus 3 pixels each way, cut from `image`
// turned by `angle` degrees about its centre, with the turned `topLeft` at
// (3, 3); the warp reads the image's tap quads when given (WarpTapQuads).
// The window's allocation holds kRowPairsSlack bytes past its last pixel.
void GetRotatedROI(cv::Mat& image, cv::Size templateSize, cv::Point2f topLeft, double angle, cv::Mat& roi,
                   const uint8_t* quads = nullptr);

// Bilinear warp of an 8-bit one-channel image with a constant border, byte
// for byte what cv::warpAffine(src, dst, m, size, INTER_LINEAR,
// BORDER_CONSTANT, border) gives. Matrices whose source positions leave the
// fixed point's range, and warps in place, are handed to cv::warpAffine.
// The vector forms (the processor's widest by default) equal the scalar
// reference.
void WarpAffineLinear8u(const cv::Mat& src, cv::Mat& dst, const cv::Matx23d& m, cv::Size size, uint8_t border);
void WarpAffineLinear8u(const cv::Mat& src, cv::Mat& dst, const cv::Matx23d& m, cv::Size size, uint8_t border,
                        const KernelSet& kernels);
void WarpAffineLinear8uScalar(const cv::Mat& src, cv::Mat& dst, const cv::Matx23d& m, cv::Size size, uint8_t border);

// The tap quads of `src` (WarpSource::quads) into `quads`, which holds
// 4 * (rows - 1) * cols bytes; the last pixel of each row gets zeros. The
// forms with `quads` read a source's taps from them, for the same bytes.
void WarpTapQuads(const cv::Mat& src, uint8_t* quads);
void WarpAffineLinear8u(const cv::Mat& src, const uint8_t* quads, cv::Mat& dst, const cv::Matx23d& m, cv::Size size,
                        uint8_t border);
void WarpAffineLinear8u(const cv::Mat& src, const uint8_t* quads, cv::Mat& dst, const cv::Matx23d& m, cv::Size size,
                        uint8_t border, const KernelSet& kernels);

// The `size` pixels of `image` from `origin` on, 0 where they fall outside
// it: what an unturned whole-pixel warp with a zero border produces.
void CopyShifted(const cv::Mat& image, cv::Point origin, cv::Size size, cv::Mat& out);

// The rotated rectangle with consecutive corners p1, p2, p3.
cv::RotatedRect RotatedRect2(const cv::Point2f& p1, const cv::Point2f& p2, const cv::Point2f& p3);

// ---- Peak extraction -------------------------------------------------------

// The largest cell of a non-empty CV_32FC1 map and the first position holding
// it in row order, as cv::minMaxLoc gives them for maps without NaN or -0
// (normalised scores and the -1 of suppression); the value is that cell's.
cv::Point MaxLoc(const cv::Mat& scoreMap, double& maxValue);
// The same, keeping the maximum of every row in rowMaxima (scoreMap.rows
// entries) for GetNextMaxLoc.
cv::Point MaxLoc(const cv::Mat& scoreMap, float* rowMaxima, double& maxValue);

// Index of the largest score of every block of a score map, so that a
// suppression only rescans the blocks it touched.
struct s_BlockMax {
  struct Block {
    cv::Rect rect;
    double maxValue = 0.0;
    cv::Point maxLoc;  // score-map coordinates
  };
  std::vector<Block> blocks;  // grid row by row, then right strip, then bottom strip
  cv::Mat scoreMap;           // shares the caller's pixels

  s_BlockMax() = default;
  s_BlockMax(cv::Mat scoreMap, cv::Size templateSize);
  // The index of another map, in the blocks' own storage.
  void Build(cv::Mat scoreMap, cv::Size templateSize);
  cv::Point GetGlobalMaxLoc(double& maxValue);
};

// Fills the area around maxLoc with -1, then returns the largest remaining
// score and its position. The five-argument form rescans the whole map with
// cv::minMaxLoc; the form with rowMaxima gives the same peaks faster: it
// keeps the row maxima that MaxLoc or its last call left, and rescans only
// the rows it filled.
cv::Point GetNextMaxLoc(cv::Mat& scoreMap, cv::Point maxLoc, cv::Size templateSize, double& maxValue,
                        double maxOverlap);
cv::Point GetNextMaxLoc(cv::Mat& scoreMap, cv::Point maxLoc, cv::Size templateSize, double& maxValue, double maxOverlap,
                        float* rowMaxima);
cv::Point GetNextMaxLoc(cv::Mat& scoreMap, cv::Point maxLoc, cv::Size templateSize, double& maxValue, double maxOverlap,
                        s_BlockMax& blockMax);

// ---- Candidates ------------------------------------------------------------

struct s_MatchParameter {
  cv::Point2d position;  // template top-left corner (see the search for its frame)
  double score = 0.0;
  double angle = 0.0;  // degrees the search image was turned counter-clockwise
  cv::RotatedRect rotatedRect{cv::Point2f(0.f, 0.f), cv::Size2f(0.f, 0.f), 0.f};
  bool isDeleted = false;
  double neighbourScores[3][3] = {};  // [dx + 1][dy + 1] around the refinement peak
  bool isOnBorder = false;            // peak on the edge of its local map
};

// Highest score first.
bool compareScoreBig2Small(const s_MatchParameter& a, const s_MatchParameter& b);

// Sorts by score and removes everything from the first candidate below minScore.
void FilterWithScore(std::vector<s_MatchParameter>* candidates, double minScore);

// Removes one of every two candidates whose rotated rectangles overlap by more
// than maxOverlap of the earlier one's area; a non-zero method removes the
// lower score, 0 the higher.
void FilterWithRotatedRect(std::vector<s_MatchParameter>* candidates, int method, double maxOverlap);
// Work memory of the overlap filter: each candidate's corner radius and the
// intersection's points and hull. Kept between calls, it lets steady calls
// allocate nothing of their own.
struct OverlapScratch {
  std::vector<double> radii;
  std::vector<cv::Point2f> points, hull;
};
// The same removals with the scratch's memory. They run on the caller's
// thread: the library's rectangle intersection allocates, and the search's
// helper threads allocate nothing.
void FilterWithRotatedRect(std::vector<s_MatchParameter>* candidates, int method, double maxOverlap,
                           OverlapScratch& scratch);

// Least-squares quadratic fit over the 3 x 3 x 3 neighbourhood of position and
// angle around records[index]: the 3 x 3 scores of records[index - 1 .. index
// + 1], each placed around that record's own peak cell. Writes the stationary
// point, or 0, 0, 0 when either system is singular. Always true.
bool SubPixEsimation(std::vector<s_MatchParameter>* records, double* outX, double* outY, double* outAngle,
                     double angleStep, int index);

// Position-only fit: the least-squares quadratic in x and y over the 3 x 3
// scores around a peak ([dx + 1][dy + 1]). Writes the offset of its maximum
// from the centre cell and returns true when the fit has a maximum within one
// cell either way; otherwise false, with both offsets 0.
bool SubPixPositionFit(const double scores[3][3], double* dx, double* dy);

// Sub-pixel step for the best refinement record, records[best], of the finest
// layer. With an angle on either side whose peaks are off their maps'
// borders, the position-and-angle fit (SubPixEsimation) runs and is taken
// when it stays within a cell of the three peaks and within one angle step;
// otherwise the position-only fit moves the position and, with an angle on
// either side, a parabola through the three angles' scores moves the angle
// about the template's centre (of a template of `templSize`). Nothing changes
// when the best peak lies on its map's border or its scores have no maximum
// within a cell.
void SubPixelStep(std::vector<s_MatchParameter>& records, int best, double angleStep, cv::Size templSize);

// ---- Corner ordering -------------------------------------------------------

// SortPtWithCenter's order: by the angle each point is paired with.
bool comparePtWithAngle(std::pair<cv::Point2f, double> a, std::pair<cv::Point2f, double> b);

// Orders points counter-clockwise on screen around their centroid, starting
// from the direction of increasing x. Kept for callers; the search builds its
// corners in a fixed order of its own.
void SortPtWithCenter(std::vector<cv::Point2f>& points);

}  // namespace templateMatching

#endif  // CORVINA_PATTERN_MATCHING_H
