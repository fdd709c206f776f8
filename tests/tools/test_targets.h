// A matcher target for the tests of the tool's reports and loss rule.
#ifndef CORVINA_TESTS_TRACKER_TEST_TARGETS_H
#define CORVINA_TESTS_TRACKER_TEST_TARGETS_H

#include <corvina/interface_records.h>

// A 32x16 target at (x, y), as an unrotated search reports it.
inline tagMatcherTarget Target(float score, float x, float y) {
  tagMatcherTarget t{};
  t.valid = 1;
  t.score = score;
  t.centerX = x;
  t.centerY = y;
  t.width = 32;
  t.height = 16;
  t.angle = -0.0f;  // what an unrotated search reports
  return t;
}

#endif  // CORVINA_TESTS_TRACKER_TEST_TARGETS_H
