/*
 * Builds 3 x 3 rotation matrices from angles in degrees and uses them to carry points between
 * camera, servo, mount base, car, local north-up-east and earth-fixed axes, with polar and
 * geodetic conversions beside them. Matrices are row-major arrays of nine doubles owned by the
 * caller and applied to column vectors, so the rightmost factor of a product acts first. Frame
 * changes come in opposite pairs: the way back multiplies the negated rotations in reverse order,
 * or subtracts the offset. No state is kept between calls, so a camera point reaches earth-fixed
 * axes by chaining the transforms one frame at a time.
 */
#include <corvina/utils/pointing_geometry.h>

#include <cmath>

#include "utils/common/angle_units.h"

namespace {

using corvina_internal::DegreesFromRadians;
using corvina_internal::kPiSingle;

// Degrees to radians use pi rounded to single precision; radians to degrees
// use the double pi. Recorded results depend on both.
double RadiansFromDegrees(double degrees) { return degrees * kPiSingle / 180.0; }

// CGCS2000 ellipsoid. The derived values are the stored ones, not
// recomputed, so that results match bit for bit.
constexpr double kSemiMajor = 6378137.0;
constexpr double kSemiMinor = 6356752.314140356;
constexpr double kE2 = 0.006694380022900792;  // first eccentricity squared
constexpr double kOneMinusE2 = 0.9933056199770992;
constexpr double kE2TimesA = 42697.67291612439;
constexpr double kSecondE2TimesB = 42841.311723667764;  // second eccentricity squared x b

tgPointXYZ AddPoint(tgPointXYZ p, tgPointXYZ q) { return {p.x + q.x, p.y + q.y, p.z + q.z}; }
tgPointXYZ SubtractPoint(tgPointXYZ p, tgPointXYZ q) { return {p.x - q.x, p.y - q.y, p.z - q.z}; }

// clang-format off
void SetRotation(double M0, double M1, double M2, double M3, double M4, double M5, double M6, double M7,
                 double M8, double* M) {
  // Row-major: M[3 * r + c] is row r, column c, the layout that RtPoint and MultiMat read.
  M[0] = M0; M[1] = M1; M[2] = M2;
  M[3] = M3; M[4] = M4; M[5] = M5;
  M[6] = M6; M[7] = M7; M[8] = M8;
}
// clang-format on

}  // namespace

// Negating the angle flips only the sine terms, which transposes the matrix. The inverse
// transforms below rely on this for Rx, Ry and Rz alike.
void Rx(double angle, double* M) {
  const double c = std::cos(RadiansFromDegrees(angle));
  const double s = std::sin(RadiansFromDegrees(angle));
  SetRotation(1, 0, 0, 0, c, s, 0, -s, c, M);
}

// In right-handed axes this turns a point counterclockwise about y, while Rx and Rz turn it
// clockwise about their axes. Ry(90) takes (1, 0, 0) to (0, 0, -1); swapping the sine signs would
// reverse azimuth and yaw in the servo transforms.
void Ry(double angle, double* M) {
  const double c = std::cos(RadiansFromDegrees(angle));
  const double s = std::sin(RadiansFromDegrees(angle));
  SetRotation(c, 0, s, 0, 1, 0, -s, 0, c, M);
}

// Rz(-30) takes (1, 0, 0) to about (0.866, 0.5, 0), which is why the transforms pass -pitch to
// raise a point toward +y.
void Rz(double angle, double* M) {
  const double c = std::cos(RadiansFromDegrees(angle));
  const double s = std::sin(RadiansFromDegrees(angle));
  SetRotation(c, s, 0, -s, c, 0, 0, 0, 1, M);
}

void eye3(double* M) { SetRotation(1, 0, 0, 0, 1, 0, 0, 0, 1, M); }

// A is m x n, B is n x p and C is m x p. C is written while A and B are still being read, so it
// must not overlap either; MultiMat33 lifts that limit for 3 x 3.
void MultiMat(const double* A, const double* B, double* C, int m, int n, int p) {
  for (int r = 0; r < m; ++r) {
    for (int c = 0; c < p; ++c) {
      double sum = 0.0;
      for (int k = 0; k < n; ++k) sum += A[r * n + k] * B[k * p + c];
      C[r * p + c] = sum;
    }
  }
}

