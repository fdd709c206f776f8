#include <corvina/utils/angle_filters.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include <corvina/utils/image_projection.h>
#include <corvina/utils/image_resampling.h>

#include "utils/common/checked_arithmetic.h"
#include "utils/filters/alpha_beta.h"

namespace {

// Each wrap is applied once, so an input more than a turn out of range stays
// out of range.
float WrapDifference(float d) {
  if (d > 180.0f) return d - 360.0f;
  if (d < -180.0f) return d + 360.0f;
  return d;
}

float WrapAzimuth(float a) {
  if (a > 360.0f) return a - 360.0f;
  if (a < 0.0f) return a + 360.0f;
  return a;
}

float WrapPitch(float p) {
  if (p > 180.0f) return p - 360.0f;
  if (p < -180.0f) return p + 360.0f;
  return p;
}

// --- Alpha-beta filter -----------------------------------------------------

// One axis of an update: the rate takes beta / period of the residual, the
// estimate alpha of it plus one period of the updated rate.
float Blend(const tagAglFilter& filter, float residual, float estimate, float* rate) {
  return corvina_internal::AlphaBetaStep(filter.alpha, filter.beta, filter.period, residual, estimate, rate);
}

tagAngle32F EstimateOf(const tagAglFilter& filter) { return {filter.azimuth, filter.pitch, 0.0f}; }

// --- Angle tracks ----------------------------------------------------------

// One angle of a sample with its own wrap and seam. `seamLift`: when a
// window spans more than half a turn it straddles the seam, and values below
// this count one turn higher.
struct AngleAxis {
  float tagAngleSample::*value;  // in the samples, the mean and the rate
  float (*wrap)(float);
  float seamLift;
};

// Azimuth's seam lies at 0/360 and pitch's at -180/180: lifting the lower
// half of each range joins the window across its seam.
constexpr AngleAxis kAzimuthAxis = {&tagAngleSample::azimuth, WrapAzimuth, 180.0f};
constexpr AngleAxis kPitchAxis = {&tagAngleSample::pitch, WrapPitch, 0.0f};

// The j-th newest sample.
const tagAngleSample& SampleAt(const tagObjAngleR32F& track, int j) {
  return track.samples[(track.newest - j + track.capacity) % track.capacity];
}

uint32_t FrameGap(uint32_t a, uint32_t b) { return a > b ? a - b : b - a; }

// Samples a window may visit: those recorded, but never a ring slot twice.
int HeldSamples(const tagObjAngleR32F& track) { return std::min(track.count, track.capacity); }

// Speed of one angle in pixels per frame, at least 1: the previous rate,
// averaged with the step between the two newest samples when there are two.
float SpeedPixels(const tagObjAngleR32F& track, const AngleAxis& axis, float pixelAngle) {
  float v = track.rate.*axis.value / pixelAngle;
  if (track.count > 1) {
    const float d = WrapDifference(SampleAt(track, 0).*axis.value - SampleAt(track, 1).*axis.value);
    v = ((d / static_cast<float>(track.interval)) / pixelAngle + v) * 0.5f;
  }
  const float s = std::fabs(v);
  // A zero interval or pixel angle gives an infinite or undefined speed;
  // undefined counts as the slowest, so the window stays a valid length.
  return s >= 1.0f ? s : 1.0f;
}

// trunc(length) limited to 1 .. held, clamped before the conversion so that
// no window argument can overflow it.
int ClampWindow(float length, int held) {
  if (length >= static_cast<float>(held)) return held;
  if (length < 1.0f) return 1;
  return static_cast<int>(length);
}

float WindowMean(const tagObjAngleR32F& track, int n, const AngleAxis& axis) {
  float lowest = 360.0f;
  float highest = 0.0f;
  for (int j = 0; j < n; ++j) {
    const float v = SampleAt(track, j).*axis.value;
    if (v < lowest) lowest = v;
    if (v > highest) highest = v;
  }
  const bool acrossSeam = n > 1 && highest - lowest > 180.0f;
  float sum = 0.0f;
  for (int j = 0; j < n; ++j) {
    const float v = SampleAt(track, j).*axis.value;
    sum += (acrossSeam && v < axis.seamLift) ? v + 360.0f : v;
  }
  return axis.wrap(sum / static_cast<float>(n));
}

// Rate per frame between the newest sample and the (span - 1)-th newest,
// the span at least 2 and at most the samples held.
float AngleRate(const tagObjAngleR32F& track, int span, const AngleAxis& axis) {
  if (track.count == 1) return 0.0f;
  const int k = std::min(std::max(span, 2), HeldSamples(track));
  const tagAngleSample& newest = SampleAt(track, 0);
  const tagAngleSample& old = SampleAt(track, k - 1);
  const uint32_t gap = FrameGap(newest.frame, old.frame);
  if (gap == 0) return 0.0f;
  return WrapDifference(newest.*axis.value - old.*axis.value) / static_cast<float>(gap);
}

void FilterAngle(tagObjAngleR32F* track, int window, float widening, const AngleAxis& axis, float pixelAngle) {
  const float speed = SpeedPixels(*track, axis, pixelAngle);
  const int n = ClampWindow(static_cast<float>(window) / speed * widening, HeldSamples(*track));
  track->mean.*axis.value = WindowMean(*track, n, axis);
  track->rate.*axis.value = AngleRate(*track, n, axis);
}

// The auxiliary value: a plain mean and rate over the window, never wrapped.
void FilterAux(tagObjAngleR32F* track, int window) {
  const int m = std::max(1, std::min(HeldSamples(*track), window));
  float sum = 0.0f;
  for (int j = 0; j < m; ++j) sum += SampleAt(*track, j).aux;
  track->mean.aux = sum / static_cast<float>(m);
  const tagAngleSample& newest = SampleAt(*track, 0);
  const tagAngleSample& old = SampleAt(*track, m - 1);
  const uint32_t gap = std::max<uint32_t>(FrameGap(newest.frame, old.frame), 1u);
  track->rate.aux = (newest.aux - old.aux) / static_cast<float>(gap);
}

void ResetTrack(tagObjAngleR32F* track, int interval) {
  track->count = 0;
  track->interval = interval;
  track->newest = 0;
  track->capacity = ANGLE_TRACK_CAPACITY;
  std::memset(track->samples, 0, sizeof(track->samples));
  track->mean = tagAngleSample{};
}

void WriteSample(tagAngleSample* slot, uint32_t frame, tagAngle32F angle) {
  slot->frame = frame;
  slot->azimuth = angle.azimuth;
  slot->pitch = angle.pitch;
}

void StartTrack(tagObjAngleR32F* track, uint32_t frame, tagAngle32F angle) {
  WriteSample(&track->samples[0], frame, angle);
  track->newest = 0;
  track->count = 1;
}

bool IntervalElapsed(const tagObjAngleR32F& track, uint32_t frame) {
  return static_cast<int64_t>(FrameGap(frame, SampleAt(track, 0).frame)) >= track.interval;
}

void AppendSample(tagObjAngleR32F* track, uint32_t frame, tagAngle32F angle) {
  track->newest = (track->newest + 1) % track->capacity;
  WriteSample(&track->samples[track->newest], frame, angle);
  corvina_internal::CountUp(track->count);
}

void AdoptDenseFilter(tagFilterMeanNL* set) {
  set->sparseTrack.mean = set->denseTrack.mean;
  set->sparseTrack.rate = set->denseTrack.rate;
}

bool InsideBox(const tagMINMAXRECT32S& box, float x, float y) {
  return x >= static_cast<float>(box.minX) && x <= static_cast<float>(box.maxX) && y >= static_cast<float>(box.minY) &&
         y <= static_cast<float>(box.maxY);
}

// The newest sample carried forward to `frame` at the track's rates.
void Extrapolate(tagObjAngleR32F* track, uint32_t frame) {
  const tagAngleSample& last = SampleAt(*track, 0);
  const float d = static_cast<float>(FrameGap(frame, last.frame));
  track->predicted.azimuth = WrapAzimuth(last.azimuth + d * track->rate.azimuth);
  track->predicted.pitch = WrapPitch(last.pitch + d * track->rate.pitch);
  track->predicted.aux = last.aux + d * track->rate.aux;
  track->predicted.spare = 0.0f;
}

// Window side for an angle rate: twice the pixels moved per frame, plus the
// centre pixel, but at least 61. Saturates at the 16-bit limit.
int16_t WindowSide(float rate, float pixelAngle) {
  const float reach = std::trunc(2.0f * (rate / pixelAngle));
  if (reach >= -29.0f && reach <= 29.0f) return 61;
  const float magnitude = std::fabs(reach);
  if (!(magnitude < 16384.0f)) return std::numeric_limits<int16_t>::max();
  return static_cast<int16_t>(2 * static_cast<int>(magnitude) + 1);
}

// Truncates toward zero into 16 bits, saturating; an undefined position
// (a direction the camera cannot see) becomes 0.
int16_t ToInt16(float v) {
  if (std::isnan(v)) return 0;
  if (v >= 32767.0f) return std::numeric_limits<int16_t>::max();
  if (v <= -32768.0f) return std::numeric_limits<int16_t>::min();
  return static_cast<int16_t>(v);
}

void BuildWindow(const tagObjAngleR32F& track, const tagAngleSample& rate, int imageWidth, int imageHeight,
                 const tagGlbInput& input, tagCENTERRECT* window, tagMINMAXRECT32S* box) {
  const tgPointPole pole = {track.predicted.pitch, track.predicted.azimuth, 0.0};
  const tagPoint32F centre =
      getImagePosFromStablePole(pole, input.camera, input.servo, input.attitude, input.setupError);
  window->cx = ToInt16(centre.x);
  window->cy = ToInt16(centre.y);
  window->width = WindowSide(rate.azimuth, input.camera.pixelAngle);
  window->height = WindowSide(rate.pitch, input.camera.pixelAngle);
  window->area = static_cast<int32_t>(window->width) * window->height;
  IMGO_CenRect16S2MMRect32S(*window, box, imageWidth, imageHeight);
}

}  // namespace

