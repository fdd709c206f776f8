#include <corvina/matcher_settings.h>

#include <charconv>
#include <cmath>
#include <cstring>

namespace templateMatching {

namespace {

constexpr int32_t kMaxRecordTargets = 256;

bool Within(float value, float low, float high) { return value >= low && value <= high; }  // false for NaN

bool ValidSettings(const tagMatcherSettings& s) {
  return Within(s.toleranceAngle, 0.0f, 180.0f) && s.maxTargets >= 1 && s.maxTargets <= kMaxRecordTargets &&
         Within(s.minScore, -1.0f, 1.0f) && Within(s.maxOverlap, 0.0f, 1.0f) && std::isfinite(s.minReducedArea) &&
         s.minReducedArea >= 1.0f && (s.subPixel == 0 || s.subPixel == 1) && s.searchThreads >= 1 &&
         s.searchThreads <= PatternMatcher::kMaxSearchThreads && (s.pruneCandidates == 0 || s.pruneCandidates == 1);
}

// The decimal number a caller wrote as a float: the shortest decimal that
// gives back the float, read as a double. So 0.1f configures 0.1, the
// setting of a handle never configured, not 0.100000001490116.
double DecimalOf(float value) {
  char text[32];
  const std::to_chars_result written = std::to_chars(text, text + sizeof text, value);
  double decimal = value;
  std::from_chars(text, written.ptr, decimal);
  return decimal;
}

}  // namespace

int ConfigureMatcher(PatternMatcher& matcher, const tagMatcherSettings& settings) {
  if (settings.size != sizeof(tagMatcherSettings)) return MATCHER_ERR_RECORD_SIZE;
  for (const uint8_t byte : settings.reserved) {
    if (byte != 0) return MATCHER_ERR_RESERVED;
  }
  if (!ValidSettings(settings)) return MATCHER_ERR_SETTING;
  MatcherParam& param = matcher.param;
  param.toleranceAngle = DecimalOf(settings.toleranceAngle);
  param.maxTargets = settings.maxTargets;
  param.minScore = DecimalOf(settings.minScore);
  param.maxOverlap = DecimalOf(settings.maxOverlap);
  param.minReducedArea = DecimalOf(settings.minReducedArea);
  matcher.useSubPixel = settings.subPixel != 0;
  matcher.setSearchThreads(settings.searchThreads);
  matcher.pruneCandidates = settings.pruneCandidates != 0;
  // The template's pyramid was built for the depth it was learned with.
  if (matcher.templData.isLearned) {
    const cv::Mat kept = matcher.templateImage;  // setTemplate releases its own copy first
    matcher.setTemplate(kept);
  }
  return MATCHER_OK;
}

tagMatcherSettings SettingsOfMatcher(const PatternMatcher& matcher) {
  tagMatcherSettings settings;
  std::memset(&settings, 0, sizeof settings);
  settings.size = sizeof(tagMatcherSettings);
  settings.toleranceAngle = static_cast<float>(matcher.param.toleranceAngle);
  settings.maxTargets = matcher.param.maxTargets;
  settings.minScore = static_cast<float>(matcher.param.minScore);
  settings.maxOverlap = static_cast<float>(matcher.param.maxOverlap);
  settings.minReducedArea = static_cast<float>(matcher.param.minReducedArea);
  settings.subPixel = matcher.useSubPixel ? 1 : 0;
  settings.searchThreads = matcher.searchThreads();
  settings.pruneCandidates = matcher.pruneCandidates ? 1 : 0;
  return settings;
}

}  // namespace templateMatching
