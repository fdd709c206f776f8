#include <corvina/utils/pointing_geometry.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

// Degrees become radians with pi rounded to single precision and come back
// with the double pi, so an angle that goes through the trigonometry and back
// grows by this factor.
constexpr double kPiSingle = 3.1415927410125732;
constexpr double kPi = 3.141592653589793;
constexpr double kDegreeRoundTrip = kPiSingle / kPi;

void ExpectPointNear(tgPointXYZ actual, tgPointXYZ expected, double tolerance) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

double length(tgPointXYZ p) { return std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z); }

TEST(Rotations, SignConventions) {
  using Builder = void (*)(double, double*);
  struct Case {
    const char* name;
    Builder build;
    double angle;
    tgPointXYZ in;
    tgPointXYZ expected;
  };
  const Case cases[] = {
      {"Rz(90) turns x to -y", Rz, 90, {1, 0, 0}, {0, -1, 0}},
      {"Rz(90) turns +y toward +x", Rz, 90, {0, 1, 0}, {1, 0, 0}},
      {"Ry(90) turns +x toward -z", Ry, 90, {1, 0, 0}, {0, 0, -1}},
      {"Rx(90) turns +y toward -z", Rx, 90, {0, 1, 0}, {0, 0, -1}},
      {"Rz(-30) raises x by 30 of pitch", Rz, -30, {1, 0, 0}, {std::cos(kPi / 6), 0.5, 0}},
      {"Ry(-30) turns x by 30 of azimuth", Ry, -30, {1, 0, 0}, {std::cos(kPi / 6), 0, 0.5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    double M[9];
    c.build(c.angle, M);
    // Within the rounding of the single-precision pi.
    ExpectPointNear(RtPoint(M, c.in), c.expected, 1e-6);
  }
}

TEST(MatrixOps, MultiMatMatchesBruteForceOnRectangularShapes) {
  struct Shape {
    int m, n, p;
  };
  for (const Shape s : {Shape{2, 3, 4}, Shape{1, 5, 1}, Shape{4, 1, 3}, Shape{3, 3, 3}}) {
    SCOPED_TRACE(testing::Message() << s.m << "x" << s.n << " by " << s.n << "x" << s.p);
    std::vector<double> A(s.m * s.n), B(s.n * s.p), C(s.m * s.p, -1.0);
    for (size_t i = 0; i < A.size(); ++i) A[i] = 0.5 * i - 1.0;
    for (size_t i = 0; i < B.size(); ++i) B[i] = 2.0 - 0.25 * i;
    MultiMat(A.data(), B.data(), C.data(), s.m, s.n, s.p);
    for (int r = 0; r < s.m; ++r) {
      for (int c = 0; c < s.p; ++c) {
        double expected = 0;
        for (int k = 0; k < s.n; ++k) expected += A[r * s.n + k] * B[k * s.p + c];
        EXPECT_DOUBLE_EQ(C[r * s.p + c], expected) << r << "," << c;
      }
    }
  }
}

TEST(MatrixOps, MultiMatDegenerateSizes) {
  const double A[4] = {1, 2, 3, 4};
  double C[4] = {7, 7, 7, 7};
  MultiMat(A, A, C, 0, 2, 2);
  MultiMat(A, A, C, 2, 2, -1);
  for (double v : C) EXPECT_EQ(v, 7);  // nothing written
  MultiMat(A, A, C, 2, 0, 2);
  for (double v : C) EXPECT_EQ(v, 0);  // an empty inner sum
}

// The naive index pattern reads A[j * cols + i] for i < rows, which for a
// wide matrix runs past its end. The sentinel after the input must never
// reach the output.
TEST(MatrixOps, TransposeRectangularStaysInsideInput) {
  struct Shape {
    int rows, cols;
  };
  for (const Shape s : {Shape{2, 3}, Shape{3, 2}, Shape{1, 4}, Shape{4, 1}, Shape{3, 3}}) {
    SCOPED_TRACE(testing::Message() << s.rows << "x" << s.cols);
    const int n = s.rows * s.cols;
    std::vector<double> A(n + 8, std::numeric_limits<double>::quiet_NaN());
    for (int i = 0; i < n; ++i) A[i] = i + 1;
    std::vector<double> B(n + 8, -1.0);
    TransposeMat(A.data(), s.rows, s.cols, B.data());
    for (int r = 0; r < s.rows; ++r) {
      for (int c = 0; c < s.cols; ++c) EXPECT_EQ(B[c * s.rows + r], A[r * s.cols + c]) << r << "," << c;
    }
    for (int i = n; i < n + 8; ++i) EXPECT_EQ(B[i], -1.0) << "written past the output at " << i;
  }
}

TEST(MatrixOps, InverseIsTransposedInverse) {
  double R[9], B[9];
  Rz(30, R);
  invMat3(R, B);
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(B[i], R[i], 1e-15) << i;

  // For a general matrix, B^T x A is the identity.
  const double A[9] = {2, -1, 0.5, 1, 3, -2, 0, 1, 4};
  invMat3(A, B);
  double Bt[9], product[9];
  TransposeMat(B, 3, 3, Bt);
  MultiMat33(Bt, A, product);
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(product[3 * r + c], r == c ? 1.0 : 0.0, 1e-14) << r << "," << c;
  }
}

TEST(MatrixOps, MirrorReflectsAcrossPlaneOfNormal) {
  const double h = std::sqrt(0.5);
  double M[9];
  RMirror({h, h, 0}, M);
  ExpectPointNear(RtPoint(M, {h, h, 0}), {-h, -h, 0}, 1e-15);  // the normal flips
  ExpectPointNear(RtPoint(M, {-h, h, 0}), {-h, h, 0}, 1e-15);  // the plane stays
  ExpectPointNear(RtPoint(M, {0, 0, 1}), {0, 0, 1}, 1e-15);
  ExpectPointNear(RtPoint(M, {1, 0, 0}), {0, -1, 0}, 1e-15);
}

TEST(Rodrigues, AxisLengthDoesNotMatterAndZAxisIsRzOfMinusAngle) {
  double unit[9], doubled[9], rz[9];
  rotationVectorToMatrix({0, 0, 1}, 40.0f, unit);
  rotationVectorToMatrix({0, 0, 2}, 40.0f, doubled);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(unit[i], doubled[i]) << i;
  Rz(-40, rz);
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(unit[i], rz[i], 1e-7) << i;  // single-precision sine and cosine

  // A skew axis: the axis is fixed and a perpendicular vector turns by the angle.
  double M[9];
  rotationVectorToMatrix({1, 0, 1}, 90.0f, M);
  const double h = std::sqrt(0.5);
  ExpectPointNear(RtPoint(M, {h, 0, h}), {h, 0, h}, 1e-7);
  ExpectPointNear(RtPoint(M, {0, 1, 0}), {-h, 0, h}, 1e-7);  // k x (0, 1, 0)
}

TEST(PolePoints, DistanceBelowTenBecomesTenThousand) {
  ExpectPointNear(getXYZFromPole({0, 0, 5}), {10000, 0, 0}, 0);
  ExpectPointNear(getXYZFromPole({0, 0, 10}), {10, 0, 0}, 0);
}

TEST(PolePoints, AzimuthComesBackInMinus180To180) {
  const tgPointPole pole = getPoleFromXYZ({-1, 0, -1});
  EXPECT_NEAR(pole.azimuth, -135, 1e-12);
  EXPECT_NEAR(pole.pitch, 0, 1e-12);
  EXPECT_NEAR(pole.distance, std::sqrt(2.0), 1e-15);
}

TEST(PolePoints, RoundTripScalesAnglesByPiRatio) {
  const tgPointPole cases[] = {{10, 30, 100}, {-45, -120, 2500}, {80, 179, 12}, {0, -90, 1e6}};
  for (const tgPointPole& c : cases) {
    SCOPED_TRACE(testing::Message() << c.pitch << ", " << c.azimuth);
    const tgPointXYZ p = getXYZFromPole(c);
    EXPECT_NEAR(length(p), c.distance, 1e-9 * c.distance);
    const tgPointPole back = getPoleFromXYZ(p);
    EXPECT_NEAR(back.pitch, c.pitch * kDegreeRoundTrip, 1e-10);
    EXPECT_NEAR(back.azimuth, c.azimuth * kDegreeRoundTrip, 1e-10);
    EXPECT_NEAR(back.distance, c.distance, 1e-9 * c.distance);
  }
}

TEST(PolePoints, GroundPointBelowLineOfSight) {
  ExpectPointNear(getXYZFromPole_withHeight({-0.5, 20, 0}, 100), {0, 0, 0}, 0);
  ExpectPointNear(getXYZFromPole_withHeight({-0.999, 20, 0}, 100), {0, 0, 0}, 0);

  // 100 below at 30 degrees down: 200 along the line of sight.
  const tgPointXYZ p = getXYZFromPole_withHeight({-30, 60, 0}, 100);
  EXPECT_NEAR(length(p), 200, 1e-4);  // the distance is rounded to float
  EXPECT_NEAR(p.y, -100, 1e-4);
  EXPECT_NEAR(std::atan2(p.z, p.x) / kPi * 180, 60, 1e-5);
  // One degree down still counts; the ground then lies far away.
  EXPECT_GT(length(getXYZFromPole_withHeight({-1, 0, 0}, 100)), 5000);
}

TEST(Geodetic, EquatorAndPole) {
  const double a = 6378137.0;
  const double b = 6356752.314140356;
  // A right angle through the single-precision pi has a cosine of about
  // -4.4e-8, which puts "90 degrees" some 28 cm past the axis.
  const double cosRight = std::cos(kPiSingle * 90 / 180);
  ExpectPointNear(getXYZFromBLH({0, 0, 0}), {a, 0, 0}, 0);
  ExpectPointNear(getXYZFromBLH({0, 90, 10}), {(a + 10) * cosRight, a + 10, 0}, 1e-6);
  // At the pole the prime vertical radius is a^2 / b.
  ExpectPointNear(getXYZFromBLH({90, 0, 0}), {a * a / b * cosRight, 0, b}, 1e-6);
}

// Back from Earth-centred coordinates the angles carry the pi ratio; that
// apart, one Bowring step reproduces the point to well below a millimetre
// (1e-9 degrees is about 0.1 mm on the ground).
TEST(Geodetic, BLHRoundTrip) {
  const tgPointBLH cases[] = {{0, 0, 0},          {30.5, 114.25, 50}, {-33.9, 151.2, 1200}, {45, -75, 8848},
                              {69.6, 18.9, -100}, {-80, -179.5, 300}, {1e-3, 0.5, 20000}};
  for (const tgPointBLH& c : cases) {
    SCOPED_TRACE(testing::Message() << c.B << ", " << c.L << ", " << c.H);
    const tgPointBLH back = getBLHFromXYZ(getXYZFromBLH(c));
    EXPECT_NEAR(back.B, c.B * kDegreeRoundTrip, 1e-9);
    EXPECT_NEAR(back.L, c.L * kDegreeRoundTrip, 1e-9);
    EXPECT_NEAR(back.H, c.H, 1e-4);
  }
}

TEST(LocalFrame, NorthUpEastAtTheOriginMeridian) {
  const tgPointXYZ station = getXYZFromBLH({0, 0, 0});
  const struct {
    const char* name;
    tgPointXYZ nue;
    tgPointXYZ offset;
  } cases[] = {
      {"north to +Z", {1000, 0, 0}, {0, 0, 1000}},
      {"up to +X", {0, 1000, 0}, {1000, 0, 0}},
      {"east to +Y", {0, 0, 1000}, {0, 1000, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const tgPointXYZ ecef = getCGCSXYZFromNUEXYZ(c.nue, station);
    // 1000 times the cosine of a right angle through the single-precision pi.
    ExpectPointNear({ecef.x - station.x, ecef.y - station.y, ecef.z - station.z}, c.offset, 1e-4);
  }
}

TEST(LocalFrame, RoundTrip) {
  const tgPointBLH stations[] = {{30.5, 114.25, 50}, {-60, -45, 0}, {89, 10, 3000}};
  const tgPointXYZ points[] = {{1500, -20, 800}, {-3, 4, -5}, {0, 12000, 0}};
  for (const tgPointBLH& s : stations) {
    const tgPointXYZ station = getXYZFromBLH(s);
    for (const tgPointXYZ& p : points) {
      SCOPED_TRACE(testing::Message() << "station " << s.B << ", " << s.L << "; point " << p.x << ", " << p.y);
      const tgPointXYZ ecef = getCGCSXYZFromNUEXYZ(p, station);
      EXPECT_NEAR(length({ecef.x - station.x, ecef.y - station.y, ecef.z - station.z}), length(p), 1e-6);
      ExpectPointNear(getNUEXYZFromCGCSXYZ(ecef, station), p, 1e-6);
    }
  }
}

TEST(SightChain, EachPairIsAnInverse) {
  using Three = tgPointXYZ (*)(tgPointXYZ, double, double, double);
  using Two = tgPointXYZ (*)(tgPointXYZ, double, double);
  const tgPointXYZ p = {120.5, -33.25, 48};
  const struct {
    const char* name;
    Three forward, back;
  } threes[] = {
      {"servo to EO base", getEOBaseXYZFromEOServoXYZ, getEOServoXYZFromEOBaseXYZ},
      {"car to car NUE", getCarNUEXYZFromCarXYZ, getCarXYZFromCarNUEXYZ},
      {"EO base to car", getCarXYZFromEOBaseXYZ, getEOBaseXYZFromCarXYZ},
  };
  for (const auto& c : threes) {
    SCOPED_TRACE(c.name);
    const tgPointXYZ there = c.forward(p, 35, -12, 7.5);
    EXPECT_GT(length({there.x - p.x, there.y - p.y, there.z - p.z}), 1.0);  // it does move the point
    ExpectPointNear(c.back(there, 35, -12, 7.5), p, 1e-11);
    ExpectPointNear(c.forward(c.back(p, 35, -12, 7.5), 35, -12, 7.5), p, 1e-11);
  }
  const struct {
    const char* name;
    Two forward, back;
  } twos[] = {{"camera to servo", getEOServoXYZFromEOCamXYZ, getEOCamXYZFromEOServoXYZ}};
  for (const auto& c : twos) {
    SCOPED_TRACE(c.name);
    ExpectPointNear(c.back(c.forward(p, 20, -140), 20, -140), p, 1e-11);
    ExpectPointNear(c.forward(c.back(p, 20, -140), 20, -140), p, 1e-11);
  }
}

TEST(SightChain, BoresightLeavesCameraWithServoAngles) {
  const struct { double pitch, azimuth; } cases[] = {{10, 30}, {-25, 135}, {60, -170}, {0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.pitch << ", " << c.azimuth);
    const tgPointPole pole = getPoleFromXYZ(getEOServoXYZFromEOCamXYZ({1, 0, 0}, c.pitch, c.azimuth));
    EXPECT_NEAR(pole.pitch, c.pitch * kDegreeRoundTrip, 1e-12);
    EXPECT_NEAR(pole.azimuth, c.azimuth * kDegreeRoundTrip, 1e-12);
  }
}

}  // namespace
