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

#include <corvina/utils/records.h>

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

tgPointPole getStablePoleFromImagePos(tagPoint32F pixel, tgCameraParam camera, tgServoParam servo, tgEulerRPY attitude,
                                      tgDeviceSetupError setupError);
tagPoint32F getImagePosFromStablePole(tgPointPole stable, tgCameraParam camera, tgServoParam servo, tgEulerRPY attitude,
                                      tgDeviceSetupError setupError);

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
