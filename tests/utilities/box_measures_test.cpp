/*
 * Checks box overlap ratios, penalised overlaps, point-in-box, clipping, gap and distance
 * functions against values worked by hand. The main overlap table states each pair once as integer
 * x, y, width and height and converts it to the layout a function takes, so differing results come
 * from the function's convention and not from its input. The tests mostly loop over a table of
 * cases, with a trace that identifies the failing row. Results returned through pointers start at
 * -1, a value no case expects, so an output left unwritten shows up.
 */
#include <corvina/utils/box_measures.h>

#include <gtest/gtest.h>

#include <cmath>

namespace {

tagRect32F ToRect32F(const tagRect32S& r) {
  return {static_cast<float>(r.x), static_cast<float>(r.y), static_cast<float>(r.width), static_cast<float>(r.height)};
}

// The casts narrow to 16 bits, so coordinates and sizes must fit int16; the 50000-wide boxes
// further down are therefore not passed through here.
tagRect16S ToRect16S(const tagRect32S& r) {
  return {static_cast<int16_t>(r.x), static_cast<int16_t>(r.y), static_cast<int16_t>(r.width),
          static_cast<int16_t>(r.height)};
}

// The maximum is x + width, not the last pixel x + width - 1, so a box 10 wide at 0 runs from 0 to
// 10 and max - min gives back the width.
tagMINMAXRECT ToMinMax(const tagRect32S& r) {
  return {static_cast<int16_t>(r.x), static_cast<int16_t>(r.y), static_cast<int16_t>(r.x + r.width),
          static_cast<int16_t>(r.y + r.height)};
}

// Dividing by 2.0f keeps the half of an odd size: the 1 x 1 box at (3, 4) has its centre at (3.5,
// 4.5).
Bbox_tag ToCentred(const tagRect32S& r) {
  return {r.x + r.width / 2.0f, r.y + r.height / 2.0f, static_cast<float>(r.width), static_cast<float>(r.height)};
}

// Every member of the overlap family on the same pairs of boxes. Expected
// values are hand counts: inclusive-span overlaps are min(ends) - max(starts)
// with ends x + w - 1; pixel-count overlaps add 1; continuous ones run from x
// to x + w.
TEST(OverlapFamily, SameBoxesUnderEveryConvention) {
  struct Case {
    const char* name;
    tagRect32S a, b;
    float inclusiveOverUnion;  // IoUC, IoUC32S
    // The overlap uses inclusive spans but the divisor is the full width x height of a, so a box
    // measured against itself stays below 1: 9 x 9 / (10 x 10) = 0.81. The union variant also
    // shortens the sides in its divisor and does reach 1.
    float inclusiveOverA;      // IoUA32S, FIoUB
    float pixelsOverA;         // SIoUB
    float pixelsOverUnion;     // BBOX_RectOverlap, IMGO_RectOverlap
    double continuous;         // PreObjIou, IMGO_CalcObjIou, box_iou
  };
  // In the "apart" row both inclusive overlaps are negative, 9 - 20 = -11 on x and on y. Each axis
  // has to be clamped to 0 before multiplying, or the product would be a positive 121.
  const Case cases[] = {
      // 9 x 9 over 81; 81 / 100; 100 / 100; 100 / 100; 100 / 100.
      {"10 x 10 with itself", {0, 0, 10, 10}, {0, 0, 10, 10}, 1.0f, 0.81f, 1.0f, 1.0f, 1.0},
      // 4 x 9 = 36 over 126; 36 / 100; 5 x 10 = 50 over 100 and over 150; 50 / 150.
      {"half shifted", {0, 0, 10, 10}, {5, 0, 10, 10}, 36.0f / 126.0f, 0.36f, 0.5f, 50.0f / 150.0f, 50.0 / 150.0},
      // Inclusive x overlap 9 - 10 = -1, pixel-count 0, continuous 0.
      {"touching", {0, 0, 10, 10}, {10, 0, 10, 10}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0},
      {"apart", {0, 0, 10, 10}, {20, 20, 5, 5}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0},
      // Inclusive denominator 0 is under the guard; one pixel counts 1.
      {"1 x 1 with itself", {3, 4, 1, 1}, {3, 4, 1, 1}, 0.0f, 0.0f, 1.0f, 1.0f, 1.0},
      // b inside a: inclusive 3 x 1 = 3 over 81 + 3 - 3; pixel-count 4 x 2 = 8.
      {"small box inside", {0, 0, 10, 10}, {2, 3, 4, 2}, 3.0f / 81.0f, 0.03f, 0.08f, 8.0f / 100.0f, 8.0 / 100.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FLOAT_EQ(IoUC(ToRect32F(c.a), ToRect32F(c.b)), c.inclusiveOverUnion);
    EXPECT_FLOAT_EQ(IoUC32S(&c.a, &c.b), c.inclusiveOverUnion);
    EXPECT_FLOAT_EQ(IoUA32S(&c.a, &c.b), c.inclusiveOverA);
    EXPECT_FLOAT_EQ(FIoUB(ToRect32F(c.a), ToRect32F(c.b)), c.inclusiveOverA);
    EXPECT_FLOAT_EQ(SIoUB(ToRect16S(c.a), ToRect16S(c.b)), c.pixelsOverA);
    EXPECT_FLOAT_EQ(BBOX_RectOverlap(&c.a, &c.b), c.pixelsOverUnion);
    EXPECT_FLOAT_EQ(IMGO_RectOverlap(&c.a, &c.b), c.pixelsOverUnion);
    EXPECT_DOUBLE_EQ(PreObjIou(ToMinMax(c.a), ToMinMax(c.b)), c.continuous);
    EXPECT_DOUBLE_EQ(IMGO_CalcObjIou(ToMinMax(c.a), ToMinMax(c.b)), c.continuous);
    EXPECT_FLOAT_EQ(box_iou(ToCentred(c.a), ToCentred(c.b)), static_cast<float>(c.continuous));
  }
}

TEST(OverlapFamily, UnguardedMembersGiveNaNForEmptyBoxesGuardedOnesZero) {
  const tagRect32S empty{4, 4, 0, 0};
  const tagMINMAXRECT point{4, 4, 4, 4};
  // Both areas are 0, so the ratio is 0 / 0. NaN compares unequal even to itself, hence isnan
  // instead of an equality check.
  EXPECT_TRUE(std::isnan(box_iou({4, 4, 0, 0}, {4, 4, 0, 0})));
  EXPECT_TRUE(std::isnan(PreObjIou(point, point)));
  EXPECT_EQ(IoUC32S(&empty, &empty), 0.0f);
  EXPECT_EQ(IoUA32S(&empty, &empty), 0.0f);
  EXPECT_EQ(FIoUB(ToRect32F(empty), ToRect32F(empty)), 0.0f);
  EXPECT_EQ(SIoUB(ToRect16S(empty), ToRect16S(empty)), 0.0f);
}

TEST(OverlapFamily, LargeBoxesDoNotOverflow) {
  // 50000 x 50000 exceeds int32 as a product; the ratios must still be exact.
  const tagRect32S a{0, 0, 50000, 50000};
  const tagRect32S b{25000, 0, 50000, 50000};
  // The overlap is 25000 x 50000 = 1.25e9 and the union 2 x 2.5e9 - 1.25e9 = 3.75e9, which gives
  // one third.
  EXPECT_FLOAT_EQ(BBOX_RectOverlap(&a, &b), 1.0f / 3.0f);
  // This is 24999 x 49999 / 50000 squared, written as a chain of small ratios so that the expected
  // value itself needs no large product.
  EXPECT_FLOAT_EQ(IoUA32S(&a, &b), 0.5f * 49999.0f / 50000.0f * 24999.0f / 25000.0f);
  // The second box is 64000 wide: its corners fit 16 bits but its width does not. The overlap is
  // all of the first box, half the area of the second.
  EXPECT_DOUBLE_EQ(PreObjIou({0, 0, 32000, 32000}, {-32000, 0, 32000, 32000}), 0.5);
}

TEST(OverlapFamily, GrownSecondBox) {
  const tagRect32S a{0, 0, 10, 10};
  const tagRect32S b{10, 0, 10, 10};
  // With no growth the result is that of the plain inclusive overlap. Growing b by 2 moves each of
  // its sides outward but leaves the divisor, the area of a, at 100.
  EXPECT_EQ(IoUA32S_ExpandB(&a, &b, 0), 0.0f);  // x overlap 9 - 10 = -1
  // b spans 8 .. 21 and -2 .. 11: overlaps 9 - 8 = 1 and 9 - 0 = 9.
  EXPECT_FLOAT_EQ(IoUA32S_ExpandB(&a, &b, 2), 9.0f / 100.0f);
}

// The axes are measured apart, so one ratio can be high while the boxes do not meet: the second
// row gives 0 on x but 9 / 10 on y. Both ratios are needed to tell whether the boxes overlap.
TEST(OverlapFamily, AxisOverlapAsShareOfSecondBox) {
  struct Case {
    const char* name;
    tagRect32S a, b;
    float widthRatio, heightRatio;
  };
  const Case cases[] = {
      // x: min(9, 24) - max(0, 5) = 4 of 20; y: min(9, 5) - max(0, 2) = 3 of 4.
      {"crossing", {0, 0, 10, 10}, {5, 2, 20, 4}, 0.2f, 0.75f},
      {"apart on x", {0, 0, 10, 10}, {30, 0, 10, 10}, 0.0f, 0.9f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    float widthRatio = -1, heightRatio = -1;
    Overlap_WH_Bratio(ToRect32F(c.a), ToRect32F(c.b), &widthRatio, &heightRatio);
    EXPECT_FLOAT_EQ(widthRatio, c.widthRatio);
    EXPECT_FLOAT_EQ(heightRatio, c.heightRatio);
    // Resetting the outputs keeps the first function's results from passing as those of the
    // second.
    widthRatio = heightRatio = -1;
    OverlapS_WH_Bratio(c.a, c.b, &widthRatio, &heightRatio);
    EXPECT_FLOAT_EQ(widthRatio, c.widthRatio);
    EXPECT_FLOAT_EQ(heightRatio, c.heightRatio);
  }
}

TEST(OverlapFamily, CoincidenceOfCentredBoxes) {
  struct Case {
    const char* name;
    tagPoint32F centerA;
    tagSize32F sizeA;
    tagPoint32F centerB;
    tagSize32F sizeB;
    bool meet;
    float ratio, sizeDiff;
  };
  // Each span is centre plus or minus half the size, and 1 is added to each overlap and enclosure
  // length. The divisor is the box enclosing both, not their union: two touching boxes share 0 + 1
  // by 11 out of 20 + 1 by 11. Touching counts as meeting; when the boxes are apart, both outputs
  // are still written, as 0. In the last row the size difference is 10 - 6 = 4 on width, and the
  // 1.5 on height is not added to it.
  const Case cases[] = {
      {"identical: 11 x 11 over 11 x 11", {5, 5}, {10, 10, 0}, {5, 5}, {10, 10, 0}, true, 1.0f, 0.0f},
      {"touching: 1 x 11 over 11 x 21", {5, 5}, {10, 10, 0}, {15, 5}, {10, 10, 0}, true, 11.0f / 231.0f, 0.0f},
      {"apart", {5, 5}, {10, 10, 0}, {16, 5}, {10, 10, 0}, false, 0.0f, 0.0f},
      // b spans 2 .. 8 and -1.5 .. 10: overlaps 6 and 10, enclosure 10 x 11.5.
      {"different sizes", {5, 5}, {10, 10, 0}, {5, 4.25f}, {6, 11.5f, 0}, true, 7.0f * 11.0f / (12.5f * 11.0f), 4.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    float ratio = -1, sizeDiff = -1;
    EXPECT_EQ(TO_IsCoincideObj(c.centerA, c.sizeA, c.centerB, c.sizeB, &ratio, &sizeDiff), c.meet);
    EXPECT_FLOAT_EQ(ratio, c.ratio);
    EXPECT_FLOAT_EQ(sizeDiff, c.sizeDiff);
  }
}

// a = (0, 0)-(2, 2), b = (1, 1)-(3, 4): intersection 1, union 4 + 6 - 1 = 9,
// enclosing box 3 x 4 (diagonal squared 25), centres (1, 1) and (2, 2.5).
class PenalisedOverlap : public testing::Test {
 protected:
  static constexpr double kPi = 3.14159265358979323846;
  const tagMINMAXRECT32F a{0, 0, 2, 2};
  const tagMINMAXRECT32F b{1, 1, 3, 4};
  const double iou = 1.0 / 9.0;
  // The squared distance between the centres over the squared enclosing diagonal: 3.25 / 25 =
  // 0.13.
  const double centrePenalty = (1.0 + 1.5 * 1.5) / 25.0;
  // The penalty is the share of the enclosing box outside the union, 3 / 12, so the value is
  // negative, about -0.139, although the boxes overlap.
  double giouValue() const { return iou - (12.0 - 9.0) / 12.0; }
  double diouValue() const { return iou - centrePenalty; }
  double ciouValue() const {
    // The aspect term compares the arctangents of width over height, 2 / 3 for b and 2 / 2 for a,
    // and would be 0 for boxes of equal shape.
    const double v = 4.0 / (kPi * kPi) * std::pow(std::atan(2.0 / 3.0) - std::atan(1.0), 2);
    return iou - (centrePenalty + v * v / (1.0 - iou + v));
  }
  // Widths and heights are penalised separately, each squared difference over the squared
  // enclosing side: (2 - 2)² / 3² = 0 and (3 - 2)² / 4² = 1 / 16.
  double eiouValue() const { return iou - (centrePenalty + 0.0 / 9.0 + 1.0 / 16.0); }
  // The last argument, eps, is 0 so that the results can be compared with the plain formulas
  // above.
  double compute(bool g, bool d, bool c, bool e) const { return IoU_compute(a, b, g, d, c, e, 0.0); }
};

TEST_F(PenalisedOverlap, EachVariant) {
  EXPECT_DOUBLE_EQ(compute(false, false, false, false), iou);
  EXPECT_NEAR(compute(true, false, false, false), giouValue(), 1e-12);
  EXPECT_NEAR(compute(false, true, false, false), diouValue(), 1e-7);
  EXPECT_NEAR(compute(false, false, true, false), ciouValue(), 1e-6);  // single-precision arctangents
  EXPECT_NEAR(compute(false, false, false, true), eiouValue(), 1e-7);
}

TEST_F(PenalisedOverlap, FlagPrecedence) {
  struct Case {
    const char* name;
    bool g, d, c, e;
    double expected;
  };
  // The order is DIoU, CIoU, EIoU, and GIoU only when no other flag is set. DIoU and CIoU differ
  // by about 2.8e-4 for these boxes, far more than the tolerance of 1e-6, so a wrong choice is
  // noticed.
  const Case cases[] = {
      {"giou and diou give DIoU", true, true, false, false, diouValue()},
      {"diou over ciou and eiou", false, true, true, true, diouValue()},
      {"all four give DIoU", true, true, true, true, diouValue()},
      {"ciou over eiou", false, false, true, true, ciouValue()},
      {"giou with ciou gives CIoU", true, false, true, false, ciouValue()},
      {"giou with eiou gives EIoU", true, false, false, true, eiouValue()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NEAR(compute(c.g, c.d, c.c, c.e), c.expected, 1e-6);
  }
}

TEST_F(PenalisedOverlap, EpsKeepsEmptyBoxesDefined) {
  const tagMINMAXRECT32F point{5, 5, 5, 5};
  // With a positive eps the zero overlap is divided by a small number instead of by 0.
  EXPECT_EQ(IoU_compute(point, point, false, false, false, false, 1e-9), 0.0);
  EXPECT_TRUE(std::isnan(IoU_compute(point, point, false, false, false, false, 0.0)));
}

TEST(PointInBox, MarginAndFarBound) {
  struct Case {
    float px, py;
    short margin;
    bool expected;
  };
  // Because the box starts at the origin, the numbers 0, 0, 10, 10 serve both as position with
  // size and as two corners. A box elsewhere would need x + width and y + height in the corner
  // form.
  const tagRect32S box{0, 0, 10, 10};
  const Case cases[] = {
      {10, 5, 0, true},  // the far bound is x + width
      {10.5f, 5, 0, false}, {10.5f, 5, 1, true},  {-1, 5, 0, false},
      {-1, 5, 1, true},     {5, 11.5f, 1, false}, {0, 0, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.px << ", " << c.py << " margin " << c.margin);
    EXPECT_EQ(pointIsInBBOX(c.px, c.py, box, c.margin), c.expected);
    // The same box by its corners.
    EXPECT_EQ(pointIsInBBOX2({c.px, c.py}, {0, 0, 10, 10}, c.margin), c.expected);
  }
}

TEST(ClipToImage, Cases) {
  struct Case {
    const char* name;
    tagRect32S box;
    bool inside;
    tagRect32S expected;
  };
  // The result is true only when nothing had to be cut. Cutting on the left moves x and shortens
  // the width, 20 - 5 = 15, so the right edge stays in place. A box wholly to the right keeps its
  // x and gets the width 100 - 150 = -50, so after a false result the sign of the width still has
  // to be checked.
  const Case cases[] = {
      {"left overhang", {-5, 3, 20, 10}, false, {0, 3, 15, 10}},
      {"inside", {10, 10, 20, 20}, true, {10, 10, 20, 20}},
      {"exactly the image", {0, 0, 100, 100}, true, {0, 0, 100, 100}},
      {"right and bottom overhang", {90, 95, 20, 10}, false, {90, 95, 10, 5}},
      {"wholly right of the image", {150, 0, 10, 10}, false, {150, 0, -50, 10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tagRect32S out{-1, -1, -1, -1};
    EXPECT_EQ(limitInBounder(100, 100, c.box, &out), c.inside);
    EXPECT_EQ(out.x, c.expected.x);
    EXPECT_EQ(out.y, c.expected.y);
    EXPECT_EQ(out.width, c.expected.width);
    EXPECT_EQ(out.height, c.expected.height);
  }
}

TEST(BoxGap, LargerOfTheAxisGaps) {
  struct Case {
    const char* name;
    tagMINMAXRECT a, b;
    short expected;
  };
  // The gap is the larger of the two axis gaps, not the straight-line distance: the diagonal row
  // has 3 on x and 7 on y and gives 7, where the distance would be about 7.6. A result of 0 does
  // not tell touching from overlapping.
  const Case cases[] = {
      {"b to the right", {0, 0, 10, 10}, {15, 2, 20, 30}, 5},
      {"b to the left and above", {0, 0, 10, 10}, {-20, -20, -12, -5}, 12},
      {"diagonal, larger y gap", {0, 0, 10, 10}, {13, 17, 20, 30}, 7},
      {"overlapping", {0, 0, 10, 10}, {5, 5, 20, 20}, 0},
      {"touching", {0, 0, 10, 10}, {10, 0, 20, 10}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(BBOX_CalcDistOfTwoRect(c.a, c.b), c.expected);
    // Swapping the boxes must not change the gap, so each row also covers the mirrored position.
    EXPECT_EQ(BBOX_CalcDistOfTwoRect(c.b, c.a), c.expected);
  }
}

TEST(PointDistance, Euclidean) {
  EXPECT_FLOAT_EQ(distance({0, 0}, {3, 4}), 5.0f);
  EXPECT_FLOAT_EQ(distance({-1, 2}, {-1, 2}), 0.0f);
  // The differences are -5 and -12, whose signs vanish in the squares: the root of 25 + 144 is 13.
  EXPECT_FLOAT_EQ(distance({1, 1}, {-4, -11}), 13.0f);
}

}  // namespace
