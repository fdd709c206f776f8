/*
 * Drives one matcher through a learn-then-track cycle. Learn must run before Track, since it
 * creates the loss rule that Track dereferences. The object status carries the position between
 * frames: Learn centres it on the template, and Track passes it to the matcher, then moves it to
 * the first target found.
 */
#include "tracker_session.h"

#include <chrono>
#include <cmath>
#include <string>

#include "options.h"
#include "tool_error.h"

namespace {

bool Inside(tagRect32S r, int frameWidth, int frameHeight) {
  // Subtracting the corner, already known not to be negative, avoids the int overflow that x +
  // width could cause. In a frame 640 wide, x = 600 with width 40 fits; x = 601 does not.
  return r.x >= 0 && r.y >= 0 && r.width <= frameWidth - r.x && r.height <= frameHeight - r.y;
}

}  // namespace

void CheckTemplateRect(tagRect32S rect, int frameWidth, int frameHeight) {
  if (!Inside(rect, frameWidth, frameHeight)) {
    throw UsageError("--rect " + RectText(rect) + " is not inside the first frame (" + std::to_string(frameWidth) +
                     "x" + std::to_string(frameHeight) + ")");
  }
}

TrackerSession::TrackerSession(const std::optional<ClassSearch>& classSearch, const LossSettings& loss)
    : calls_(classSearch ? ClassApiCalls(*classSearch) : ExportedOperationCalls()), lossSettings_(loss) {}

void TrackerSession::Learn(const CameraFrame& frame, tagRect32S rect) {
  calls_->SetTemplate(FrameDescriptor(frame), rect);
  templateRect_ = rect;
  // Replaces any earlier rule, so judging starts afresh with each template.
  lossRule_.emplace(lossSettings_, rect);
  // The matcher reports a centre as its corner plus half the size; the object
  // starts where a perfect match would put it.
  status_.centerX = static_cast<float>(rect.x + rect.width * 0.5);
  status_.centerY = static_cast<float>(rect.y + rect.height * 0.5);
  status_.width = static_cast<float>(rect.width);
  status_.height = static_cast<float>(rect.height);
}

bool TrackerSession::Relearn(const CameraFrame& frame, const FrameRecord& record) {
  // A lost frame's best match may be anything but the object.
  if (record.state != FrameState::kTracked) return false;
  const tagMatcherTarget& match = record.targets.front();
  tagRect32S rect = templateRect_;
  // Centre back to whole-pixel corner: centre 120.7 with width 41 gives 100.2, so 100, and Learn
  // then puts the centre at 120.5.
  rect.x = static_cast<int32_t>(std::lround(match.centerX - rect.width * 0.5));
  rect.y = static_cast<int32_t>(std::lround(match.centerY - rect.height * 0.5));
  if (!Inside(rect, frame.width, frame.height)) return false;
  Learn(frame, rect);
  return true;
}

FrameRecord TrackerSession::Track(const CameraFrame& frame, int index) {
  const _qv_video_frame_s descriptor = FrameDescriptor(frame);
  const auto start = std::chrono::steady_clock::now();
  const std::vector<tagMatcherTarget>& found = calls_->Process(descriptor, status_);
  const auto stop = std::chrono::steady_clock::now();

  FrameRecord record;
  record.frame = index;
  record.latencyUs = std::chrono::duration_cast<std::chrono::microseconds>(stop - start).count();
  record.targets = found;
  record.state = lossRule_->Judge(found);
  // Without targets the old position stays and the next search starts there; a frame judged lost
  // still moves it if it has targets.
  if (!found.empty()) {
    status_.centerX = found.front().centerX;
    status_.centerY = found.front().centerY;
  }
  return record;
}
