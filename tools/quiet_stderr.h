// Standard error sent to /dev/null for a while: the codec libraries under
// OpenCV (FFmpeg's decoders, libpng) print their complaints straight to it,
// past OpenCV's logger, and the tool reports the outcome in its own line.
#ifndef CORVINA_TOOLS_QUIET_STDERR_H
#define CORVINA_TOOLS_QUIET_STDERR_H

class QuietStderr {
 public:
  QuietStderr();
  ~QuietStderr();
  QuietStderr(const QuietStderr&) = delete;
  QuietStderr& operator=(const QuietStderr&) = delete;

 private:
  int saved_ = -1;  // the real standard error; -1 when it could not be kept
};

#endif  // CORVINA_TOOLS_QUIET_STDERR_H
