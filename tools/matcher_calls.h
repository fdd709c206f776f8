// How the tracker reaches the matcher: through the shared library's exported
// operations, as a tracking application does, or through the class API with
// settings of its own.
#ifndef CORVINA_TOOLS_MATCHER_CALLS_H
#define CORVINA_TOOLS_MATCHER_CALLS_H

#include <memory>
#include <vector>

#include <corvina/interface_records.h>
#include "options.h"

class MatcherCalls {
 public:
  virtual ~MatcherCalls() = default;
  // Learns the template from `rect` of `frame`.
  virtual void SetTemplate(const _qv_video_frame_s& frame, tagRect32S rect) = 0;
  // Searches the window around `status`; the targets found, best first,
  // valid until the next call.
  virtual const std::vector<tagMatcherTarget>& Process(const _qv_video_frame_s& frame, tagObjectStatus& status) = 0;
};

// Matcher_Create, Matcher_SetTemplate, Matcher_Process, and Matcher_Destory
// when the calls end. Throws an input error when the library hands back no
// matcher.
std::unique_ptr<MatcherCalls> ExportedOperationCalls();

// A matcher from GetMatcher with `search`'s settings, fed the same frame
// regions as the exported operations cut. Throws an input error when the
// factory builds none.
std::unique_ptr<MatcherCalls> ClassApiCalls(const ClassSearch& search);

#endif  // CORVINA_TOOLS_MATCHER_CALLS_H
