// Files of raw frames: whole frames of one size and pixel format, back to
// back, with no header (the layout of CameraFrame::bytes).
#ifndef CORVINA_TOOLS_RAW_FRAMES_H
#define CORVINA_TOOLS_RAW_FRAMES_H

#include <cstdint>
#include <fstream>
#include <string>

#include "frame_source.h"

class RawFrameReader : public FrameSource {
 public:
  // Throws an input error when the file cannot be read, or when its size is
  // not a whole, non-zero number of frames.
  RawFrameReader(const std::string& path, int width, int height, int32_t pixelFormat);
  bool Next(CameraFrame& frame) override;
  long FrameCount() const override { return frameCount_; }

 private:
  std::string path_;
  std::ifstream in_;
  int width_;
  int height_;
  int32_t pixelFormat_;
  long frameCount_ = 0;
  long next_ = 0;
};

class RawFrameWriter {
 public:
  // Throws an input error when the file cannot be created.
  explicit RawFrameWriter(const std::string& path);
  // Appends the frame; throws an input error when the write fails.
  void Write(const CameraFrame& frame);

 private:
  std::string path_;
  std::ofstream out_;
};

#endif  // CORVINA_TOOLS_RAW_FRAMES_H
