/*
 * Smooths a measured 3-D position with a fixed-gain alpha-beta filter that treats x, y and z
 * independently and keeps a rate for each. An Init call must come first; after it, a frame either
 * takes in a measurement or coasts on the stored rates. The ABXYZFilter calls do the same work and
 * also return the resulting position.
 */
#include <corvina/utils/xyz_filter.h>

#include <corvina/utils/angle_filters.h>  // the shared default gains

#include "utils/common/checked_arithmetic.h"
#include "utils/filters/alpha_beta.h"

namespace {

// One axis of an update: the residual is formed in double and narrowed; the
// rate takes beta / period of it, the position alpha of it plus one period of
// the updated rate.
void BlendAxis(const tagXYZFilter& filter, double measured, float* position, float* rate) {
  // The float position widens to double here, so a large coordinate is rounded only after the
  // small difference has been taken.
  const float residual = static_cast<float>(measured - *position);
  *position = corvina_internal::AlphaBetaStep(filter.alpha, filter.beta, filter.period, residual, *position, rate);
}

tgPointXYZ PositionOf(const tagXYZFilter& filter) { return {filter.x, filter.y, filter.z}; }

}  // namespace

void PodXYZFilter_Init(tagXYZFilter* filter, float alpha, float beta, float period, tgPointXYZ start) {
  filter->x = static_cast<float>(start.x);
  filter->vx = 0.0f;
  filter->y = static_cast<float>(start.y);
  filter->vy = 0.0f;
  filter->z = static_cast<float>(start.z);
  filter->vz = 0.0f;
  filter->alpha = alpha;
  filter->beta = beta;
  filter->updateCount = 0;
  filter->period = period;
  filter->initialised = 1;
}

void PodXYZFilter_DefaultInit(tagXYZFilter* filter, float period, tgPointXYZ start) {
  PodXYZFilter_Init(filter, kAlphaBetaDefaultAlpha, kAlphaBetaDefaultBeta, period, start);
}

void PodXYZFilter_Update(tagXYZFilter* filter, tgPointXYZ measured, int frame) {
  // The first measurement replaces the start position outright, with zero rates, so a poor start
  // value cannot cause a large residual and a false rate.
  if (filter->updateCount == 0) {
    filter->x = static_cast<float>(measured.x);
    filter->y = static_cast<float>(measured.y);
    filter->z = static_cast<float>(measured.z);
    filter->vx = 0.0f;
    filter->vy = 0.0f;
    filter->vz = 0.0f;
    filter->updateCount = 1;
    return;
  }
  corvina_internal::CountUp(filter->updateCount);
  filter->lastFrame = frame;
  BlendAxis(*filter, measured.x, &filter->x, &filter->vx);
  BlendAxis(*filter, measured.y, &filter->y, &filter->vy);
  BlendAxis(*filter, measured.z, &filter->z, &filter->vz);
}

tgPointXYZ ABXYZFilter(tagXYZFilter* filter, tgPointXYZ measured, int frame) {
  PodXYZFilter_Update(filter, measured, frame);
  return PositionOf(*filter);
}

void PodXYZFilter_Predict(tagXYZFilter* filter, int frame) {
  filter->x = filter->x + filter->vx * filter->period;
  filter->y = filter->y + filter->vy * filter->period;
  filter->z = filter->z + filter->vz * filter->period;
  filter->lastFrame = frame;
}

tgPointXYZ ABXYZFilter_Predict(tagXYZFilter* filter, int frame) {
  PodXYZFilter_Predict(filter, frame);
  return PositionOf(*filter);
}

void PodXYZFilter_SetFilterParam(tagXYZFilter* filter, float alpha, float beta) {
  filter->alpha = alpha;
  filter->beta = beta;
}

// Position and updateCount survive, so a filter already seeded blends the next measurement.
void PodXYZFilter_ResetPeriod(tagXYZFilter* filter, float period) {
  filter->vx = 0.0f;
  filter->vy = 0.0f;
  filter->vz = 0.0f;
  filter->period = period;
}
