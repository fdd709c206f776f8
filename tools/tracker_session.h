// One tracked object on one matcher, driven frame by frame as a tracking
// application drives it.
#ifndef CORVINA_TOOLS_TRACKER_SESSION_H
#define CORVINA_TOOLS_TRACKER_SESSION_H

#include <memory>
#include <optional>

#include "camera_frame.h"
#include "matcher_calls.h"
#include "options.h"
#include "track_report.h"

// Throws a usage error when `rect` (of positive size, as the options ensure)
// does not lie wholly inside the frame.
void CheckTemplateRect(tagRect32S rect, int frameWidth, int frameHeight);

class TrackerSession {
 public:
  // Through the exported operations, or the class API with `classSearch`.
  // Throws an input error when the library hands back no matcher.
  explicit TrackerSession(const std::optional<ClassSearch>& classSearch);

  // Learns the template from `rect` of `frame` and centres the object on it.
  void Learn(const CameraFrame& frame, tagRect32S rect);
  // Learns the template again at `match`, keeping the template's size; false,
  // and nothing learned, when that rectangle would leave the frame.
  bool Relearn(const CameraFrame& frame, const tagMatcherTarget& match);
  // Searches `frame` around the object and moves the object to the best match.
  FrameRecord Track(const CameraFrame& frame, int index);

 private:
  std::unique_ptr<MatcherCalls> calls_;
  tagRect32S templateRect_{};
  tagObjectStatus status_{};
};

#endif  // CORVINA_TOOLS_TRACKER_SESSION_H
