// The rectangle and status arguments of the frame-level calls, checked and
// converted to the library's records.
#ifndef CORVINA_PYTHON_FRAME_ARGUMENTS_H
#define CORVINA_PYTHON_FRAME_ARGUMENTS_H

#include <pybind11/pybind11.h>

#include <corvina/interface_records.h>

namespace corvina_python {

// `rect` is (x, y, w, h) in integers: TypeError for another kind, ValueError
// for a value past 32 bits, w or h below 1, or a rectangle of which the
// library's clip leaves no pixel of `frame`.
tagRect32S TemplateRectOf(const pybind11::object& rect, const _qv_video_frame_s& frame);

// `status` is (cx, cy, w, h), the tracked object's centre and size in
// numbers: TypeError for another kind, ValueError for a value that is NaN,
// infinite or past the float range, or a negative w or h.
tagObjectStatus StatusOf(const pybind11::object& status);

}  // namespace corvina_python

#endif  // CORVINA_PYTHON_FRAME_ARGUMENTS_H
