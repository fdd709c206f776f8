// Tracking aids for an object seen by a camera on a servo, over angle pairs
// of azimuth (0 .. 360) and pitch (-180 .. 180) in degrees:
//  - an alpha-beta filter over one angle pair (tagAglFilter);
//  - an angle track set (tagFilterMeanNL): a dense history sampled every
//    frame and a sparse one sampled at a coarser interval, each reduced to a
//    speed-adaptive window mean and a rate per frame, extrapolated to the
//    current frame, projected into the image as a search window, and watched
//    for disagreement between the two.
// All functions work in place on caller-owned records, in single precision,
// and report nothing.
#ifndef CORVINA_ANGLE_FILTERS_H
#define CORVINA_ANGLE_FILTERS_H

#include <cstddef>
#include <cstdint>

#include <corvina/interface_records.h>
#include <corvina/utils/records.h>

// Per-frame input of the tracker, as far as the angle tracks read it.
struct tagGlbInput {
  uint32_t intervalBase;  // a quarter of it becomes the sparse interval after a sparse reset
  uint32_t frameIndex;
  tgEulerRPY attitude;
  tgCameraParam camera;
  tgServoParam servo;
  tgDeviceSetupError setupError;
};

struct tagAglFilter {
  float azimuth;  // kept in [0, 360]
  float azimuthRate;
  float pitch;  // kept in [-180, 180]
  float pitchRate;
  float alpha;
  float beta;
  int32_t updateCount;  // 0 until the first measurement; held at INT32_MAX
  float period;
  uint8_t initialised;
  int32_t lastFrame;  // frame of the latest update that was not the first
};

// One entry of an angle track. `aux` is averaged and extrapolated like an
// angle but never wrapped; recording leaves it alone.
struct tagAngleSample {
  uint32_t frame;
  float azimuth;
  float pitch;
  float spare;
  float aux;
};

enum { ANGLE_TRACK_CAPACITY = 100 };

// One angle track: a ring of samples, newest at `newest`.
struct tagObjAngleR32F {
  int32_t count;     // samples since the last reset; not capped at the ring size, held at INT32_MAX
  int32_t interval;  // minimum frame distance between two samples
  int32_t newest;
  int32_t capacity;
  tagAngleSample samples[ANGLE_TRACK_CAPACITY];
  int32_t valid;             // set when filtered over a window below 2
  tagAngleSample mean;       // window mean at the latest filtering
  tagAngleSample rate;       // rates per frame at the latest filtering
  tagAngleSample predicted;  // extrapolation at the latest prediction
};

struct tagFilterMeanNL {
  tagObjAngleR32F denseTrack;   // every frame, window up to 20
  tagObjAngleR32F sparseTrack;  // coarser interval, window up to 10
  tagCENTERRECT denseWindow;    // around each track's prediction
  tagCENTERRECT sparseWindow;
  tagMINMAXRECT32S denseBox;  // the windows clamped into the image
  tagMINMAXRECT32S sparseBox;
  int32_t disagreeX;  // distance of the two window centres at the last prediction
  int32_t disagreeY;
  int32_t disagreeCount;  // consecutive predictions in disagreement; held at INT32_MAX
  uint8_t diverged;
  uint8_t sparseOverride;  // caller's: keep sampling the sparse track while diverged
  // Consecutive records with the target outside each box; held at INT32_MAX.
  int32_t outsideDenseCount;
  int32_t outsideSparseCount;
};

static_assert(sizeof(tagAglFilter) == 40, "angle filter layout");
static_assert(offsetof(tagAglFilter, azimuthRate) == 4 && offsetof(tagAglFilter, pitch) == 8 &&
                  offsetof(tagAglFilter, pitchRate) == 12 && offsetof(tagAglFilter, alpha) == 16 &&
                  offsetof(tagAglFilter, beta) == 20 && offsetof(tagAglFilter, updateCount) == 24 &&
                  offsetof(tagAglFilter, period) == 28 && offsetof(tagAglFilter, initialised) == 32 &&
                  offsetof(tagAglFilter, lastFrame) == 36,
              "angle filter layout");

static_assert(sizeof(tagAngleSample) == 20 && offsetof(tagAngleSample, azimuth) == 4 &&
                  offsetof(tagAngleSample, pitch) == 8 && offsetof(tagAngleSample, spare) == 12 &&
                  offsetof(tagAngleSample, aux) == 16,
              "angle sample layout");

