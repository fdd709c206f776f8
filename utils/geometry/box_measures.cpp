/*
 * Compares axis-aligned boxes: how much two overlap, as a share of their union, of one box or of
 * their enclosure, and how far apart they are, with point tests and clipping besides. The overlap
 * measures reduce the boxes to one interval per axis and multiply or report the two results. They
 * differ in whether a span ends at start + length or one short of it, so the same boxes can score
 * differently.
 */
#include <corvina/utils/box_measures.h>

#include <algorithm>
#include <cmath>

namespace {

// The float nearest 1e-7 (bit pattern 0x33D6BF95): guarded ratios need a
// denominator strictly above it.
constexpr float kDenominatorGuard = 0x1.ad7f2ap-24f;

template <typename T>
T AxisOverlap(T startA, T endA, T startB, T endB) {
  return std::min(endA, endB) - std::max(startA, startB);
}

// Each axis must be clamped before the two are multiplied: overlaps of -3 and -2 would otherwise
// give an area of 6.
template <typename T>
T AtLeastZero(T value) {
  return value < T(0) ? T(0) : value;
}

// A zero, negative or NaN denominator fails the comparison and yields 0.
float GuardedRatio(float numerator, float denominator) {
  return denominator > kDenominatorGuard ? numerator / denominator : 0.0f;
}

double Square(float value) { return static_cast<double>(value) * static_cast<double>(value); }

// Inclusive-span axis overlap (ends at start + length - 1) of a and of b grown
// by `grow` on both sides. 64 bits, so that no box of 32-bit fields overflows.
int64_t InclusiveOverlap32S(int64_t startA, int64_t lengthA, int64_t startB, int64_t lengthB, int64_t grow = 0) {
  return AxisOverlap(startA, startA + lengthA - 1, startB - grow, startB + lengthB - 1 + grow);
}

int64_t InclusiveIntersection32S(const tagRect32S& a, const tagRect32S& b, int grow) {
  return AtLeastZero(InclusiveOverlap32S(a.x, a.width, b.x, b.width, grow)) *
         AtLeastZero(InclusiveOverlap32S(a.y, a.height, b.y, b.height, grow));
}

float InclusiveOverlap32F(float startA, float lengthA, float startB, float lengthB) {
  return AtLeastZero(AxisOverlap(startA, startA + lengthA - 1.0f, startB, startB + lengthB - 1.0f));
}

float InclusiveIntersection32F(const tagRect32F& a, const tagRect32F& b) {
  return InclusiveOverlap32F(a.x, a.width, b.x, b.width) * InclusiveOverlap32F(a.y, a.height, b.y, b.height);
}

int64_t Area32S(const tagRect32S& box) { return static_cast<int64_t>(box.width) * box.height; }

// The early exit of the pixel-count overlaps, tested in this order.
bool PixelCountApart(const tagRect32S& a, const tagRect32S& b) {
  // The comparisons are strict, so boxes that just touch pass on: a starting at 10 and b covering
  // 0..9 overlap by -1, which the callers' + 1 turns into 0.
  return a.x > int64_t(b.x) + b.width || a.y > int64_t(b.y) + b.height || b.x > int64_t(a.x) + a.width ||
         b.y > int64_t(a.y) + a.height;
}

// Continuous axis overlap of two centred intervals.
float CentredOverlap(float centerA, float sizeA, float centerB, float sizeB) {
  // Centres 10 and 14 with size 6 span 7..13 and 11..17 and overlap by 2. A gap comes back
  // negative.
  return AxisOverlap(centerA - sizeA / 2, centerA + sizeA / 2, centerB - sizeB / 2, centerB + sizeB / 2);
}

// Extent of the interval enclosing two centred intervals.
float CentredEnclosure(float centerA, float sizeA, float centerB, float sizeB) {
  return std::max(centerA + sizeA / 2, centerB + sizeB / 2) - std::min(centerA - sizeA / 2, centerB - sizeB / 2);
}

}  // namespace

float box_iou(Bbox_tag a, Bbox_tag b) {
  const float overlapX = CentredOverlap(a.cx, a.width, b.cx, b.width);
  const float overlapY = CentredOverlap(a.cy, a.height, b.cy, b.height);
  const float intersection = (overlapX < 0.0f || overlapY < 0.0f) ? 0.0f : overlapX * overlapY;
  return intersection / (a.width * a.height + b.width * b.height - intersection);
}

