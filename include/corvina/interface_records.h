// Records that cross the library boundary. A tracking application compiled
// apart from the library shares these byte layouts (64-bit, little-endian,
// natural alignment), so every size and offset is locked below.
#ifndef CORVINA_INTERFACE_RECORDS_H
#define CORVINA_INTERFACE_RECORDS_H

#include <cstddef>
#include <cstdint>

// Pixel format codes of _qv_video_frame_s::pixelFormat.
enum : int32_t {
  PIXEL_FMT_YUV420SP = 3,  // 8-bit luma plane, then interleaved 4:2:0 chroma
  PIXEL_FMT_RGB24 = 9,     // three bytes per pixel, packed; grey = their mean
  PIXEL_FMT_Y8 = 11,       // 8-bit grey
  PIXEL_FMT_Y16 = 12,      // 16-bit little-endian grey
};

// One video frame. Plane 0 is read as tightly packed rows of `width` pixels;
// the strides and plane 1 matter only to the frame dump.
// `width` and `height` may be at most 32,767 (QV_FRAME_MAX_SIDE): regions are
// cut with 16-bit coordinates. Of a wider or taller frame nothing is read:
// the process operation reports 0 targets and the set-template operation
// keeps the previous template.
struct _qv_video_frame_s {
  int32_t width;
  int32_t height;
  int32_t pixelFormat;
  uint32_t stride0;
  uint32_t stride1;
  uint8_t callerData0[28];  // the caller's, never touched
  const uint8_t* data0;
  const uint8_t* data1;
  uint8_t callerData1[32];  // the caller's, never touched
};

// Integer rectangle: columns x .. x+width-1, rows y .. y+height-1.
struct tagRect32S {
  int32_t x;
  int32_t y;
  int32_t width;
  int32_t height;
};

// Rectangle by its corners, 16-bit.
struct tagMINMAXRECT {
  int16_t minX;
  int16_t minY;
  int16_t maxX;
  int16_t maxY;
};

// Rectangle by its corners, 32-bit.
struct tagMINMAXRECT32S {
  int32_t minX;
  int32_t minY;
  int32_t maxX;
  int32_t maxY;
};

// Status of the tracked object. The matcher reads only the centre and size.
struct tagObjectStatus {
  uint8_t callerData0[36];
  float centerX;
  float centerY;
  uint8_t callerData1[24];
  float width;
  float height;
  uint8_t callerData2[60];
  float centroidX;  // written by the intensity centroid utility only
  float centroidY;
};

// One match. Every record the library produces is written whole, with all
// bytes outside the named fields set to 0.
struct tagMatcherTarget {
  uint8_t valid;  // 1 in every record produced
  uint8_t pad0[3];
  int32_t unused0;
  float score;
  float centerX;  // frame coordinates
  float centerY;
  uint8_t unused1[28];
  int16_t width;   // template width x cos(angle), truncated
  int16_t height;  // template height x cos(angle), truncated
  uint8_t unused2[8];
  float angle;  // degrees in [-180, 180]; clockwise on screen is negative
  int32_t reserved;
};

// Output of the process operation. The caller provides `targets` with room
// for at least 6 records, or for the handle's configured maxTargets when that
// is larger; the library writes `targetCount` and the records.
struct tagOrva_Output {
  uint8_t callerData0[80];
  int32_t targetCount;
  uint8_t pad0[4];
  tagMatcherTarget* targets;
};

// Search settings of a handle (Matcher_Configure, Matcher_GetSettings).
// `size` is the caller's sizeof(tagMatcherSettings), 40 in this version; a
// record of another size, or with a non-zero reserved byte, is refused, so
// that later versions can grow it. Ranges (a value outside them, NaN or an
// infinity refuses the whole record):
//   toleranceAngle  0 .. 180   degrees either way; 0 searches angle 0 only
//   maxTargets      1 .. 256   most targets one process call writes
//   minScore        -1 .. 1    finest-layer score threshold
//   maxOverlap      0 .. 1     overlap two targets may keep, as a fraction
//   minReducedArea  >= 1       template area bound at the top pyramid layer
//   subPixel        0 or 1     sub-pixel positions (and angles)
//   searchThreads   1 .. 64    threads one search may use
//   pruneCandidates 0 or 1     a rotated search refines only the strongest
//                              distinct candidates (PatternMatcher::pruneCandidates)
// A handle never configured searches with 0, 6, 0.5, 0.1, 256, 0, 1, 0.
struct tagMatcherSettings {
  uint32_t size;
  float toleranceAngle;
  int32_t maxTargets;
  float minScore;
  float maxOverlap;
  float minReducedArea;
  int32_t subPixel;
  int32_t searchThreads;
  int32_t pruneCandidates;
  uint8_t reserved[4];  // must be 0
};

