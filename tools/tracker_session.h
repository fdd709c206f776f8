// One tracked object on one matcher handle, driven through the exported
// operations exactly as a tracking application drives them.
#ifndef CORVINA_TOOLS_TRACKER_SESSION_H
#define CORVINA_TOOLS_TRACKER_SESSION_H

#include <corvina/matcher_api.h>

#include "camera_frame.h"
#include "track_report.h"

// Throws a usage error when `rect` (of positive size, as the options ensure)
// does not lie wholly inside the frame.
void CheckTemplateRect(tagRect32S rect, int frameWidth, int frameHeight);

class TrackerSession {
 public:
  // Throws an input error when the library hands back no matcher.
  TrackerSession();
  TrackerSession(const TrackerSession&) = delete;
  TrackerSession& operator=(const TrackerSession&) = delete;

  // Learns the template from `rect` of `frame` and centres the object on it.
  void Learn(const CameraFrame& frame, tagRect32S rect);
  // Learns the template again at `match`, keeping the template's size; false,
  // and nothing learned, when that rectangle would leave the frame.
  bool Relearn(const CameraFrame& frame, const tagMatcherTarget& match);
  // Searches `frame` around the object and moves the object to the best match.
  FrameRecord Track(const CameraFrame& frame, int index);

 private:
  // The shared library exports no destroy operation: the handle lives as
  // long as the process.
  templateMatching::Tamsel_Matcher* handle_ = nullptr;
  tagRect32S templateRect_{};
  tagObjectStatus status_{};
  tagMatcherTarget targets_[6]{};
  tagOrva_Output output_{};
};

#endif  // CORVINA_TOOLS_TRACKER_SESSION_H
