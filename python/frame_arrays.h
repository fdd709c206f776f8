// numpy arrays as the library's frames and images. An array that is already
// C-contiguous with the expected dtype is read where it lies; any other
// (a strided view, a transposed or byte-swapped array) is copied once into a
// contiguous one, which the result keeps alive for as long as it is used.
#ifndef CORVINA_PYTHON_FRAME_ARRAYS_H
#define CORVINA_PYTHON_FRAME_ARRAYS_H

#include <string>

#include <pybind11/numpy.h>

#include <opencv2/core.hpp>

#include <corvina/interface_records.h>

namespace corvina_python {

// A frame descriptor over the pixels of a numpy array, and the array that
// holds those pixels (the caller's own, or its contiguous copy).
struct FrameArray {
  pybind11::array pixels;
  _qv_video_frame_s frame;
};

// Reads `array` as a frame. `format` is "y8", "y16", "rgb24", "nv12", or
// None to tell Y8, Y16 and RGB24 apart by dtype and shape (NV12 has the
// shape of a taller Y8 frame, so it is always named). Raises TypeError for
// a wrong dtype or rank, ValueError for an unknown format, an empty array,
// an NV12 array whose rows are not 3/2 of an even frame height, or a frame
// wider or taller than QV_FRAME_MAX_SIDE.
FrameArray FrameFromArray(const pybind11::object& array, const pybind11::object& format);

// An 8-bit grey image (uint8, H x W) for the class API, as a cv::Mat header
// over the array's pixels, which `pixels` holds. `what` names the argument
// in error messages.
struct ImageArray {
  pybind11::array pixels;
  cv::Mat image;
};
ImageArray GreyImageFromArray(const pybind11::object& array, const char* what);

}  // namespace corvina_python

#endif  // CORVINA_PYTHON_FRAME_ARRAYS_H
