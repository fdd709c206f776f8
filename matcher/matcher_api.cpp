// The exported operations.
#include <corvina/matcher_api.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include <corvina/frame_search.h>
#include <corvina/matcher_settings.h>
#include <corvina/pattern_matcher.h>

#include "matcher/frame_region.h"

namespace templateMatching {

namespace {

// Settings a new handle starts with; Matcher_Configure can replace all of them except matcherType.
MatcherParam ExportedParam() {
  MatcherParam param;
  param.matcherType = 0;
  param.maxTargets = 6;
  param.minScore = 0.5;
  param.maxOverlap = 0.1;
  param.toleranceAngle = 0.0;
  param.minReducedArea = 256.0;
  return param;
}

// Every handle is made by Matcher_Create.
PatternMatcher& MatcherOf(Tamsel_Matcher* handle) { return static_cast<PatternMatcher&>(*handle); }

}  // namespace

void Matcher_Create(Tamsel_Matcher** handle) {
  if (handle == nullptr) return;
  auto matcher = std::make_unique<PatternMatcher>(ExportedParam());
  // On this path the unique_ptr frees the matcher, and the caller sees a null handle, which the
  // other operations accept.
  if (!matcher->isInited()) {
    *handle = nullptr;
    return;
  }
  // Reserved while the unique_ptr still owns the matcher, so an allocation that throws does not
  // leak it.
  ReserveSamples(*matcher, kInitialSampleCapacity);
  *handle = matcher.release();
}

void Matcher_SetTemplate(Tamsel_Matcher* handle, _qv_video_frame_s frame, tagRect32S rect) {
  if (handle == nullptr) return;  // what a failed create leaves
  // Any other refusal keeps the previous template.
  if (LearnTemplateFromFrame(MatcherOf(handle), frame, rect) == kNegativeRegion) {
    CV_Error(cv::Error::StsBadSize, "template region of negative size");
  }
}

void Matcher_Process(Tamsel_Matcher* handle, _qv_video_frame_s frame, tagObjectStatus* status, tagOrva_Output* output) {
  if (output == nullptr) return;
  // Zeroed before the other checks, so every early return or raised error reports no targets
  // instead of a stale count.
  output->targetCount = 0;
  if (handle == nullptr || status == nullptr) return;
  PatternMatcher& matcher = MatcherOf(handle);
  const int found = SearchAroundStatus(matcher, frame, *status, matcher.results);
  if (found == kNegativeRegion) CV_Error(cv::Error::StsBadSize, "search window of negative size");
  if (found <= 0 || output->targets == nullptr) return;
  // The caller's array holds 6 records, or the configured maxTargets.
  const size_t room = static_cast<size_t>(std::max(matcher.param.maxTargets, 1));
  // With maxTargets 6, nine results are cut to the first six. A maxTargets below 1 still allows
  // one record.
  const size_t copied = std::min(matcher.results.size(), room);
  output->targetCount = static_cast<int32_t>(copied);
  std::memcpy(output->targets, matcher.results.data(), copied * sizeof(tagMatcherTarget));
}

// The whole record is checked before any setting is stored, so a refused one changes nothing. An
// accepted one also rebuilds a learned template from its kept image.
int Matcher_Configure(Tamsel_Matcher* handle, const tagMatcherSettings* settings) {
  if (handle == nullptr) return MATCHER_ERR_NULL_HANDLE;
  if (settings == nullptr) return MATCHER_ERR_NULL_RECORD;
  return ConfigureMatcher(MatcherOf(handle), *settings);
}

int Matcher_GetSettings(Tamsel_Matcher* handle, tagMatcherSettings* settings) {
  if (handle == nullptr) return MATCHER_ERR_NULL_HANDLE;
  if (settings == nullptr) return MATCHER_ERR_NULL_RECORD;
  // The caller fills in size before the call; on a mismatch the record is left untouched. On
  // success the reserved bytes come back zero, as Matcher_Configure requires.
  if (settings->size != sizeof(tagMatcherSettings)) return MATCHER_ERR_RECORD_SIZE;
  *settings = SettingsOfMatcher(MatcherOf(handle));
  return MATCHER_OK;
}

// The pointer comes by value, so the caller's copy keeps the old address and must not be used
// again.
void Matcher_Destory(Tamsel_Matcher* handle) {
  delete handle;  // a null handle (a failed create) is ignored
}

}  // namespace templateMatching
