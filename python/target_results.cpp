#include "target_results.h"

#include <cstdint>

#include <pybind11/numpy.h>

namespace py = pybind11;

namespace corvina_python {

namespace {

// One row of the structured array. Width and height widen to 32 bits, so
// that arithmetic on them in numpy does not wrap.
struct TargetRow {
  float score;
  float cx;
  float cy;
  int32_t width;
  int32_t height;
  float angle;
};

// The named tuple type, made once when the module loads and kept for the
// life of the interpreter.
py::handle targetType;

}  // namespace

void DefineTargetTypes(py::module_& module) {
  PYBIND11_NUMPY_DTYPE(TargetRow, score, cx, cy, width, height, angle);
  const py::object namedtuple = py::module_::import("collections").attr("namedtuple");
  py::object type = namedtuple("Target", py::make_tuple("score", "cx", "cy", "width", "height", "angle"),
                               py::arg("module") = "corvina");
  type.attr("__doc__") =
      "A match: score (normalised correlation, at most 1), cx and cy (its centre in frame pixels), width and "
      "height (the template's size times the cosine of the angle, truncated) and angle (degrees in [-180, 180], "
      "clockwise on screen is negative).";
  module.attr("Target") = type;
  targetType = type.release();
  module.attr("TARGET_DTYPE") = py::dtype::of<TargetRow>();
}

py::object TargetsToPython(const std::vector<tagMatcherTarget>& targets, bool asArray) {
  if (asArray) {
    py::array_t<TargetRow> rows(static_cast<py::ssize_t>(targets.size()));
    TargetRow* row = rows.mutable_data();
    for (const tagMatcherTarget& t : targets) *row++ = {t.score, t.centerX, t.centerY, t.width, t.height, t.angle};
    return std::move(rows);
  }
  py::list list(targets.size());
  for (size_t i = 0; i < targets.size(); ++i) {
    const tagMatcherTarget& t = targets[i];
    list[i] = targetType(t.score, t.centerX, t.centerY, t.width, t.height, t.angle);
  }
  return std::move(list);
}

}  // namespace corvina_python