// Corners are continuous edges here, with no pixel added: 0..10 against 5..15 in x, both 0..10 in
// y, gives 50 / (100 + 100 - 50), or one third.
double PreObjIou(tagMINMAXRECT a, tagMINMAXRECT b) {
  // 64 bits: a side of 16-bit corners can reach 65535, its square overflows int.
  const int64_t intersection = AtLeastZero(AxisOverlap<int64_t>(a.minX, a.maxX, b.minX, b.maxX)) *
                               AtLeastZero(AxisOverlap<int64_t>(a.minY, a.maxY, b.minY, b.maxY));
  const int64_t areaA = int64_t(a.maxX - a.minX) * (a.maxY - a.minY);
  const int64_t areaB = int64_t(b.maxX - b.minX) * (b.maxY - b.minY);
  return static_cast<double>(intersection) / static_cast<double>(areaA + areaB - intersection);
}

double IMGO_CalcObjIou(tagMINMAXRECT a, tagMINMAXRECT b) { return PreObjIou(a, b); }

float IoUC(tagRect32F a, tagRect32F b) {
  const float intersection = InclusiveIntersection32F(a, b);
  // Sides lose one here as they do in the intersection, so equal 10 x 10 boxes score 81 / (81 + 81
  // - 81) = 1. Two boxes one pixel wide leave a union of 0, and the guard returns 0.
  const float unionArea = (a.width - 1.0f) * (a.height - 1.0f) + (b.width - 1.0f) * (b.height - 1.0f) - intersection;
  return GuardedRatio(intersection, unionArea);
}

float IoUC32S(const tagRect32S* a, const tagRect32S* b) {
  const int64_t intersection = InclusiveIntersection32S(*a, *b, 0);
  const int64_t unionArea = (int64_t(a->width) - 1) * (int64_t(a->height) - 1) +
                            (int64_t(b->width) - 1) * (int64_t(b->height) - 1) - intersection;
  return GuardedRatio(static_cast<float>(intersection), static_cast<float>(unionArea));
}

float IoUA32S(const tagRect32S* a, const tagRect32S* b) { return IoUA32S_ExpandB(a, b, 0); }

// Share of a's full area that b covers once grown on every side. With a at 0 and b at 12, both 10
// wide, x has no overlap; a grow of 5 stretches b to 7..26 and the overlap becomes 9 - 7 = 2.
float IoUA32S_ExpandB(const tagRect32S* a, const tagRect32S* b, int grow) {
  return GuardedRatio(static_cast<float>(InclusiveIntersection32S(*a, *b, grow)), static_cast<float>(Area32S(*a)));
}

float FIoUB(tagRect32F a, tagRect32F b) { return GuardedRatio(InclusiveIntersection32F(a, b), a.width * a.height); }

float SIoUB(tagRect16S a, tagRect16S b) {
  // The ends wrap like the 16-bit fields they are stored in.
  const auto pixelOverlap = [](int16_t startA, int16_t lengthA, int16_t startB, int16_t lengthB) {
    // A start of 32760 with length 10 ends at -32767, before its start, and the overlap is then
    // clamped to 0.
    const int16_t endA = static_cast<int16_t>(startA + lengthA - 1);
    const int16_t endB = static_cast<int16_t>(startB + lengthB - 1);
    // One is added before clamping: the inclusive span 0..9 holds 10 pixels, and neighbouring
    // spans give -1 + 1 = 0.
    return static_cast<float>(AtLeastZero(AxisOverlap<int>(startA, endA, startB, endB) + 1));
  };
  const float intersection = pixelOverlap(a.x, a.width, b.x, b.width) * pixelOverlap(a.y, a.height, b.y, b.height);
  return GuardedRatio(intersection, static_cast<float>(a.width) * static_cast<float>(a.height));
}

float BBOX_RectOverlap(const tagRect32S* a, const tagRect32S* b) {
  if (PixelCountApart(*a, *b)) return 0.0f;
  // Counts whole pixels, so equal 10 x 10 boxes give 100 / (100 + 100 - 100) = 1.
  const int64_t intersection = (InclusiveOverlap32S(a->x, a->width, b->x, b->width) + 1) *
                               (InclusiveOverlap32S(a->y, a->height, b->y, b->height) + 1);
  return static_cast<float>(intersection) / static_cast<float>(Area32S(*a) + Area32S(*b) - intersection);
}

