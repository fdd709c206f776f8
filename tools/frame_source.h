// A sequence of camera frames, read one at a time.
#ifndef CORVINA_TOOLS_FRAME_SOURCE_H
#define CORVINA_TOOLS_FRAME_SOURCE_H

#include <string>

#include "camera_frame.h"

class FrameSource {
 public:
  virtual ~FrameSource() = default;
  // Fills `frame` with the next frame; false after the last one. Throws an
  // input error for a frame that cannot be read.
  virtual bool Next(CameraFrame& frame) = 0;
  // Number of frames, or -1 when the source cannot tell in advance.
  virtual long FrameCount() const = 0;
};

// Throws an input error naming the file and the reason when `path` is not a
// regular file that can be opened for reading.
void CheckReadableFile(const std::string& path);

#endif  // CORVINA_TOOLS_FRAME_SOURCE_H