void Filter_Init(tagAglFilter* filter, float alpha, float beta, float period, tagAngle32F angle) {
  filter->azimuth = angle.azimuth;
  filter->azimuthRate = 0.0f;
  filter->pitch = angle.pitch;
  filter->pitchRate = 0.0f;
  filter->alpha = alpha;
  filter->beta = beta;
  filter->updateCount = 0;
  filter->period = period;
  filter->initialised = 1;
}

void Filter_DefaultInit(tagAglFilter* filter, float period, tagAngle32F angle) {
  Filter_Init(filter, kAlphaBetaDefaultAlpha, kAlphaBetaDefaultBeta, period, angle);
}

void Filter_Update(tagAglFilter* filter, tagAngle32F measured, int frame) {
  const float azimuthResidual = WrapDifference(measured.azimuth - filter->azimuth);
  const float pitchResidual = WrapDifference(measured.pitch - filter->pitch);
  if (filter->updateCount == 0) {
    filter->azimuth = measured.azimuth;
    filter->pitch = measured.pitch;
    filter->azimuthRate = 0.0f;
    filter->pitchRate = 0.0f;
    filter->updateCount = 1;
    return;
  }
  filter->azimuth = WrapAzimuth(Blend(*filter, azimuthResidual, filter->azimuth, &filter->azimuthRate));
  filter->pitch = WrapPitch(Blend(*filter, pitchResidual, filter->pitch, &filter->pitchRate));
  filter->lastFrame = frame;
  corvina_internal::CountUp(filter->updateCount);
}

