/*
 * Converts target directions between image pixels, the device's own pole coordinates and
 * stabilised pole coordinates, with angles in degrees. Device pole is the hub: conversions between
 * pixel and stable pole go through it, so both camera models are handled in one place per
 * direction. A zero camera.mirrorModel selects a linear degrees-per-pixel model followed by the
 * servo rotation. Any other value selects a pinhole ray carried through four mirrors, whose
 * combined matrix is rebuilt from the servo angles. Each forward path has a reverse that undoes
 * its steps in the opposite order, so a change to one side needs the matching change on the other.
 */
#include <corvina/utils/image_projection.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include <corvina/utils/pointing_geometry.h>
#include "utils/common/checked_arithmetic.h"

#include "utils/common/angle_units.h"

namespace {

using corvina_internal::DegreesFromRadians;
using corvina_internal::kPi;
using corvina_internal::kPiSingle;

constexpr double kHalfSqrt2 = 0.7071067811865475;

// The mirror model takes its sines and cosines in single precision.
float RadiansFromDegreesSingle(float degrees) { return degrees * static_cast<float>(kPiSingle) / 180.0f; }

// Optical centre; the halves truncate toward zero. Summed in 64 bits and held
// within int, so that offsets near the int32 limits do not overflow.
int OpticalCentre(int32_t offset, int32_t size) {
  // An offset of 10 with a size of 641 gives 10 + 320 = 330.
  const int64_t centre = int64_t{offset} + size / 2;
  return static_cast<int>(std::clamp<int64_t>(centre, INT32_MIN, INT32_MAX));
}
int CentreX(const tgCameraParam& camera) { return OpticalCentre(camera.offsetX, camera.imageWidth); }
int CentreY(const tgCameraParam& camera) { return OpticalCentre(camera.offsetY, camera.imageHeight); }

// Degrees per pixel of the angle model.
float AnglePerPixel(const tgCameraParam& camera) {
  // The division by 1000 means pixelSize is in thousandths of the focalLength unit. A pixelSize of
  // 15 and a focalLength of 100 give 0.00015 radians, about 0.0086 degrees. Both must be non-zero,
  // because the reverse path divides by this result.
  const float quotient = (camera.pixelSize / camera.focalLength) / 1000.0f;
  return static_cast<float>(quotient * 180.0 / kPi);
}

// Focal length in pixels.
float FocalPixels(const tgCameraParam& camera) { return 1000.0f * camera.focalLength / camera.pixelSize; }

// Rotation of `angle` degrees about y that the mirror train uses for its
// first and fourth mirrors: rows (c, 0, -s), (0, 1, 0), (s, 0, c).
void MirrorYawMatrix(float angle, double* M) {
  // The float argument selects the single-precision cosine; storing it as double adds no accuracy.
  const double c = std::cos(RadiansFromDegreesSingle(angle));
  const double s = std::sin(RadiansFromDegreesSingle(angle));
  const double rows[9] = {c, 0, -s, 0, 1, 0, s, 0, c};
  for (int i = 0; i < 9; ++i) M[i] = rows[i];
}

// Both ends count as inside, and a value that is not a number is outside.
bool Within(double value, double low, double high) { return low <= value && value <= high; }

}  // namespace

// An axis is tested only when both of its limits are non-zero; a zero in either one switches that
// axis off. Limits are compared as plain numbers with no wrap at 360, so low must not exceed high.
bool bTargetInScanFov(tagAngle32F angle, tgPointPole low, tgPointPole high) {
  bool inside = true;
  if (high.pitch != 0 && low.pitch != 0) inside = Within(angle.pitch, low.pitch, high.pitch);
  if (high.azimuth != 0 && low.azimuth != 0 && !Within(angle.azimuth, low.azimuth, high.azimuth)) inside = false;
  return inside;
}

// The mounting offset is applied between the two rotations, while the point is in body axes.
// Moving it before the attitude step or after the setup rotation would shift the point along the
// wrong axes.
tgPointPole getDevicePoleFromStablePole(tgPointPole stable, tgEulerRPY attitude, tgDeviceSetupError setupError) {
  const tgPointXYZ body = getCarXYZFromCarNUEXYZ(getXYZFromPole(stable), attitude.yaw, attitude.pitch, attitude.roll);
  const tgPointXYZ base = getEOBaseXYZFromCarXYZ(body, setupError.dx, setupError.dy, setupError.dz);
  return getPoleFromXYZ(getEOServoXYZFromEOBaseXYZ(base, setupError.yaw, setupError.pitch, setupError.roll));
}