float IMGO_RectOverlap(const tagRect32S* a, const tagRect32S* b) {
  if (PixelCountApart(*a, *b)) return 0.0f;
  // Same measure as BBOX_RectOverlap, but the factors become float before they are multiplied, so
  // rounding can differ for large boxes.
  const float intersection = (static_cast<float>(InclusiveOverlap32S(a->x, a->width, b->x, b->width)) + 1.0f) *
                             (static_cast<float>(InclusiveOverlap32S(a->y, a->height, b->y, b->height)) + 1.0f);
  return intersection / (static_cast<float>(Area32S(*a) + Area32S(*b)) - intersection);
}

// The overlap is one short of the pixel count while the divisor is b's full side: a fully covered
// b of width 10 gives 0.9. Both sides of b must be nonzero.
void Overlap_WH_Bratio(tagRect32F a, tagRect32F b, float* widthRatio, float* heightRatio) {
  *widthRatio = InclusiveOverlap32F(a.x, a.width, b.x, b.width) / b.width;
  *heightRatio = InclusiveOverlap32F(a.y, a.height, b.y, b.height) / b.height;
}

void OverlapS_WH_Bratio(tagRect32S a, tagRect32S b, float* widthRatio, float* heightRatio) {
  *widthRatio =
      static_cast<float>(AtLeastZero(InclusiveOverlap32S(a.x, a.width, b.x, b.width))) / static_cast<float>(b.width);
  *heightRatio =
      static_cast<float>(AtLeastZero(InclusiveOverlap32S(a.y, a.height, b.y, b.height))) / static_cast<float>(b.height);
}

// Measures overlap against the enclosing box, not the union. Two 6 x 6 boxes with centres 4 apart
// in x give (2 + 1) * (6 + 1) = 21 over (10 + 1) * (6 + 1) = 77, about 0.27. Both outputs are
// written even when the boxes do not meet.
bool TO_IsCoincideObj(tagPoint32F centerA, tagSize32F sizeA, tagPoint32F centerB, tagSize32F sizeB, float* ratio,
                      float* sizeDiff) {
  const float overlapX = CentredOverlap(centerA.x, sizeA.width, centerB.x, sizeB.width);
  const float overlapY = CentredOverlap(centerA.y, sizeA.height, centerB.y, sizeB.height);
  // Touching edges count as meeting; the + 1 terms then still give a ratio above zero.
  const bool meet = overlapX >= 0.0f && overlapY >= 0.0f;
  const float intersection = meet ? (overlapX + 1.0f) * (overlapY + 1.0f) : 0.0f;
  const float enclosingW = CentredEnclosure(centerA.x, sizeA.width, centerB.x, sizeB.width);
  const float enclosingH = CentredEnclosure(centerA.y, sizeA.height, centerB.y, sizeB.height);
  *ratio = intersection / ((enclosingH + 1.0f) * (enclosingW + 1.0f));
  *sizeDiff = std::max(std::fabs(sizeA.width - sizeB.width), std::fabs(sizeA.height - sizeB.height));
  return meet;
}

