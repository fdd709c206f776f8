/*
 * Turns Python rectangle and status tuples into the library's records, raising a Python exception
 * before a bad value can reach it. Both converters first take four items from any sequence, then
 * convert and range-check each number, and only then test the record as a whole. They call the
 * Python C API directly, so the GIL must be held and a pending Python error has to be cleared or
 * rethrown at each step.
 */
#include "frame_arguments.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <corvina/ingestion/frame_extraction.h>

namespace py = pybind11;

namespace corvina_python {

namespace {

// The four items of a sequence, or TypeError naming what was expected.
std::vector<py::object> FourItems(const py::object& value, const char* expected) {
  // Strings and bytes pass PySequence_Check too, so a text like "1234" would otherwise count as
  // four items.
  if (!PySequence_Check(value.ptr()) || PyUnicode_Check(value.ptr()) || PyBytes_Check(value.ptr()) ||
      PySequence_Size(value.ptr()) != 4) {
    // PySequence_Size returns -1 with a Python error set when it fails; that error must go before
    // repr runs and the TypeError replaces it.
    PyErr_Clear();
    throw py::type_error(std::string(expected) + ", got " + py::repr(value).cast<std::string>());
  }
  std::vector<py::object> items;
  for (py::ssize_t i = 0; i < 4; ++i) {
    // PySequence_GetItem returns a new reference, which the steal takes over without counting it
    // twice.
    items.push_back(py::reinterpret_steal<py::object>(PySequence_GetItem(value.ptr(), i)));
    if (!items.back()) throw py::error_already_set();
  }
  return items;
}

}  // namespace

tagRect32S TemplateRectOf(const py::object& rect, const _qv_video_frame_s& frame) {
  constexpr const char* kExpected = "rect must be (x, y, w, h), four integers";
  const std::vector<py::object> items = FourItems(rect, kExpected);
  int32_t values[4];
  for (int i = 0; i < 4; ++i) {
    // The index protocol admits int and numpy integers but refuses floats, so 2.0 is a TypeError
    // and is not silently truncated.
    if (!PyIndex_Check(items[i].ptr()))
      throw py::type_error(std::string(kExpected) + ", got " + py::repr(rect).cast<std::string>());
    const py::object integer = py::reinterpret_steal<py::object>(PyNumber_Index(items[i].ptr()));
    if (!integer) throw py::error_already_set();
    int overflow = 0;
    const long long wide = PyLong_AsLongLongAndOverflow(integer.ptr(), &overflow);
    // On overflow the call returns -1 without raising, so only the flag tells 2**70 from a genuine
    // -1.
    if (overflow != 0 || wide < INT32_MIN || wide > INT32_MAX) {
      throw py::value_error("rect " + py::repr(rect).cast<std::string>() + ": each value must fit in 32 bits");
    }
    values[i] = static_cast<int32_t>(wide);
  }
  const tagRect32S result{values[0], values[1], values[2], values[3]};
  if (result.width < 1 || result.height < 1) {
    throw py::value_error("rect " + py::repr(rect).cast<std::string>() + ": w and h must be at least 1");
  }
  // The clip only decides whether to refuse; the rectangle is returned as given, even when it lies
  // partly outside the frame.
  const tagMINMAXRECT clip = QV_FRAME_clipRect(frame.width, frame.height, result);
  if (clip.maxX <= clip.minX || clip.maxY <= clip.minY) {
    throw py::value_error("rect " + py::repr(rect).cast<std::string>() + " holds no pixel of the " +
                          std::to_string(frame.width) + " x " + std::to_string(frame.height) +
                          " frame (columns 0 .. W-2 and rows 0 .. H-2 can be learned)");
  }
  return result;
}

tagObjectStatus StatusOf(const py::object& status) {
  constexpr const char* kExpected = "status must be (cx, cy, w, h), four numbers";
  const std::vector<py::object> items = FourItems(status, kExpected);
  float values[4];
  for (int i = 0; i < 4; ++i) {
    const double number = PyFloat_AsDouble(items[i].ptr());
    bool tooLarge = false;  // an integer past the doubles
    // -1.0 is both the error value and a legal number, so PyErr_Occurred has to decide. An
    // OverflowError, as from 10**400, becomes a ValueError below, any other error a TypeError.
    if (number == -1.0 && PyErr_Occurred()) {
      tooLarge = PyErr_ExceptionMatches(PyExc_OverflowError);
      PyErr_Clear();
      if (!tooLarge) throw py::type_error(std::string(kExpected) + ", got " + py::repr(status).cast<std::string>());
    }
    // The range is tested while the number is still a double: 1e39 is finite there but does not
    // fit a float.
    if (tooLarge || !std::isfinite(number) || std::fabs(number) > FLT_MAX) {
      throw py::value_error("status " + py::repr(status).cast<std::string>() +
                            ": cx, cy, w and h must be finite numbers within the float range");
    }
    values[i] = static_cast<float>(number);
  }
  if (values[2] < 0 || values[3] < 0) {
    throw py::value_error("status " + py::repr(status).cast<std::string>() + ": w and h must be at least 0");
  }
  tagObjectStatus result{};
  result.centerX = values[0];
  result.centerY = values[1];
  result.width = values[2];
  result.height = values[3];
  return result;
}

}  // namespace corvina_python