// Undoes the stable-to-device steps last to first: setup rotation, mounting offset, then attitude.
tgPointPole getStablePoleFromDevicePole(tgPointPole device, tgEulerRPY attitude, tgDeviceSetupError setupError) {
  const tgPointXYZ base =
      getEOBaseXYZFromEOServoXYZ(getXYZFromPole(device), setupError.yaw, setupError.pitch, setupError.roll);
  const tgPointXYZ body = getCarXYZFromEOBaseXYZ(base, setupError.dx, setupError.dy, setupError.dz);
  return getPoleFromXYZ(getCarNUEXYZFromCarXYZ(body, attitude.yaw, attitude.pitch, attitude.roll));
}

tgPointPole getDevicePoleFromImagePos(tagPoint32F pixel, tgCameraParam camera, tgServoParam servo) {
  const int cx = CentreX(camera);
  const int cy = CentreY(camera);
  if (camera.mirrorModel != 0) {
    // The mirror model takes whole pixels; a position without one (not a
    // number, infinite or beyond int) has no direction.
    if (!corvina_internal::TruncatesToInt(pixel.x) || !corvina_internal::TruncatesToInt(pixel.y)) {
      // Both angles become not-a-number, so callers have to test for that before using the
      // direction.
      const double none = std::numeric_limits<double>::quiet_NaN();
      return {none, none, 0.0};
    }
    // The cast drops the fraction, so 320.9 is projected as 320. The servo angles go in as azimuth
    // then pitch here, but as pitch then azimuth in the angle model's calls below.
    return PMS_ProjectPixelToWorld(static_cast<int>(pixel.x), static_cast<int>(pixel.y), servo.azimuth, servo.pitch,
                                   servo.mirrorYaw, servo.mirrorTilt, FocalPixels(camera), cx, cy);
  }
  const float k = AnglePerPixel(camera);
  // Rows grow downward while pitch grows upward, hence centre minus pixel. With cy = 256, y = 156
  // and k = 0.0086 the pitch is 0.86 degrees.
  const float up = (static_cast<float>(cy) - pixel.y) * k;
  const float right = (pixel.x - static_cast<float>(cx)) * k;
  // A pixel fixes only a direction, so a constant distance supplies the point that the servo
  // rotation needs.
  const tgPointXYZ sight = getXYZFromPole({up, right, 10000.0});
  return getPoleFromXYZ(getEOServoXYZFromEOCamXYZ(sight, servo.pitch, servo.azimuth));
}

tagPoint32F getImagePosFromDevicePole(tgPointPole device, tgCameraParam camera, tgServoParam servo) {
  const int cx = CentreX(camera);
  const int cy = CentreY(camera);
  if (camera.mirrorModel != 0) {
    double train[9];
    double inverse[9];
    PMS_MultiRefMat(servo.azimuth, servo.pitch, servo.mirrorYaw, servo.mirrorTilt, train);
    // The train is a product of reflections, hence orthogonal, and its transpose serves as its
    // inverse.
    TransposeMat(train, 3, 3, inverse);
    const tgPointXYZ pixel = PMS_ProjectWorldToPixel(
        static_cast<float>(device.azimuth), static_cast<float>(device.pitch), inverse, FocalPixels(camera), cx, cy);
    return {static_cast<float>(pixel.x), static_cast<float>(pixel.y)};
  }
  const float k = AnglePerPixel(camera);
  const tgPointPole sight =
      getPoleFromXYZ(getEOCamXYZFromEOServoXYZ(getXYZFromPole(device), servo.pitch, servo.azimuth));
  // Inverts the two linear offsets of the pixel-to-pole path; the fraction of a pixel is kept.
  return {static_cast<float>(sight.azimuth / k + cx), static_cast<float>(cy - sight.pitch / k)};
}

tgPointPole getStablePoleFromImagePos(tagPoint32F pixel, tgCameraParam camera, tgServoParam servo, tgEulerRPY attitude,
                                      tgDeviceSetupError setupError) {
  return getStablePoleFromDevicePole(getDevicePoleFromImagePos(pixel, camera, servo), attitude, setupError);
}

tagPoint32F getImagePosFromStablePole(tgPointPole stable, tgCameraParam camera, tgServoParam servo, tgEulerRPY attitude,
                                      tgDeviceSetupError setupError) {
  return getImagePosFromDevicePole(getDevicePoleFromStablePole(stable, attitude, setupError), camera, servo);
}

