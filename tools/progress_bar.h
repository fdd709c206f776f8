// A one-line progress bar with frames per second on standard error, drawn
// only when standard error is a terminal.
#ifndef CORVINA_TOOLS_PROGRESS_BAR_H
#define CORVINA_TOOLS_PROGRESS_BAR_H

#include <chrono>

class ProgressBar {
 public:
  // `total` of -1: the number of frames is not known in advance.
  explicit ProgressBar(long total);
  void Update(long done);
  // Clears the line.
  void Finish();

 private:
  using Clock = std::chrono::steady_clock;
  long total_;
  bool enabled_;
  Clock::time_point start_;
  Clock::time_point lastDrawn_;
};

#endif  // CORVINA_TOOLS_PROGRESS_BAR_H