// Flags are tried in a fixed order: diou wins over ciou, ciou over eiou, and giou applies only
// when the other three are off. A positive eps keeps the divisions defined for empty boxes.
double IoU_compute(const tagMINMAXRECT32F& a, const tagMINMAXRECT32F& b, bool giou, bool diou, bool ciou, bool eiou,
                   double eps) {
  const float wa = a.maxX - a.minX;
  const float ha = a.maxY - a.minY;
  const float wb = b.maxX - b.minX;
  const float hb = b.maxY - b.minY;
  const double iw = AtLeastZero(AxisOverlap(a.minX, a.maxX, b.minX, b.maxX));
  const double ih = AtLeastZero(AxisOverlap(a.minY, a.maxY, b.minY, b.maxY));
  const double intersection = iw * ih;
  const double unionArea = static_cast<double>(wa * ha + wb * hb) - intersection + eps;
  const double iou = intersection / unionArea;
  if (!giou && !diou && !ciou && !eiou) return iou;

  const float cw = std::max(a.maxX, b.maxX) - std::min(a.minX, b.minX);
  const float ch = std::max(a.maxY, b.maxY) - std::min(a.minY, b.minY);
  if (!diou && !ciou && !eiou) {
    const double enclosingArea = static_cast<double>(cw) * static_cast<double>(ch) + eps;
    // Subtracts the share of the enclosure outside the union, so separated boxes are still ranked:
    // 2 x 1 boxes at x 0..2 and 4..6 give 0 - (6 - 4) / 6, about -0.33 before eps.
    return iou - (enclosingArea - unionArea) / enclosingArea;
  }

  const double diagonal2 = Square(cw) + Square(ch) + eps;
  // Twice the centre offsets, so rho2 carries the factor 1/4.
  const float centreDx2 = b.minX + b.maxX - a.minX - a.maxX;
  const float centreDy2 = b.minY + b.maxY - a.minY - a.maxY;
  const double rho2 = (Square(centreDx2) + Square(centreDy2)) * 0.25;
  if (diou) return iou - rho2 / diagonal2;
  if (ciou) {
    constexpr double kFourOverPiSquared = 0.40528471201320165;
    // Zero when both boxes have the same width-to-height ratio.
    const double v = kFourOverPiSquared * Square(std::atan(wb / hb) - std::atan(wa / ha));
    const double alpha = v / (1 + eps - iou + v);
    return iou - (rho2 / diagonal2 + v * alpha);
  }
  return iou - (rho2 / diagonal2 + Square(wa - wb) / (Square(cw) + eps) + Square(ha - hb) / (Square(ch) + eps));
}

// All edges are inclusive and the far one is x + width, with no pixel taken off: x 10, width 5 and
// margin 2 accept 8 to 17.
bool pointIsInBBOX(float px, float py, tagRect32S box, short margin) {
  const float m = static_cast<float>(margin);
  const float x = static_cast<float>(box.x);
  const float y = static_cast<float>(box.y);
  return x - m <= px && px <= x + static_cast<float>(box.width) + m && y - m <= py &&
         py <= y + static_cast<float>(box.height) + m;
}

bool pointIsInBBOX2(tagPoint32F p, tagMINMAXRECT32S box, short margin) {
  const float m = static_cast<float>(margin);
  return static_cast<float>(box.minX) - m <= p.x && p.x <= static_cast<float>(box.maxX) + m &&
         static_cast<float>(box.minY) - m <= p.y && p.y <= static_cast<float>(box.maxY) + m;
}

// True means the box already fitted and was copied unchanged; false means the clipped box was
// written.
bool limitInBounder(int width, int height, tagRect32S box, tagRect32S* out) {
  const int64_t right = int64_t(box.x) + box.width;
  const int64_t bottom = int64_t(box.y) + box.height;
  if (box.x >= 0 && box.y >= 0 && right <= width && bottom <= height) {
    *out = box;
    return true;
  }
  out->x = std::max(box.x, 0);
  out->y = std::max(box.y, 0);
  // Measured from the clipped left edge: x -5 with width 20 in an image 10 wide becomes x 0, width
  // 10. A box wholly outside ends with a size of zero or less.
  out->width = static_cast<int32_t>(std::min<int64_t>(right, width) - out->x);
  out->height = static_cast<int32_t>(std::min<int64_t>(bottom, height) - out->y);
  return false;
}

// The larger of the two axis gaps, not the straight-line distance: gaps of 3 and 4 give 4.
// Overlapping or touching boxes give 0.
short BBOX_CalcDistOfTwoRect(tagMINMAXRECT a, tagMINMAXRECT b) {
  const auto gap = [](int minA, int maxA, int minB, int maxB) {
    if (minB > maxA) return minB - maxA;
    if (minA > maxB) return minA - maxB;
    return 0;
  };
  return static_cast<short>(std::max(gap(a.minX, a.maxX, b.minX, b.maxX), gap(a.minY, a.maxY, b.minY, b.maxY)));
}

float distance(tagPoint32F a, tagPoint32F b) {
  const float dx = a.x - b.x;
  const float dy = a.y - b.y;
  return std::sqrt(dx * dx + dy * dy);
}
