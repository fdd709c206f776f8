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

// The whole track over the first frame (dimmed): the template rectangle, the
// best-match centres of tracked frames joined in a colour that runs from the
// first frame to the last, the best matches of lost frames as red dots, the
// first loss ringed and labelled, and, when `truePath` is not empty, the true
// path thinly in white. Under the picture a colour bar gives the colour of
// each frame and doubles as a time line: lost frames are red ticks above it,
// the first loss a white one.
cv::Mat DrawOverview(const CameraFrame& firstFrame, tagRect32S templateRect, const std::vector<FrameRecord>& records,
                     const std::vector<cv::Point2d>& truePath);

// The colour of frame `index` of `frames` on the overview's time scale.
cv::Scalar TimeColour(int index, int frames);

// Throws an input error, before any tracking, when a picture could not be
// written to `path` later: no image format for its extension, a folder that
// does not take the file, or a build without imgcodecs. A file the check
// creates is removed again.
void CheckPictureWritable(const std::string& path);

// Throws an input error when the picture cannot be written, or this build
// has no imgcodecs.
void WritePicture(const std::string& path, const cv::Mat& picture);

#endif  // CORVINA_TOOLS_DRAWING_H
