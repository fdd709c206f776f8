// Pictures of the tracking: frames with their matches, and the whole track
// drawn over the first frame.
#ifndef CORVINA_TOOLS_DRAWING_H
#define CORVINA_TOOLS_DRAWING_H

#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "camera_frame.h"
#include "track_report.h"

// The frame as an 8-bit BGR picture; Y16 is stretched from its smallest to
// its largest sample.
cv::Mat DisplayImage(const CameraFrame& frame);

// Each match's box, centre and score; the best one in green, the others in yellow.
void DrawMatches(cv::Mat& picture, const std::vector<tagMatcherTarget>& targets);

// The template rectangle and the track of best-match centres (red, broken
// where a frame found nothing) over the first frame; `truePath`, when not
// empty, is drawn thinly on top in green.
cv::Mat DrawOverview(const CameraFrame& firstFrame, tagRect32S templateRect, const std::vector<FrameRecord>& records,
                     const std::vector<cv::Point2d>& truePath);

// Throws an input error when the picture cannot be written, or this build
// has no imgcodecs.
void WritePicture(const std::string& path, const cv::Mat& picture);

#endif  // CORVINA_TOOLS_DRAWING_H