// Writes nine doubles to M, the product R1 R2 R3 R4. Applied to a camera ray, the fourth mirror
// acts first and the first mirror last. With all angles zero, the first two normals are opposite,
// so those reflections cancel, and the other two turn (x, y, z) into (-x, y, -z).
void PMS_MultiRefMat(float azimuth, float pitch, float mirrorYaw, float mirrorTilt, double* M) {
  // First mirror: tilted by the servo pitch (about z), then turned by the
  // servo azimuth.
  const double cp = std::cos(RadiansFromDegreesSingle(pitch));
  const double sp = std::sin(RadiansFromDegreesSingle(pitch));
  const double pitchM[9] = {cp, sp, 0, -sp, cp, 0, 0, 0, 1};
  double azimuthM[9];
  MirrorYawMatrix(azimuth, azimuthM);
  const tgPointXYZ n1 = RtPoint(azimuthM, RtPoint(pitchM, {kHalfSqrt2, kHalfSqrt2, 0}));

  // Fourth mirror: tilted about (1, 0, 1), then turned by its yaw.
  double tiltM[9];
  double yawM[9];
  rotationVectorToMatrix({1, 0, 1}, -mirrorTilt, tiltM);
  MirrorYawMatrix(mirrorYaw, yawM);
  const tgPointXYZ n4 = RtPoint(yawM, RtPoint(tiltM, {kHalfSqrt2, 0, -kHalfSqrt2}));

  double R1[9], R2[9], R3[9], R4[9], inner[9];
  RMirror(n1, R1);
  RMirror({-kHalfSqrt2, -kHalfSqrt2, 0}, R2);
  RMirror({kHalfSqrt2, 0, kHalfSqrt2}, R3);
  RMirror(n4, R4);
  MultiMat333(R2, R3, R4, inner);
  MultiMat33(R1, inner, M);
}

// Rebuilds the mirror matrix on each call. For many pixels at one servo position, build it once
// and use the overload that takes M.
tgPointPole PMS_ProjectPixelToWorld(int px, int py, float azimuth, float pitch, float mirrorYaw, float mirrorTilt,
                                    float F, int cx, int cy) {
  double train[9];
  PMS_MultiRefMat(azimuth, pitch, mirrorYaw, mirrorTilt, train);
  return PMS_ProjectPixelToWorld(px, py, train, F, cx, cy);
}

tgPointPole PMS_ProjectPixelToWorld(int px, int py, const double* M, float F, int cx, int cy) {
  // Differences in double: int operands near the limits would overflow.
  const double down = static_cast<double>(cy) - py;
  const double left = static_cast<double>(cx) - px;
  // The ray starts along -x, which the train at zero angles turns to +x. A pixel 100 columns right
  // of centre with F = 1000 then gives an azimuth of atan(0.1), about 5.7 degrees.
  const tgPointXYZ w = RtPoint(M, {-static_cast<double>(F), -down, left});
  // Measured before the rotation, which keeps lengths, so it also normalises w.
  const double length = std::sqrt(down * down + static_cast<double>(F) * F + left * left);
  // The mirror rays carry -sin(pitch) in y.
  return {DegreesFromRadians(std::asin(-w.y / length)), DegreesFromRadians(std::atan2(w.z, w.x)), 0.0};
}

// M must be the transpose of the matrix used for pixel-to-world, as getImagePosFromDevicePole
// passes it.
tgPointXYZ PMS_ProjectWorldToPixel(float azimuth, float pitch, const double* M, float F, int cx, int cy) {
  const float cosPitch = std::cos(RadiansFromDegreesSingle(pitch));
  const float sinPitch = std::sin(RadiansFromDegreesSingle(pitch));
  const float cosAzimuth = std::cos(RadiansFromDegreesSingle(azimuth));
  const float sinAzimuth = std::sin(RadiansFromDegreesSingle(azimuth));
  // The factor 1000 cancels in the ratios below; y is negated to match the sign used by the
  // pixel-to-world path.
  const tgPointXYZ u = {1000.0 * (static_cast<double>(cosPitch) * cosAzimuth), 1000.0 * -sinPitch,
                        1000.0 * (static_cast<double>(cosPitch) * sinAzimuth)};
  const tgPointXYZ w = RtPoint(M, u);
  // Perspective division by the component along the optical axis, which must not be zero. At zero
  // mirror angles and zero pitch, an azimuth of 45 degrees lands F pixels right of cx.
  return {cx + F * w.z / w.x, cy - F * w.y / w.x, 0.0};
}
