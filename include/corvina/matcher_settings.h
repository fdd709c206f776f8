// The settings record of the exported operations (tagMatcherSettings), for a
// matcher of the class API: the same checks, the same meaning.
#ifndef CORVINA_MATCHER_SETTINGS_H
#define CORVINA_MATCHER_SETTINGS_H

#include <corvina/interface_records.h>
#include <corvina/matcher_api.h>
#include <corvina/pattern_matcher.h>

namespace templateMatching {

// Gives the matcher the record's settings, relearning a template it holds so
// that the pyramid follows the new depth. Returns MATCHER_OK, or
// MATCHER_ERR_RECORD_SIZE, MATCHER_ERR_RESERVED or MATCHER_ERR_SETTING
// (the ranges in interface_records.h) and leaves the matcher as it was.
int ConfigureMatcher(PatternMatcher& matcher, const tagMatcherSettings& settings);

// The matcher's settings as a record (size 40, reserved bytes 0).
tagMatcherSettings SettingsOfMatcher(const PatternMatcher& matcher);

}  // namespace templateMatching

#endif  // CORVINA_MATCHER_SETTINGS_H
