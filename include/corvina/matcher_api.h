// The operations a tracking application calls, frame by frame, and the one
// that releases a handle:
//
//   templateMatching::Tamsel_Matcher* h = nullptr;
//   templateMatching::Matcher_Create(&h);
//   templateMatching::Matcher_SetTemplate(h, firstFrame, objectRect);
//   templateMatching::Matcher_Process(h, nextFrame, &status, &output);
//   ...
//   templateMatching::Matcher_Destory(h);
//
// Process searches a window of seven object sizes centred on status and
// writes up to six matches, best first, into output->targets.
#ifndef CORVINA_MATCHER_API_H
#define CORVINA_MATCHER_API_H

#include <corvina/interface_records.h>

#if defined(CORVINA_BUILDING_LIBRARY)
#define CORVINA_EXPORT __attribute__((visibility("default")))
#else
#define CORVINA_EXPORT
#endif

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
// output->targetCount and output->targets[0 .. targetCount-1]. Only the part
// of the window that can hold a placement overlapping the frame is searched,
// so a status of any size costs about a frame-sized search. A frame wider or
// taller than 32,767 pixels reports 0 targets; so does a null handle (a
// failed create), which set-template ignores.
CORVINA_EXPORT void Matcher_Process(Tamsel_Matcher* handle, _qv_video_frame_s frame, tagObjectStatus* status,
                                    tagOrva_Output* output);

// Releases a handle and everything it owns; the handle is invalid afterwards.
// A null handle (a failed create) is ignored.
CORVINA_EXPORT void Matcher_Destory(Tamsel_Matcher* handle);

}  // namespace templateMatching

#endif  // CORVINA_MATCHER_API_H
