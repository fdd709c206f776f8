// Frames from image files, decoded with OpenCV's imgcodecs: 8-bit grey (Y8),
// 16-bit grey (Y16) and 8-bit colour (RGB24, an alpha channel dropped).
#ifndef CORVINA_TOOLS_IMAGE_SEQUENCE_SOURCE_H
#define CORVINA_TOOLS_IMAGE_SEQUENCE_SOURCE_H

#include <string>
#include <vector>

#include "frame_source.h"

// Every input named, with a directory replaced by its image files in name
// order. Throws an input error for a missing input or an empty directory.
std::vector<std::string> ExpandImagePaths(const std::vector<std::string>& inputs);

// The image at `path` in its own format. Throws an input error when it cannot
// be read or decoded, or holds samples of another kind.
CameraFrame DecodeImage(const std::string& path);

class ImageSequenceSource : public FrameSource {
 public:
  explicit ImageSequenceSource(std::vector<std::string> paths);
  // Every image must have the size of the first.
  bool Next(CameraFrame& frame) override;
  long FrameCount() const override { return static_cast<long>(paths_.size()); }

 private:
  std::vector<std::string> paths_;
  size_t next_ = 0;
  int width_ = 0;
  int height_ = 0;
};

#endif  // CORVINA_TOOLS_IMAGE_SEQUENCE_SOURCE_H