static_assert(sizeof(_qv_video_frame_s) == 96, "frame descriptor layout");
static_assert(offsetof(_qv_video_frame_s, width) == 0, "frame descriptor layout");
static_assert(offsetof(_qv_video_frame_s, height) == 4, "frame descriptor layout");
static_assert(offsetof(_qv_video_frame_s, pixelFormat) == 8, "frame descriptor layout");
static_assert(offsetof(_qv_video_frame_s, stride0) == 12, "frame descriptor layout");
static_assert(offsetof(_qv_video_frame_s, stride1) == 16, "frame descriptor layout");
static_assert(offsetof(_qv_video_frame_s, callerData0) == 20, "frame descriptor layout");
static_assert(offsetof(_qv_video_frame_s, data0) == 48, "frame descriptor layout");
static_assert(offsetof(_qv_video_frame_s, data1) == 56, "frame descriptor layout");
static_assert(offsetof(_qv_video_frame_s, callerData1) == 64, "frame descriptor layout");

static_assert(sizeof(tagRect32S) == 16, "rectangle layout");
static_assert(offsetof(tagRect32S, x) == 0 && offsetof(tagRect32S, y) == 4, "rectangle layout");
static_assert(offsetof(tagRect32S, width) == 8 && offsetof(tagRect32S, height) == 12, "rectangle layout");

static_assert(sizeof(tagMINMAXRECT) == 8, "min/max rectangle layout");
static_assert(offsetof(tagMINMAXRECT, minX) == 0 && offsetof(tagMINMAXRECT, minY) == 2, "min/max rectangle layout");
static_assert(offsetof(tagMINMAXRECT, maxX) == 4 && offsetof(tagMINMAXRECT, maxY) == 6, "min/max rectangle layout");

static_assert(sizeof(tagMINMAXRECT32S) == 16, "min/max rectangle layout");
static_assert(offsetof(tagMINMAXRECT32S, minX) == 0 && offsetof(tagMINMAXRECT32S, minY) == 4,
              "min/max rectangle layout");
static_assert(offsetof(tagMINMAXRECT32S, maxX) == 8 && offsetof(tagMINMAXRECT32S, maxY) == 12,
              "min/max rectangle layout");

static_assert(sizeof(tagObjectStatus) == 144, "object status layout");
static_assert(offsetof(tagObjectStatus, centerX) == 36, "object status layout");
static_assert(offsetof(tagObjectStatus, centerY) == 40, "object status layout");
static_assert(offsetof(tagObjectStatus, callerData1) == 44, "object status layout");
static_assert(offsetof(tagObjectStatus, width) == 68, "object status layout");
static_assert(offsetof(tagObjectStatus, height) == 72, "object status layout");
static_assert(offsetof(tagObjectStatus, callerData2) == 76, "object status layout");
static_assert(offsetof(tagObjectStatus, centroidX) == 136, "object status layout");
static_assert(offsetof(tagObjectStatus, centroidY) == 140, "object status layout");

static_assert(sizeof(tagMatcherTarget) == 68 && alignof(tagMatcherTarget) == 4, "match record layout");
static_assert(offsetof(tagMatcherTarget, valid) == 0, "match record layout");
static_assert(offsetof(tagMatcherTarget, pad0) == 1, "match record layout");
static_assert(offsetof(tagMatcherTarget, unused0) == 4, "match record layout");
static_assert(offsetof(tagMatcherTarget, score) == 8, "match record layout");
static_assert(offsetof(tagMatcherTarget, centerX) == 12, "match record layout");
static_assert(offsetof(tagMatcherTarget, centerY) == 16, "match record layout");
static_assert(offsetof(tagMatcherTarget, unused1) == 20, "match record layout");
static_assert(offsetof(tagMatcherTarget, width) == 48, "match record layout");
static_assert(offsetof(tagMatcherTarget, height) == 50, "match record layout");
static_assert(offsetof(tagMatcherTarget, unused2) == 52, "match record layout");
static_assert(offsetof(tagMatcherTarget, angle) == 60, "match record layout");
static_assert(offsetof(tagMatcherTarget, reserved) == 64, "match record layout");

static_assert(sizeof(tagOrva_Output) == 96, "process output layout");
static_assert(offsetof(tagOrva_Output, targetCount) == 80, "process output layout");
static_assert(offsetof(tagOrva_Output, pad0) == 84, "process output layout");
static_assert(offsetof(tagOrva_Output, targets) == 88, "process output layout");

static_assert(sizeof(tagMatcherSettings) == 40 && alignof(tagMatcherSettings) == 4, "settings layout");
static_assert(offsetof(tagMatcherSettings, size) == 0, "settings layout");
static_assert(offsetof(tagMatcherSettings, toleranceAngle) == 4, "settings layout");
static_assert(offsetof(tagMatcherSettings, maxTargets) == 8, "settings layout");
static_assert(offsetof(tagMatcherSettings, minScore) == 12, "settings layout");
static_assert(offsetof(tagMatcherSettings, maxOverlap) == 16, "settings layout");
static_assert(offsetof(tagMatcherSettings, minReducedArea) == 20, "settings layout");
static_assert(offsetof(tagMatcherSettings, subPixel) == 24, "settings layout");
static_assert(offsetof(tagMatcherSettings, searchThreads) == 28, "settings layout");
static_assert(offsetof(tagMatcherSettings, pruneCandidates) == 32, "settings layout");
static_assert(offsetof(tagMatcherSettings, reserved) == 36, "settings layout");

#endif  // CORVINA_INTERFACE_RECORDS_H
