// Operators on 16-bit single-channel images held as plain row-major sample
// arrays: pyramids, resizing, rotation, edge-replicating cuts, conversions
// between centre-size and corner boxes, and out-of-image tests.
#ifndef CORVINA_IMAGE_RESAMPLING_H
#define CORVINA_IMAGE_RESAMPLING_H

#include <cstddef>
#include <cstdint>

#include "interface_records.h"

// Image size; `reserved` is carried for the caller and never read here.
struct tagSize32S {
  int32_t width;
  int32_t height;
  int32_t reserved;
};

struct tagPoint16S {
  int16_t x;
  int16_t y;
};

// Box by its centre and size; area = width x height.
struct tagCENTERRECT {
  int16_t cx;
  int16_t cy;
  int16_t width;
  int16_t height;
  int32_t area;
};

static_assert(sizeof(tagSize32S) == 12, "size layout");
static_assert(offsetof(tagSize32S, width) == 0 && offsetof(tagSize32S, height) == 4, "size layout");
static_assert(offsetof(tagSize32S, reserved) == 8, "size layout");

static_assert(sizeof(tagPoint16S) == 4, "point layout");
static_assert(offsetof(tagPoint16S, x) == 0 && offsetof(tagPoint16S, y) == 2, "point layout");

static_assert(sizeof(tagCENTERRECT) == 12, "centre box layout");
static_assert(offsetof(tagCENTERRECT, cx) == 0 && offsetof(tagCENTERRECT, cy) == 2, "centre box layout");
static_assert(offsetof(tagCENTERRECT, width) == 4 && offsetof(tagCENTERRECT, height) == 6, "centre box layout");
static_assert(offsetof(tagCENTERRECT, area) == 8, "centre box layout");

// Corners of a centre-size box inside an image, one pixel kept free on every
// border: a box pushed off the left or top edge is shifted inward, not shrunk.
void IMGO_CenRect16S2MMRect32S(tagCENTERRECT box, tagMINMAXRECT32S* out, int imageWidth, int imageHeight);

#endif  // CORVINA_IMAGE_RESAMPLING_H
