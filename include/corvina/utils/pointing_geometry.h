// Pointing geometry of a camera on a servo: 3 x 3 rotations and matrix
// helpers, polar ("pole") and Cartesian points, geodetic and Earth-centred
// coordinates on the CGCS2000 ellipsoid, the local North-Up-East frame and
// the frame chain of an electro-optical sight (camera, servo, EO base, car,
// car NUE).
//
// Every Cartesian frame here uses one axis convention: x points to azimuth 0
// (north, or the boresight), y up, z to azimuth 90 (east, or the right).
// Angles are degrees at every interface. Degrees become radians by
// multiplying with pi rounded to single precision and dividing by 180;
// radians become degrees by dividing by pi and multiplying by 180. Callers
// compare these results bit for bit, so that rounding is part of the result.
//
// A 3 x 3 matrix is 9 doubles in row-major order (row r, column c at 3r + c),
// owned by the caller. No function allocates or reports errors.
#ifndef CORVINA_POINTING_GEOMETRY_H
#define CORVINA_POINTING_GEOMETRY_H

#include <cstddef>

#include <corvina/utils/records.h>

// Geodetic point: latitude and longitude in degrees, height above the
// ellipsoid in metres.
struct tgPointBLH {
  double B;
  double L;
  double H;
};

static_assert(sizeof(tgPointBLH) == 24 && offsetof(tgPointBLH, L) == 8 && offsetof(tgPointBLH, H) == 16,
              "geodetic point layout");

// Rotations about x, y and z. Rz of a positive angle turns +y toward +x,
// Ry of a positive angle turns +x toward -z; so Rz(-t) raises a vector on x
// by t degrees of pitch and Ry(-t) turns it by t degrees of azimuth.
void Rx(double angle, double* M);
void Ry(double angle, double* M);
void Rz(double angle, double* M);

void eye3(double* M);

// C (m x p) = A (m x n) x B (n x p). Writes nothing when m or p is 0 or less
// and zeros when n is 0 or less.
void MultiMat(const double* A, const double* B, double* C, int m, int n, int p);
void MultiMat33(const double* A, const double* B, double* C);
// D = A x (B x C), the right pair multiplied first.
void MultiMat333(const double* A, const double* B, const double* C, double* D);
// B (cols x rows) = transpose of A (rows x cols).
void TransposeMat(const double* A, int rows, int cols, double* B);
void AddMat(const double* A, const double* B, int n, double* C);
void MultiMatScalar(double k, const double* A, double* B, int n);

tgPointXYZ RtPoint(const double* M, tgPointXYZ p);
tgPointXYZ NormPoint(tgPointXYZ p);

// Element (r, c) of B is the cofactor of A(r, c) over det(A): the transpose
// of the inverse, which for a rotation is the rotation itself. No check for a
// singular A.
void invMat3(const double* A, double* B);

// Reflection I - 2 n n^T; n is taken as given, not normalised.
void RMirror(tgPointXYZ n, double* M);

// Rodrigues rotation about `axis` (any length) by `angle` degrees, the angle
// and its sine and cosine in single precision. Axis (0, 0, 1) gives Rz(-angle).
void rotationVectorToMatrix(tgPointXYZ axis, float angle, double* M);

// Pole to point; a distance below 10 is taken as 10000.
tgPointXYZ getXYZFromPole(tgPointPole pole);
// Point to pole; azimuth in -180 .. 180.
tgPointPole getPoleFromXYZ(tgPointXYZ p);
// The ground point `height` below the sight along a line of sight that looks
// down by more than one degree; (0, 0, 0) otherwise.
tgPointXYZ getXYZFromPole_withHeight(tgPointPole pole, int height);

// Geodetic to Earth-centred, Earth-fixed, and back (one Bowring step).
tgPointXYZ getXYZFromBLH(tgPointBLH blh);
tgPointBLH getBLHFromXYZ(tgPointXYZ p);

// A point in the NUE frame whose origin is the Earth-centred `station`, to
// Earth-centred coordinates, and back.
tgPointXYZ getCGCSXYZFromNUEXYZ(tgPointXYZ point, tgPointXYZ station);
tgPointXYZ getNUEXYZFromCGCSXYZ(tgPointXYZ point, tgPointXYZ station);

// The sight's frame chain; each pair is an exact inverse.
tgPointXYZ getEOServoXYZFromEOCamXYZ(tgPointXYZ point, double pitch, double azimuth);
tgPointXYZ getEOCamXYZFromEOServoXYZ(tgPointXYZ point, double pitch, double azimuth);
tgPointXYZ getEOBaseXYZFromEOServoXYZ(tgPointXYZ point, double yaw, double pitch, double roll);
tgPointXYZ getEOServoXYZFromEOBaseXYZ(tgPointXYZ point, double yaw, double pitch, double roll);
tgPointXYZ getCarXYZFromEOBaseXYZ(tgPointXYZ point, double dx, double dy, double dz);
tgPointXYZ getEOBaseXYZFromCarXYZ(tgPointXYZ point, double dx, double dy, double dz);
tgPointXYZ getCarNUEXYZFromCarXYZ(tgPointXYZ point, double yaw, double pitch, double roll);
tgPointXYZ getCarXYZFromCarNUEXYZ(tgPointXYZ point, double yaw, double pitch, double roll);

#endif  // CORVINA_POINTING_GEOMETRY_H