void MultiMat33(const double* A, const double* B, double* C) {
  // A temporary lets C alias A or B.
  double product[9];
  MultiMat(A, B, product, 3, 3, 3);
  for (int i = 0; i < 9; ++i) C[i] = product[i];
}

// Forms A * (B * C). The grouping affects the last bits of the result, and D may be one of the
// inputs because MultiMat33 buffers its product.
void MultiMat333(const double* A, const double* B, const double* C, double* D) {
  double right[9];
  MultiMat33(B, C, right);
  MultiMat33(A, right, D);
}

// B must be a separate array: in place, B[1] = A[3] would destroy the A[1] that B[3] needs later.
void TransposeMat(const double* A, int rows, int cols, double* B) {
  // B has `cols` rows of `rows` elements.
  for (int i = 0; i < cols; ++i) {
    for (int j = 0; j < rows; ++j) B[i * rows + j] = A[j * cols + i];
  }
}

void AddMat(const double* A, const double* B, int n, double* C) {
  for (int i = 0; i < n; ++i) C[i] = A[i] + B[i];
}

void MultiMatScalar(double k, const double* A, double* B, int n) {
  for (int i = 0; i < n; ++i) B[i] = A[i] * k;
}

// clang-format off
tgPointXYZ RtPoint(const double* M, tgPointXYZ p) {
  return {M[0] * p.x + M[1] * p.y + M[2] * p.z,
          M[3] * p.x + M[4] * p.y + M[5] * p.z,
          M[6] * p.x + M[7] * p.y + M[8] * p.z};
}
// clang-format on

tgPointXYZ NormPoint(tgPointXYZ p) {
  // A zero vector has no direction: 0 / 0 makes the components NaN, so callers need a non-zero p.
  const double length = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
  return {p.x / length, p.y / length, p.z / length};
}

// clang-format off
void invMat3(const double* A, double* B) {
  const double det = A[0] * (A[4] * A[8] - A[5] * A[7]) - A[1] * (A[3] * A[8] - A[5] * A[6]) +
                     A[2] * (A[3] * A[7] - A[4] * A[6]);
  const double cofactor[9] = {
      A[4] * A[8] - A[5] * A[7], -(A[3] * A[8] - A[5] * A[6]), A[3] * A[7] - A[4] * A[6],
      -(A[1] * A[8] - A[2] * A[7]), A[0] * A[8] - A[2] * A[6], -(A[0] * A[7] - A[1] * A[6]),
      A[1] * A[5] - A[2] * A[4], -(A[0] * A[5] - A[2] * A[3]), A[0] * A[4] - A[1] * A[3],
  };
  for (int i = 0; i < 9; ++i) B[i] = cofactor[i] / det;
}
// clang-format on

void RMirror(tgPointXYZ n, double* M) {
  // I - 2nn^T reflects through the plane normal to n, provided n has unit length. For n = (0, 1,
  // 0) it negates y and keeps x and z.
  const double v[3] = {n.x, n.y, n.z};
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) M[3 * r + c] = (r == c ? 1.0 : 0.0) - 2.0 * v[r] * v[c];
  }
}

// Rodrigues' formula: I + sin(t) K + (1 - cos(t)) K^2, with K the cross-product matrix of the unit
// axis. It turns counterclockwise, so 90 degrees about z takes (1, 0, 0) to (0, 1, 0), the
// opposite sense to Rz(90). The axis needs no unit length but must not be zero.
void rotationVectorToMatrix(tgPointXYZ axis, float angle, double* M) {
  const tgPointXYZ k = NormPoint(axis);
  const float t = angle * 3.1415927f / 180.0f;
  const double s = std::sin(t);
  const double c = std::cos(t);
  const double K[9] = {0, -k.z, k.y, k.z, 0, -k.x, -k.y, k.x, 0};
  double KK[9];
  MultiMat33(K, K, KK);
  double I[9];
  eye3(I);
  double sinK[9];
  double versineKK[9];
  MultiMatScalar(s, K, sinK, 9);
  MultiMatScalar(1.0 - c, KK, versineKK, 9);
  AddMat(I, sinK, 9, M);
  // Adding into M is fine because AddMat reads and writes the same index at each step.
  AddMat(M, versineKK, 9, M);
}

