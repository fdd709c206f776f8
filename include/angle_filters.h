// Tracking aids for an object seen by a camera on a servo, over angle pairs
// of azimuth (0 .. 360) and pitch (-180 .. 180) in degrees.
#ifndef CORVINA_ANGLE_FILTERS_H
#define CORVINA_ANGLE_FILTERS_H

#include <cstddef>
#include <cstdint>

#include "image_projection.h"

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

// Per-frame input of the tracker, as far as the angle tracks read it.
struct tagGlbInput {
  uint32_t intervalBase;  // a quarter of it becomes the sparse interval after a sparse reset
  uint32_t frameIndex;
  tgEulerRPY attitude;
  tgCameraParam camera;
  tgServoParam servo;
  tgDeviceSetupError setupError;
};

static_assert(sizeof(tagAngle32F) == 12 && offsetof(tagAngle32F, pitch) == 4 &&
                  offsetof(tagAngle32F, reserved) == 8,
              "angle pair layout");

#endif  // CORVINA_ANGLE_FILTERS_H