tagAngle32F ABFilter(tagAglFilter* filter, tagAngle32F measured, int frame) {
  Filter_Update(filter, measured, frame);
  return EstimateOf(*filter);
}

void Filter_Predict(tagAglFilter* filter, int /*frame*/) {
  filter->azimuth = WrapAzimuth(filter->azimuth + filter->azimuthRate * filter->period);
  filter->pitch = WrapPitch(filter->pitch + filter->pitchRate * filter->period);
}

tagAngle32F ABFilter_Predict(tagAglFilter* filter, int frame) {
  Filter_Predict(filter, frame);
  return EstimateOf(*filter);
}

void Filter_SetFilterParam(tagAglFilter* filter, float alpha, float beta) {
  filter->alpha = alpha;
  filter->beta = beta;
}

void Filter_ResetPeriod(tagAglFilter* filter, float period) {
  filter->azimuthRate = 0.0f;
  filter->pitchRate = 0.0f;
  filter->period = period;
}

void Predict_CleanUpObjAglTrackInfo(tagFilterMeanNL* set, int sparseBase) {
  ResetTrack(&set->denseTrack, 1);
  ResetTrack(&set->sparseTrack, sparseBase / 4);
  set->disagreeX = 0;
  set->disagreeY = 0;
  set->disagreeCount = 0;
  set->diverged = 0;
  set->sparseOverride = 0;
}

