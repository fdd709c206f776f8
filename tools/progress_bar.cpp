/*
 * Redraws one line on standard error, at most every 100 ms until the last frame, with the speed
 * averaged since construction; without a terminal Update and Finish do nothing.
 */
#include "progress_bar.h"

#include <unistd.h>

#include <cstdio>
#include <string>

namespace {

constexpr int kBarWidth = 30;
constexpr auto kRedrawInterval = std::chrono::milliseconds(100);

}  // namespace

// The last drawing is dated one interval back so that the first Update draws at once.
ProgressBar::ProgressBar(long total)
    : total_(total), enabled_(isatty(STDERR_FILENO) == 1), start_(Clock::now()), lastDrawn_(start_ - kRedrawInterval) {}

void ProgressBar::Update(long done) {
  if (!enabled_) return;
  const Clock::time_point now = Clock::now();
  if (now - lastDrawn_ < kRedrawInterval && done != total_) return;
  lastDrawn_ = now;
  const double seconds = std::chrono::duration<double>(now - start_).count();
  const double fps = seconds > 0 ? done / seconds : 0.0;
  if (total_ > 0) {
    // 45 of 120 frames fill 30 * 45 / 120 = 11 of the 30 places.
    const int filled = static_cast<int>(kBarWidth * done / total_);
    const std::string bar = std::string(filled, '#') + std::string(kBarWidth - filled, '.');
    std::fprintf(stderr, "\r[%s] %ld/%ld  %.1f fps ", bar.c_str(), done, total_, fps);
  } else {
    std::fprintf(stderr, "\rframe %ld  %.1f fps ", done, fps);
  }
  std::fflush(stderr);
}

void ProgressBar::Finish() {
  if (!enabled_) return;
  std::fprintf(stderr, "\r%*s\r", kBarWidth + 40, "");
  std::fflush(stderr);
}
