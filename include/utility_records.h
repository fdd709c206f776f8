// Small plain records that several utility headers share. Each record is
// defined here once, so that any set of public headers can be included
// together.
#ifndef CORVINA_UTILITY_RECORDS_H
#define CORVINA_UTILITY_RECORDS_H

#include <cstddef>
#include <cstdint>

// Integer rectangle, 16-bit: columns x .. x+width-1, rows y .. y+height-1.
struct tagRect16S {
  int16_t x;
  int16_t y;
  int16_t width;
  int16_t height;
};

static_assert(sizeof(tagRect16S) == 8, "16-bit rectangle layout");
static_assert(offsetof(tagRect16S, x) == 0 && offsetof(tagRect16S, y) == 2 && offsetof(tagRect16S, width) == 4 &&
                  offsetof(tagRect16S, height) == 6,
              "16-bit rectangle layout");

#endif  // CORVINA_UTILITY_RECORDS_H