static_assert(sizeof(tagObjAngleR32F) == 2080, "angle track layout");
static_assert(offsetof(tagObjAngleR32F, interval) == 4 && offsetof(tagObjAngleR32F, newest) == 8 &&
                  offsetof(tagObjAngleR32F, capacity) == 12 && offsetof(tagObjAngleR32F, samples) == 16 &&
                  offsetof(tagObjAngleR32F, valid) == 2016 && offsetof(tagObjAngleR32F, mean) == 2020 &&
                  offsetof(tagObjAngleR32F, rate) == 2040 && offsetof(tagObjAngleR32F, predicted) == 2060,
              "angle track layout");

static_assert(sizeof(tagFilterMeanNL) == 4240, "angle track set layout");
static_assert(offsetof(tagFilterMeanNL, sparseTrack) == 2080 && offsetof(tagFilterMeanNL, denseWindow) == 4160 &&
                  offsetof(tagFilterMeanNL, sparseWindow) == 4172 && offsetof(tagFilterMeanNL, denseBox) == 4184 &&
                  offsetof(tagFilterMeanNL, sparseBox) == 4200 && offsetof(tagFilterMeanNL, disagreeX) == 4216 &&
                  offsetof(tagFilterMeanNL, disagreeY) == 4220 && offsetof(tagFilterMeanNL, disagreeCount) == 4224 &&
                  offsetof(tagFilterMeanNL, diverged) == 4228 && offsetof(tagFilterMeanNL, sparseOverride) == 4229 &&
                  offsetof(tagFilterMeanNL, outsideDenseCount) == 4232 &&
                  offsetof(tagFilterMeanNL, outsideSparseCount) == 4236,
              "angle track set layout");

// --- Alpha-beta filter -----------------------------------------------------

// Default gains of the alpha-beta filters (this one and the XYZ filter). Beta
// is alpha^2 / (2 - alpha) in single precision, bit pattern 0x3953D562
// (0.000202020 rounded for display; that decimal itself would round to a
// different float).
constexpr float kAlphaBetaDefaultAlpha = 0.02f;
constexpr float kAlphaBetaDefaultBeta =
    kAlphaBetaDefaultAlpha * kAlphaBetaDefaultAlpha / (2.0f - kAlphaBetaDefaultAlpha);

// Rates 0, no measurement yet; `lastFrame` is left as it was.
void Filter_Init(tagAglFilter* filter, float alpha, float beta, float period, tagAngle32F angle);
// Filter_Init with the default gains.
void Filter_DefaultInit(tagAglFilter* filter, float period, tagAngle32F angle);

// One update with a measurement. The first after an initialisation adopts the
// measurement and zeroes the rates; later ones blend residuals taken the
// short way round against the current estimate.
void Filter_Update(tagAglFilter* filter, tagAngle32F measured, int frame);
// The same update, returning the new estimate.
tagAngle32F ABFilter(tagAglFilter* filter, tagAngle32F measured, int frame);

// Advances the estimate by one period; `frame` is not used.
void Filter_Predict(tagAglFilter* filter, int frame);
tagAngle32F ABFilter_Predict(tagAglFilter* filter, int frame);

void Filter_SetFilterParam(tagAglFilter* filter, float alpha, float beta);
// Keeps the estimate, restarts the rates.
void Filter_ResetPeriod(tagAglFilter* filter, float period);

// --- Angle track set -------------------------------------------------------

// Empties both tracks; the sparse interval becomes sparseBase / 4. Must run
// once before the first record.
void Predict_CleanUpObjAglTrackInfo(tagFilterMeanNL* set, int sparseBase);

// Records the target's angle for input->frameIndex in both tracks, filters
// them, and counts how long the target centre has stayed outside the boxes of
// the latest prediction; restarts the sparse track when the tracks diverge
// and the target keeps leaving only the sparse box.
void Predict_RecordObjAglTrackInfo(tagFilterMeanNL* set, tagTargetObject* target, tagGlbInput* input);

// Window mean and rate per frame of one track over at most `window` samples
// (fewer when the target moves fast). `set` and `target` are not used; the
// track must hold at least one sample.
void Predict_ObjAglTrackFilter(tagFilterMeanNL* set, tagObjAngleR32F* track, int window, tagTargetObject* target,
                               tagGlbInput* input);

// Extrapolates both tracks to input->frameIndex, projects the predictions
// into the image, builds the two windows and boxes and updates the
// divergence state.
void Predict_ObjAglTrackPredict(tagFilterMeanNL* set, int imageWidth, int imageHeight, tagGlbInput* input);

#endif  // CORVINA_ANGLE_FILTERS_H
