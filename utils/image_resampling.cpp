#include "image_resampling.h"

namespace {

// One axis of a centre-size box: the start is kept at 1 or more, the end at
// most limit - 2 once the box reaches the limit.
void centreSpanToCorners(int centre, int size, int limit, int32_t* lo, int32_t* hi) {
  int start = centre - (size >> 1);
  if (start <= 0) start = 1;
  *lo = start;
  *hi = (start + size >= limit) ? limit - 2 : start + size - 1;
}

}  // namespace

void IMGO_CenRect16S2MMRect32S(tagCENTERRECT box, tagMINMAXRECT32S* out, int imageWidth, int imageHeight) {
  centreSpanToCorners(box.cx, box.width, imageWidth, &out->minX, &out->maxX);
  centreSpanToCorners(box.cy, box.height, imageHeight, &out->minY, &out->maxY);
}
