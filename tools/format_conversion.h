// Converting a frame to the pixel format the user hands to the library, the
// way a camera of that format would deliver the same scene.
#ifndef CORVINA_TOOLS_FORMAT_CONVERSION_H
#define CORVINA_TOOLS_FORMAT_CONVERSION_H

#include <cstdint>

#include <opencv2/core.hpp>

#include "camera_frame.h"

// The 8-bit grey of every pixel (CV_8UC1): the byte of Y8, the luma of NV12,
// the mean of the three bytes of RGB24 rounded down (as the library reduces
// colour), and the high byte of Y16 (the inverse of the x257 widening).
cv::Mat GreyPlane8(const CameraFrame& frame);

// The 16-bit samples of a Y16 frame (CV_16UC1), and back.
cv::Mat SamplePlane16(const CameraFrame& frame);
CameraFrame FrameFromSamples16(const cv::Mat& samples);

// Same format: an exact copy (NV12 keeps its chroma). Otherwise from the grey
// of GreyPlane8: Y8 as it is, Y16 widened by 257 (0 -> 0, 255 -> 65535),
// NV12 with neutral chroma 128, RGB24 with the grey in all three channels.
CameraFrame ConvertFrame(const CameraFrame& frame, int32_t pixelFormat);

#endif  // CORVINA_TOOLS_FORMAT_CONVERSION_H
