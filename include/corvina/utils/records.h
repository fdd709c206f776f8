// Records shared by the utility topics: points, sizes and boxes of several
// widths, angle pairs, and the camera, servo, attitude and set-up records of
// the pointing geometry. Topic headers include this one; a record used by one
// topic only stays in that topic's header.
#ifndef CORVINA_UTILS_RECORDS_H
#define CORVINA_UTILS_RECORDS_H

#include <cstddef>
#include <cstdint>

// Pixel position, 16-bit: column, row.
struct tagPoint16S {
  int16_t x;
  int16_t y;
};

// Pixel position: column, row.
struct tagPoint32F {
  float x;
  float y;
};

// Image size; `reserved` is carried for the caller and never read here.
struct tagSize32S {
  int32_t width;
  int32_t height;
  int32_t reserved;
};

// Integer rectangle, 16-bit: columns x .. x+width-1, rows y .. y+height-1.
struct tagRect16S {
  int16_t x;
  int16_t y;
  int16_t width;
  int16_t height;
};

// Box by its centre and size; area = width x height.
struct tagCENTERRECT {
  int16_t cx;
  int16_t cy;
  int16_t width;
  int16_t height;
  int32_t area;
};

struct tagAngle32F {
  float azimuth;
  float pitch;
  float reserved;  // not read; 0 in every pair this module returns
};

// The measured target: image position of its centre (pixels) and its
// measured direction.
struct tagTargetObject {
  float centerX;
  float centerY;
  tagAngle32F angle;
};

struct tgPointXYZ {
  double x;
  double y;
  double z;
};

// A pointing direction with a range: pitch above the x-z plane, azimuth from
// x toward z, distance in the unit of the Cartesian points.
struct tgPointPole {
  double pitch;
  double azimuth;
  double distance;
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

static_assert(sizeof(tagPoint16S) == 4, "point layout");
static_assert(offsetof(tagPoint16S, x) == 0 && offsetof(tagPoint16S, y) == 2, "point layout");

static_assert(sizeof(tagPoint32F) == 8 && offsetof(tagPoint32F, y) == 4, "pixel position layout");

static_assert(sizeof(tagSize32S) == 12, "size layout");
static_assert(offsetof(tagSize32S, width) == 0 && offsetof(tagSize32S, height) == 4, "size layout");
static_assert(offsetof(tagSize32S, reserved) == 8, "size layout");

static_assert(sizeof(tagRect16S) == 8, "16-bit rectangle layout");
static_assert(offsetof(tagRect16S, x) == 0 && offsetof(tagRect16S, y) == 2 && offsetof(tagRect16S, width) == 4 &&
                  offsetof(tagRect16S, height) == 6,
              "16-bit rectangle layout");

static_assert(sizeof(tagCENTERRECT) == 12, "centre box layout");
static_assert(offsetof(tagCENTERRECT, cx) == 0 && offsetof(tagCENTERRECT, cy) == 2, "centre box layout");
static_assert(offsetof(tagCENTERRECT, width) == 4 && offsetof(tagCENTERRECT, height) == 6, "centre box layout");
static_assert(offsetof(tagCENTERRECT, area) == 8, "centre box layout");

static_assert(sizeof(tagAngle32F) == 12 && offsetof(tagAngle32F, pitch) == 4 && offsetof(tagAngle32F, reserved) == 8,
              "angle pair layout");

static_assert(sizeof(tgPointXYZ) == 24 && offsetof(tgPointXYZ, y) == 8 && offsetof(tgPointXYZ, z) == 16,
              "Cartesian point layout");

static_assert(sizeof(tgPointPole) == 24 && offsetof(tgPointPole, azimuth) == 8 && offsetof(tgPointPole, distance) == 16,
              "pole point layout");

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

#endif  // CORVINA_UTILS_RECORDS_H
