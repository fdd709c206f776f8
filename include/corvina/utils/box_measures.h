// Comparisons of axis-aligned boxes: overlap ratios over the module's box
// records, point-in-box tests with a margin, clipping into the image, the gap
// between two boxes, point distance, and overlap with the penalised variants
// used in detector training (GIoU, DIoU, CIoU, EIoU).
//
// Three conventions for where a box ends occur; each function names its own:
//   inclusive-span: (x, y, w, h) covers x .. x+w-1; the overlap along an axis
//     is min(ends) - max(starts), so a box overlaps itself by w - 1;
//   pixel-count: the same ends, overlap min(ends) - max(starts) + 1;
//   continuous: real intervals (centre -/+ half size, or min to max).
// Unless said otherwise a negative axis overlap counts as 0.
#ifndef CORVINA_BOX_MEASURES_H
#define CORVINA_BOX_MEASURES_H

#include <cstddef>
#include <cstdint>

#include <corvina/interface_records.h>
#include <corvina/utils/records.h>

struct tagRect32F {
  float x;
  float y;
  float width;
  float height;
};

// Box by its centre and size.
struct Bbox_tag {
  float cx;
  float cy;
  float width;
  float height;
};

struct tagMINMAXRECT32F {
  float minX;
  float minY;
  float maxX;
  float maxY;
};

struct tagSize32F {
  float width;
  float height;
  float reserved;  // carried for the caller, never read here
};

static_assert(sizeof(tagRect32F) == 16, "float rectangle layout");
static_assert(offsetof(tagRect32F, x) == 0 && offsetof(tagRect32F, y) == 4 && offsetof(tagRect32F, width) == 8 &&
                  offsetof(tagRect32F, height) == 12,
              "float rectangle layout");
static_assert(sizeof(Bbox_tag) == 16, "centre box layout");
static_assert(offsetof(Bbox_tag, cx) == 0 && offsetof(Bbox_tag, cy) == 4 && offsetof(Bbox_tag, width) == 8 &&
                  offsetof(Bbox_tag, height) == 12,
              "centre box layout");
static_assert(sizeof(tagMINMAXRECT32F) == 16, "float min/max rectangle layout");
static_assert(offsetof(tagMINMAXRECT32F, minX) == 0 && offsetof(tagMINMAXRECT32F, minY) == 4 &&
                  offsetof(tagMINMAXRECT32F, maxX) == 8 && offsetof(tagMINMAXRECT32F, maxY) == 12,
              "float min/max rectangle layout");
static_assert(sizeof(tagSize32F) == 12, "float size layout");
static_assert(offsetof(tagSize32F, width) == 0 && offsetof(tagSize32F, height) == 4 &&
                  offsetof(tagSize32F, reserved) == 8,
              "float size layout");

// Overlap ratios. Functions marked "guarded" return exactly 0 unless their
// denominator exceeds the float nearest 1e-7; the others divide as they stand
// (two empty boxes give 0 / 0, not a number).

// Intersection over union, continuous, single precision; an axis with
// negative overlap makes the intersection 0.
float box_iou(Bbox_tag a, Bbox_tag b);

// Intersection over union of 16-bit min/max boxes, continuous; integer areas,
// quotient in double. IMGO_CalcObjIou is the same measure.
double PreObjIou(tagMINMAXRECT a, tagMINMAXRECT b);
double IMGO_CalcObjIou(tagMINMAXRECT a, tagMINMAXRECT b);

// Inclusive-span intersection over the union of the (w-1)(h-1) areas, guarded;
// in single precision, and in integers with a float quotient.
float IoUC(tagRect32F a, tagRect32F b);
float IoUC32S(const tagRect32S* a, const tagRect32S* b);

// Inclusive-span intersection over the full w x h area of a, guarded; the
// second form first grows b by `grow` on every side.
float IoUA32S(const tagRect32S* a, const tagRect32S* b);
float IoUA32S_ExpandB(const tagRect32S* a, const tagRect32S* b, int grow);

// Intersection over the w x h area of a, guarded: inclusive-span in single
// precision, and pixel-count on 16-bit boxes (ends formed in 16 bits).
float FIoUB(tagRect32F a, tagRect32F b);
float SIoUB(tagRect16S a, tagRect16S b);

// Pixel-count intersection over union; 0 at once for boxes apart by more than
// touching. BBOX_RectOverlap multiplies the axis overlaps in integers,
// IMGO_RectOverlap forms them in single precision.
float BBOX_RectOverlap(const tagRect32S* a, const tagRect32S* b);
float IMGO_RectOverlap(const tagRect32S* a, const tagRect32S* b);

// Inclusive-span overlap along each axis as a share of b's width and height.
void Overlap_WH_Bratio(tagRect32F a, tagRect32F b, float* widthRatio, float* heightRatio);
void OverlapS_WH_Bratio(tagRect32S a, tagRect32S b, float* widthRatio, float* heightRatio);

// True when two centred boxes meet (continuous). *ratio receives
// (x overlap + 1)(y overlap + 1) over (W + 1)(H + 1) of the enclosing box
// (0 when they do not meet); *sizeDiff the larger difference of the widths
// and of the heights.
bool TO_IsCoincideObj(tagPoint32F centerA, tagSize32F sizeA, tagPoint32F centerB, tagSize32F sizeB, float* ratio,
                      float* sizeDiff);

// IoU of min/max boxes (continuous) with eps added to the union, or with a
// penalty when a flag is set: diou before ciou before eiou, giou only alone.
// Extents are single precision; their products and squares are taken in
// double, except the two areas of the union, which are summed in single
// precision.
double IoU_compute(const tagMINMAXRECT32F& a, const tagMINMAXRECT32F& b, bool giou, bool diou, bool ciou, bool eiou,
                   double eps);

// Point inside box grown by margin; the far bounds are x + width and
// y + height (one past the last pixel), all bounds in single precision.
bool pointIsInBBOX(float px, float py, tagRect32S box, short margin);
bool pointIsInBBOX2(tagPoint32F p, tagMINMAXRECT32S box, short margin);

// True, and box copied to out, when box lies inside a width x height image;
// otherwise false and out receives the part inside (width or height 0 or
// less for a box wholly outside).
bool limitInBounder(int width, int height, tagRect32S box, tagRect32S* out);

// The larger of the x and y gaps between two boxes; 0 when they overlap or
// touch in both projections.
short BBOX_CalcDistOfTwoRect(tagMINMAXRECT a, tagMINMAXRECT b);

// Euclidean distance in single precision.
float distance(tagPoint32F a, tagPoint32F b);

#endif  // CORVINA_BOX_MEASURES_H
