// One tracked object on one matcher, driven frame by frame as a tracking
// application drives it.
#ifndef CORVINA_TOOLS_TRACKER_SESSION_H
#define CORVINA_TOOLS_TRACKER_SESSION_H

#include <memory>
#include <optional>

#include "camera_frame.h"
#include "loss_rule.h"
#include "matcher_calls.h"
#include "options.h"
#include "track_report.h"

// Throws a usage error when `rect` (of positive size, as the options ensure)
// does not lie wholly inside the frame.
void CheckTemplateRect(tagRect32S rect, int frameWidth, int frameHeight);

class TrackerSession {
 public:
  // Through the exported operations, or the class API with `classSearch`;
  // frames are judged by the loss rule with `loss`. Throws an input error
  // when the library hands back no matcher.
  TrackerSession(const std::optional<ClassSearch>& classSearch, const LossSettings& loss);

  // Learns the template from `rect` of `frame` and centres the object on it,
  // which becomes the last tracked position.
  void Learn(const CameraFrame& frame, tagRect32S rect);
  // Learns the template again at the best match of `record`, a frame judged
  // tracked, keeping the template's size; false, and nothing learned, for a
  // lost frame or when that rectangle would leave the frame.
  bool Relearn(const CameraFrame& frame, const FrameRecord& record);
  // Searches `frame` around the object, moves the object to the best match
  // (as a tracking application follows its matcher) and judges the targets.
  FrameRecord Track(const CameraFrame& frame, int index);

 private:
  std::unique_ptr<MatcherCalls> calls_;
  LossSettings lossSettings_;
  std::optional<LossRule> lossRule_;
  tagRect32S templateRect_{};
  tagObjectStatus status_{};
};

#endif  // CORVINA_TOOLS_TRACKER_SESSION_H