void Predict_ObjAglTrackFilter(tagFilterMeanNL* /*set*/, tagObjAngleR32F* track, int window,
                               tagTargetObject* /*target*/, tagGlbInput* input) {
  track->mean.frame = input->frameIndex;
  track->rate.frame = input->frameIndex;
  if (window < 2) track->valid = 1;
  const float pixelAngle = input->camera.pixelAngle;
  // Azimuth windows are half as long again as pitch windows.
  FilterAngle(track, window, 1.5f, kAzimuthAxis, pixelAngle);
  FilterAngle(track, window, 1.0f, kPitchAxis, pixelAngle);
  FilterAux(track, window);
}

void Predict_RecordObjAglTrackInfo(tagFilterMeanNL* set, tagTargetObject* target, tagGlbInput* input) {
  const uint32_t frame = input->frameIndex;
  tagObjAngleR32F* dense = &set->denseTrack;
  tagObjAngleR32F* sparse = &set->sparseTrack;

  if (dense->count == 0) {
    StartTrack(dense, frame, target->angle);
  } else if (IntervalElapsed(*dense, frame)) {
    AppendSample(dense, frame, target->angle);
  }
  Predict_ObjAglTrackFilter(set, dense, 20, target, input);

  if (sparse->count == 0) {
    StartTrack(sparse, frame, target->angle);
    AdoptDenseFilter(set);
  } else {
    // While the tracks diverge the sparse one keeps its history unless the
    // caller overrides.
    if (IntervalElapsed(*sparse, frame) && (set->diverged == 0 || set->sparseOverride != 0)) {
      AppendSample(sparse, frame, target->angle);
    }
    if (sparse->count > 1) {
      Predict_ObjAglTrackFilter(set, sparse, 10, target, input);
    } else {
      AdoptDenseFilter(set);
    }
  }

  if (InsideBox(set->denseBox, target->centerX, target->centerY)) {
    set->outsideDenseCount = 0;
  } else {
    corvina_internal::CountUp(set->outsideDenseCount);
  }
  if (InsideBox(set->sparseBox, target->centerX, target->centerY)) {
    set->outsideSparseCount = 0;
  } else {
    corvina_internal::CountUp(set->outsideSparseCount);
    if (set->diverged == 1 && set->outsideSparseCount > 5 && set->outsideDenseCount <= 0) {
      ResetTrack(sparse, static_cast<int32_t>(input->intervalBase >> 2));
    }
  }
}

void Predict_ObjAglTrackPredict(tagFilterMeanNL* set, int imageWidth, int imageHeight, tagGlbInput* input) {
  const uint32_t frame = input->frameIndex;
  tagObjAngleR32F* dense = &set->denseTrack;
  tagObjAngleR32F* sparse = &set->sparseTrack;
  dense->predicted.frame = frame;
  sparse->predicted.frame = frame;

  Extrapolate(dense, frame);
  BuildWindow(*dense, dense->rate, imageWidth, imageHeight, *input, &set->denseWindow, &set->denseBox);

  // Until the sparse track holds three samples it follows the dense one.
  const tagAngleSample* sparseRate = &sparse->rate;
  if (sparse->count <= 2) {
    sparse->predicted.azimuth = dense->predicted.azimuth;
    sparse->predicted.pitch = dense->predicted.pitch;
    sparse->predicted.spare = dense->predicted.spare;
    sparseRate = &dense->rate;
  } else {
    Extrapolate(sparse, frame);
  }
  BuildWindow(*sparse, *sparseRate, imageWidth, imageHeight, *input, &set->sparseWindow, &set->sparseBox);

  // Squares in 64 bits: saturated centres would overflow 32.
  const int64_t dx = static_cast<int64_t>(set->denseWindow.cx) - set->sparseWindow.cx;
  const int64_t dy = static_cast<int64_t>(set->denseWindow.cy) - set->sparseWindow.cy;
  const int64_t distance2 = dx * dx + dy * dy;
  const int64_t previous2 =
      static_cast<int64_t>(set->disagreeX) * set->disagreeX + static_cast<int64_t>(set->disagreeY) * set->disagreeY;
  if (distance2 > 250 || distance2 - previous2 > 2) {
    corvina_internal::CountUp(set->disagreeCount);
    if (distance2 > 250 && set->disagreeCount > 10) set->diverged = 1;
  } else {
    set->disagreeCount = 0;
    set->diverged = 0;
  }
  set->disagreeX = static_cast<int32_t>(dx < 0 ? -dx : dx);
  set->disagreeY = static_cast<int32_t>(dy < 0 ? -dy : dy);
}
