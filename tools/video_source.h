// Frames of a video file, decoded with OpenCV's videoio when the build has it.
#ifndef CORVINA_TOOLS_VIDEO_SOURCE_H
#define CORVINA_TOOLS_VIDEO_SOURCE_H

#include <memory>
#include <string>

#include "frame_source.h"

// True for the file name extensions of common video containers.
bool LooksLikeVideo(const std::string& path);

// The video's frames as RGB24. Throws an input error when the file cannot be
// opened, and says so when this build has no videoio at all.
std::unique_ptr<FrameSource> OpenVideo(const std::string& path);

#endif  // CORVINA_TOOLS_VIDEO_SOURCE_H