tgPointXYZ getXYZFromPole(tgPointPole pole) {
  // A distance below 10 is replaced by 10000, so the direction still gives a distant point.
  const double d = pole.distance < 10 ? 10000.0 : pole.distance;
  const double y = d * std::sin(RadiansFromDegrees(pole.pitch));
  // The horizontal part comes from Pythagoras and is never negative. Distance 100 at pitch 30
  // gives y = 50 and h of about 86.6, which azimuth then splits from +x toward +z.
  const double h = std::sqrt(d * d - y * y);
  return {h * std::cos(RadiansFromDegrees(pole.azimuth)), y, h * std::sin(RadiansFromDegrees(pole.azimuth))};
}

// Pitch is measured from the x-z plane toward +y. The origin has no pitch, since the asin argument
// divides by r.
tgPointPole getPoleFromXYZ(tgPointXYZ p) {
  const double r = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
  return {DegreesFromRadians(std::asin(p.y / r)), DegreesFromRadians(std::atan2(p.z, p.x)), r};
}

tgPointXYZ getXYZFromPole_withHeight(tgPointPole pole, int height) {
  // The line of sight must point at least one degree downward; otherwise the origin is returned.
  // This also keeps the sine below away from zero.
  if (pole.pitch > -1) return {0, 0, 0};
  // Slant range from the height above the target: 100 at pitch -30 gives 200, and the resulting y
  // is about -100.
  const float d = static_cast<float>(height / std::sin(RadiansFromDegrees(-pole.pitch)));
  return getXYZFromPole({pole.pitch, pole.azimuth, d});
}

tgPointXYZ getXYZFromBLH(tgPointBLH blh) {
  const double sinB = std::sin(RadiansFromDegrees(blh.B));
  const double cosB = std::cos(RadiansFromDegrees(blh.B));
  // Radius of curvature in the prime vertical, from the ellipsoid normal's length down to the
  // polar axis; it equals kSemiMajor at the equator.
  const double N = kSemiMajor / std::sqrt(1 - kE2 * sinB * sinB);
  return {(N + blh.H) * cosB * std::cos(RadiansFromDegrees(blh.L)),
          (N + blh.H) * cosB * std::sin(RadiansFromDegrees(blh.L)), (N * kOneMinusE2 + blh.H) * sinB};
}

tgPointBLH getBLHFromXYZ(tgPointXYZ p) {
  const double rho = std::sqrt(p.x * p.x + p.y * p.y);
  // Bowring's method: the reduced latitude u gives a close first latitude B0 without iterating.
  const double u = std::atan(p.z * kSemiMajor / (rho * kSemiMinor));
  const double B0 =
      std::atan((p.z + kSecondE2TimesB * std::pow(std::sin(u), 3)) / (rho - kE2TimesA * std::pow(std::cos(u), 3)));
  const double sinB0 = std::sin(B0);
  const double N = kSemiMajor / std::sqrt(1 - kE2 * sinB0 * sinB0);
  const double L = std::atan2(p.y, p.x);
  // Raising z by e^2 N sin(B0) measures from where the normal meets the polar axis, so the
  // distance to the point is N + H.
  const double lifted = p.z + kE2 * N * sinB0;
  const double H = std::sqrt(rho * rho + lifted * lifted) - N;
  // The latitude is computed again now that H is known, so this B, not B0, is returned.
  const double B = std::atan((p.z / rho) / (1 - kE2 * N / (N + H)));
  return {DegreesFromRadians(B), DegreesFromRadians(L), H};
}

