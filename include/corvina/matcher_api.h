// The operations a tracking application calls, frame by frame, and the one
// that releases a handle:
//
//   templateMatching::Tamsel_Matcher* h = nullptr;
//   templateMatching::Matcher_Create(&h);
//   templateMatching::Matcher_Configure(h, &settings);   // optional
//   templateMatching::Matcher_SetTemplate(h, firstFrame, objectRect);
//   templateMatching::Matcher_Process(h, nextFrame, &status, &output);
//   ...
//   templateMatching::Matcher_Destory(h);
//
// Process searches a window of seven object sizes centred on status and
// writes up to six matches (or the configured maxTargets), best first, into
// output->targets.
#ifndef CORVINA_MATCHER_API_H
#define CORVINA_MATCHER_API_H

#include <corvina/interface_records.h>

#if defined(CORVINA_BUILDING_LIBRARY)
#define CORVINA_EXPORT __attribute__((visibility("default")))
#else
#define CORVINA_EXPORT
#endif

// Results of Matcher_Configure and Matcher_GetSettings.
enum : int32_t {
  MATCHER_OK = 0,
  MATCHER_ERR_NULL_HANDLE = -1,  // a null handle (a failed create)
  MATCHER_ERR_NULL_RECORD = -2,  // a null settings pointer
  MATCHER_ERR_RECORD_SIZE = -3,  // `size` is not sizeof(tagMatcherSettings) of this version
  MATCHER_ERR_RESERVED = -4,     // a reserved byte is not 0
  MATCHER_ERR_SETTING = -5,      // a value out of its range, NaN or infinite
};

namespace templateMatching {

class Tamsel_Matcher;

// Stores a new handle in *handle, or the null pointer when the matcher could
// not be initialised.
CORVINA_EXPORT void Matcher_Create(Tamsel_Matcher** handle);

// Learns the template from `rect` of `frame`. Only the part of `rect` inside
// the frame is learned; when none of it is, the pixel format is not one of
// the four known codes, or the frame is wider or taller than 32,767 pixels,
// the previous template stays in force.
CORVINA_EXPORT void Matcher_SetTemplate(Tamsel_Matcher* handle, _qv_video_frame_s frame, tagRect32S rect);

// Searches the window of seven object sizes around `status` and fills
// output->targetCount and output->targets[0 .. targetCount-1]: at most 6
// records, or at most the configured maxTargets, which output->targets must
// have room for. Only the window's in-frame block is searched, so every
// target lies on the frame's pixels and a status of any size costs at most a
// frame-sized search. A frame wider or taller than 32,767 pixels reports 0
// targets; so do a null handle (a failed create), which set-template
// ignores, a null status, data0 or output->targets. A null output is ignored.
// A status of negative width or height raises cv::Exception.
CORVINA_EXPORT void Matcher_Process(Tamsel_Matcher* handle, _qv_video_frame_s frame, tagObjectStatus* status,
                                    tagOrva_Output* output);

// From now on the handle searches with `settings` (ranges in
// interface_records.h). Returns MATCHER_OK, or a negative MATCHER_ERR_ code
// and leaves the handle's settings as they were. A template already learned
// stays in force.
CORVINA_EXPORT int Matcher_Configure(Tamsel_Matcher* handle, const tagMatcherSettings* settings);

// Writes the settings in force into *settings, whose `size` the caller sets
// to sizeof(tagMatcherSettings). Returns MATCHER_OK, or a negative
// MATCHER_ERR_ code and writes nothing.
CORVINA_EXPORT int Matcher_GetSettings(Tamsel_Matcher* handle, tagMatcherSettings* settings);

// Releases a handle and everything it owns; the handle is invalid afterwards.
// A null handle (a failed create) is ignored.
CORVINA_EXPORT void Matcher_Destory(Tamsel_Matcher* handle);

}  // namespace templateMatching

#endif  // CORVINA_MATCHER_API_H
