// Mapping between a pixel of the sight's image and a pointing direction
// (pole), in the device frame (the servo base, set-up errors applied) and in
// the stable frame (the carrier's attitude removed). Two optical models: an
// angle model, where pixel offsets from the optical centre are proportional
// to angles, and a mirror model, where four plane mirrors (two of them moved
// by the servo) fold a pinhole camera's line of sight.
//
// All work is double precision with angles in degrees; nothing is validated.
#ifndef CORVINA_IMAGE_PROJECTION_H
#define CORVINA_IMAGE_PROJECTION_H

#include <cstddef>
#include <cstdint>

#include "pointing_geometry.h"

// Pixel position: column, row.
struct tagPoint32F {
  float x;
  float y;
};

struct tgCameraParam {
  int32_t imageWidth;
  int32_t imageHeight;
  float focalLength;  // millimetres
  float pixelSize;    // micrometres
  int32_t offsetX;    // optical centre's offset from the image middle
  int32_t offsetY;
  float pixelAngle;     // degrees per pixel, for the angle track windows
  uint8_t mirrorModel;  // 0: angle model, otherwise mirror model
};

// Servo axes (degrees); the mirror angles matter to the mirror model only.
struct tgServoParam {
  float azimuth;
  float pitch;
  float mirrorYaw;
  float mirrorTilt;
};

// The carrier's attitude in degrees: roll about x, pitch about z, yaw about y.
struct tgEulerRPY {
  double roll;
  double pitch;
  double yaw;
};

// Residual rotation of the device against the carrier's body (degrees) and
// the device's position in the body frame (unit of the pole distance).
struct tgDeviceSetupError {
  double yaw;
  double pitch;
  double roll;
  double dx;
  double dy;
  double dz;
};

static_assert(sizeof(tagPoint32F) == 8 && offsetof(tagPoint32F, y) == 4, "pixel position layout");
static_assert(sizeof(tgCameraParam) == 32, "camera record layout");
static_assert(offsetof(tgCameraParam, imageHeight) == 4 && offsetof(tgCameraParam, focalLength) == 8 &&
                  offsetof(tgCameraParam, pixelSize) == 12 && offsetof(tgCameraParam, offsetX) == 16 &&
                  offsetof(tgCameraParam, offsetY) == 20 && offsetof(tgCameraParam, pixelAngle) == 24 &&
                  offsetof(tgCameraParam, mirrorModel) == 28,
              "camera record layout");
static_assert(sizeof(tgServoParam) == 16 && offsetof(tgServoParam, pitch) == 4 &&
                  offsetof(tgServoParam, mirrorYaw) == 8 && offsetof(tgServoParam, mirrorTilt) == 12,
              "servo record layout");
static_assert(sizeof(tgEulerRPY) == 24 && offsetof(tgEulerRPY, pitch) == 8 && offsetof(tgEulerRPY, yaw) == 16,
              "attitude record layout");
static_assert(sizeof(tgDeviceSetupError) == 48 && offsetof(tgDeviceSetupError, pitch) == 8 &&
                  offsetof(tgDeviceSetupError, roll) == 16 && offsetof(tgDeviceSetupError, dx) == 24 &&
                  offsetof(tgDeviceSetupError, dy) == 32 && offsetof(tgDeviceSetupError, dz) == 40,
              "set-up error record layout");

struct tagAngle32F;  // angle pair, angle_filters.h

// True when `angle` lies within low .. high (inclusive) on pitch and on
// azimuth; a bound pair with a zero on either side disables that axis.
bool bTargetInScanFov(tagAngle32F angle, tgPointPole low, tgPointPole high);

// Stable frame to device frame and back; azimuths come out in -180 .. 180.
tgPointPole getDevicePoleFromStablePole(tgPointPole stable, tgEulerRPY attitude, tgDeviceSetupError setupError);
tgPointPole getStablePoleFromDevicePole(tgPointPole device, tgEulerRPY attitude, tgDeviceSetupError setupError);

// Pixel to device pole and back, in the camera's model. The angle model
// gives a distance of 10000, the mirror model 0 (it also truncates the pixel
// to whole pixels; a pixel beyond int, infinite or not a number gives a
// pole that is not a number). Pixels come back unrounded.
tgPointPole getDevicePoleFromImagePos(tagPoint32F pixel, tgCameraParam camera, tgServoParam servo);
tagPoint32F getImagePosFromDevicePole(tgPointPole device, tgCameraParam camera, tgServoParam servo);

tgPointPole getStablePoleFromImagePos(tagPoint32F pixel, tgCameraParam camera, tgServoParam servo,
                                      tgEulerRPY attitude, tgDeviceSetupError setupError);
tagPoint32F getImagePosFromStablePole(tgPointPole stable, tgCameraParam camera, tgServoParam servo,
                                      tgEulerRPY attitude, tgDeviceSetupError setupError);

// The mirror train's matrix (9 doubles) for the servo and fourth-mirror angles.
void PMS_MultiRefMat(float azimuth, float pitch, float mirrorYaw, float mirrorTilt, double* M);

// Pixel to pole (pitch, azimuth, distance 0) through the mirror train, F the
// focal length in pixels and (cx, cy) the optical centre.
tgPointPole PMS_ProjectPixelToWorld(int px, int py, float azimuth, float pitch, float mirrorYaw, float mirrorTilt,
                                    float F, int cx, int cy);
tgPointPole PMS_ProjectPixelToWorld(int px, int py, const double* M, float F, int cx, int cy);

// Direction to pixel through a matrix (the transposed train for the inverse):
// x = column, y = row, z = 0.
tgPointXYZ PMS_ProjectWorldToPixel(float azimuth, float pitch, const double* M, float F, int cx, int cy);

#endif  // CORVINA_IMAGE_PROJECTION_H