// The point holds north in x, up in y and east in z. Ry(-90) reorders the axes, Rx(-B) tilts by
// latitude and Rz(90 - L) turns to the longitude. At B = 0, L = 0, up becomes +x, east +y and
// north +z.
tgPointXYZ getCGCSXYZFromNUEXYZ(tgPointXYZ point, tgPointXYZ station) {
  const tgPointBLH site = getBLHFromXYZ(station);
  double zL[9], xB[9], yUp[9], partial[9], R[9];
  Rz(90 - site.L, zL);
  Rx(-site.B, xB);
  Ry(-90, yUp);
  MultiMat33(zL, xB, partial);
  MultiMat33(partial, yUp, R);
  return AddPoint(RtPoint(R, point), station);
}

// Subtracts the station before rotating, since R acts on offsets from it; the factors undo the
// opposite transform from last to first.
tgPointXYZ getNUEXYZFromCGCSXYZ(tgPointXYZ point, tgPointXYZ station) {
  const tgPointBLH site = getBLHFromXYZ(station);
  double yUp[9], xB[9], zL[9], partial[9], R[9];
  Ry(90, yUp);
  Rx(site.B, xB);
  Rz(site.L - 90, zL);
  MultiMat33(yUp, xB, partial);
  MultiMat33(partial, zL, R);
  return RtPoint(R, SubtractPoint(point, station));
}

// Pitch acts first, then azimuth. A point (d, 0, 0) on the camera's x axis lands where
// getXYZFromPole puts the same angles and distance.
tgPointXYZ getEOServoXYZFromEOCamXYZ(tgPointXYZ point, double pitch, double azimuth) {
  double turn[9], raise[9], R[9];
  Ry(-azimuth, turn);
  Rz(-pitch, raise);
  MultiMat33(turn, raise, R);
  return RtPoint(R, point);
}

tgPointXYZ getEOCamXYZFromEOServoXYZ(tgPointXYZ point, double pitch, double azimuth) {
  double lower[9], unturn[9], R[9];
  Rz(pitch, lower);
  Ry(azimuth, unturn);
  MultiMat33(lower, unturn, R);
  return RtPoint(R, point);
}

// Roll acts first, then pitch, then yaw; the order matters because rotations about different axes
// do not commute.
tgPointXYZ getEOBaseXYZFromEOServoXYZ(tgPointXYZ point, double yaw, double pitch, double roll) {
  double yawM[9], pitchM[9], rollM[9], R[9];
  Ry(-yaw, yawM);
  Rz(-pitch, pitchM);
  Rx(-roll, rollM);
  MultiMat333(yawM, pitchM, rollM, R);
  return RtPoint(R, point);
}

tgPointXYZ getEOServoXYZFromEOBaseXYZ(tgPointXYZ point, double yaw, double pitch, double roll) {
  double rollM[9], pitchM[9], yawM[9], R[9];
  Rx(roll, rollM);
  Rz(pitch, pitchM);
  Ry(yaw, yawM);
  MultiMat333(rollM, pitchM, yawM, R);
  return RtPoint(R, point);
}

tgPointXYZ getCarXYZFromEOBaseXYZ(tgPointXYZ point, double dx, double dy, double dz) {
  return AddPoint(point, {dx, dy, dz});
}

tgPointXYZ getEOBaseXYZFromCarXYZ(tgPointXYZ point, double dx, double dy, double dz) {
  return SubtractPoint(point, {dx, dy, dz});
}

// The car's attitude turns a point the way the servo's mounting angles do.
tgPointXYZ getCarNUEXYZFromCarXYZ(tgPointXYZ point, double yaw, double pitch, double roll) {
  return getEOBaseXYZFromEOServoXYZ(point, yaw, pitch, roll);
}

// Must stay the inverse of getCarNUEXYZFromCarXYZ: same angles, same yaw, pitch, roll argument
// order.
tgPointXYZ getCarXYZFromCarNUEXYZ(tgPointXYZ point, double yaw, double pitch, double roll) {
  return getEOServoXYZFromEOBaseXYZ(point, yaw, pitch, roll);
}
