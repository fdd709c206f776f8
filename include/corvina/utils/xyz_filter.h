// Alpha-beta filter over a Cartesian point: the three-axis counterpart of
// the angle filter (angle_filters.h), without wrapping. State is single
// precision; points cross the interface in double precision.
#ifndef CORVINA_XYZ_FILTER_H
#define CORVINA_XYZ_FILTER_H

#include <cstddef>
#include <cstdint>

#include <corvina/utils/records.h>

struct tagXYZFilter {
  float x;
  float vx;  // rate per period unit
  float y;
  float vy;
  float z;
  float vz;
  float alpha;
  float beta;
  int32_t updateCount;  // 0 until the first measurement; held at INT32_MAX
  float period;
  uint8_t initialised;
  int32_t lastFrame;  // frame of the latest non-first update or prediction
};

static_assert(sizeof(tagXYZFilter) == 48, "XYZ filter layout");
static_assert(offsetof(tagXYZFilter, vx) == 4 && offsetof(tagXYZFilter, y) == 8 && offsetof(tagXYZFilter, vy) == 12 &&
                  offsetof(tagXYZFilter, z) == 16 && offsetof(tagXYZFilter, vz) == 20 &&
                  offsetof(tagXYZFilter, alpha) == 24 && offsetof(tagXYZFilter, beta) == 28 &&
                  offsetof(tagXYZFilter, updateCount) == 32 && offsetof(tagXYZFilter, period) == 36 &&
                  offsetof(tagXYZFilter, initialised) == 40 && offsetof(tagXYZFilter, lastFrame) == 44,
              "XYZ filter layout");

// Rates 0, no measurement yet, position = start; `lastFrame` is left alone.
void PodXYZFilter_Init(tagXYZFilter* filter, float alpha, float beta, float period, tgPointXYZ start);
// The angle filter's default gains (kAlphaBetaDefaultAlpha, kAlphaBetaDefaultBeta).
void PodXYZFilter_DefaultInit(tagXYZFilter* filter, float period, tgPointXYZ start);

// One update. The first after an initialisation adopts the measurement and
// zeroes the rates; later ones blend.
void PodXYZFilter_Update(tagXYZFilter* filter, tgPointXYZ measured, int frame);
// The same update, returning the new position.
tgPointXYZ ABXYZFilter(tagXYZFilter* filter, tgPointXYZ measured, int frame);

// Advances the position by one period and stores `frame`.
void PodXYZFilter_Predict(tagXYZFilter* filter, int frame);
tgPointXYZ ABXYZFilter_Predict(tagXYZFilter* filter, int frame);

void PodXYZFilter_SetFilterParam(tagXYZFilter* filter, float alpha, float beta);
// Keeps the position, restarts the rates.
void PodXYZFilter_ResetPeriod(tagXYZFilter* filter, float period);

#endif  // CORVINA_XYZ_FILTER_H
