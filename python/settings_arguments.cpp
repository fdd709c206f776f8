/*
 * Converts Python setting arguments into the fixed-layout record the library takes, explains a
 * refusal in the caller's own terms, and turns a record back into keyword names. Conversion
 * settles only type and representability, so a convertible value outside its permitted range still
 * reaches the library. When the library then refuses the record, the same arguments come back here
 * to find which one to blame. One table ties each keyword to its range text, record offset and
 * argument, and both the converters and that search read it.
 */
#include "settings_arguments.h"

#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <stdexcept>
#include <string>

#include <corvina/matcher_param.h>
#include <corvina/matcher_settings.h>
#include <corvina/pattern_matcher.h>

namespace py = pybind11;

namespace corvina_python {

namespace {

// Each record field, its keyword and its range as interface_records.h states it.
struct Field {
  const char* keyword;
  const char* range;
  // Byte position in the record, which lets RaiseRefusedSettings copy a field without knowing
  // whether it holds a float or an integer.
  size_t offset;
  // Member pointer that serves both as the lookup key in FieldOf and as the way back to the
  // caller's original object.
  py::object SettingArguments::*argument;
};

// Row order decides which setting is named when several are refused. A new setting needs a row
// here as well as its conversion, or FieldOf throws.
const Field kFields[] = {
    {"tolerance", "a number of degrees from 0 to 180", offsetof(tagMatcherSettings, toleranceAngle),
     &SettingArguments::tolerance},
    {"max_targets", "an integer from 1 to 256", offsetof(tagMatcherSettings, maxTargets),
     &SettingArguments::maxTargets},
    {"min_score", "a number from -1 to 1", offsetof(tagMatcherSettings, minScore), &SettingArguments::minScore},
    {"max_overlap", "a number from 0 to 1", offsetof(tagMatcherSettings, maxOverlap), &SettingArguments::maxOverlap},
    {"min_area", "a finite number of at least 1", offsetof(tagMatcherSettings, minReducedArea),
     &SettingArguments::minArea},
    {"subpixel", "False or True (0 or 1)", offsetof(tagMatcherSettings, subPixel), &SettingArguments::subpixel},
    {"threads", "an integer from 1 to 64", offsetof(tagMatcherSettings, searchThreads), &SettingArguments::threads},
    {"prune", "False or True (0 or 1)", offsetof(tagMatcherSettings, pruneCandidates), &SettingArguments::prune},
};

const Field& FieldOf(py::object SettingArguments::*argument) {
  for (const Field& field : kFields) {
    if (field.argument == argument) return field;
  }
  throw std::logic_error("unknown setting");
}

// Shows the caller's object by its repr rather than the converted number, so 0.1 is reported as
// 0.1 and not as its nearest float.
[[noreturn]] void RaiseOutOfRange(const Field& field, const py::object& value) {
  throw py::value_error(std::string(field.keyword) + " must be " + field.range + ", got " +
                        py::repr(value).cast<std::string>());
}

std::string TypeNameOf(const py::object& value) {
  return py::str(py::type::of(value).attr("__name__")).cast<std::string>();
}

// NaN and the infinities pass through unchanged, leaving their refusal to the library; a finite
// 1e39 raises ValueError here.
float FloatOf(const SettingArguments& arguments, py::object SettingArguments::*argument) {
  const py::object& value = arguments.*argument;
  const Field& field = FieldOf(argument);
  const double number = PyFloat_AsDouble(value.ptr());
  // -1.0 is both the error return and a legitimate value, for instance for min_score, so only a
  // pending Python error marks failure.
  if (number == -1.0 && PyErr_Occurred()) {
    const bool tooLarge = PyErr_ExceptionMatches(PyExc_OverflowError);  // an integer past the doubles
    // Cleared before the messages are built, because repr and attribute lookups must not run with
    // an exception pending.
    PyErr_Clear();
    if (tooLarge) RaiseOutOfRange(field, value);
    throw py::type_error(std::string(field.keyword) + " must be a number, not " + TypeNameOf(value));
  }
  // A finite double past the float range has no float to convert to.
  if (std::isfinite(number) && std::fabs(number) > FLT_MAX) RaiseOutOfRange(field, value);
  return static_cast<float>(number);
}

int32_t IntegerOf(const SettingArguments& arguments, py::object SettingArguments::*argument) {
  const py::object& value = arguments.*argument;
  const Field& field = FieldOf(argument);
  // Accepts whatever implements __index__: True becomes 1, while 3.0 is a TypeError rather than
  // being truncated.
  if (!PyIndex_Check(value.ptr())) {
    throw py::type_error(std::string(field.keyword) + " must be an integer, not " + TypeNameOf(value));
  }
  // PyNumber_Index returns a new reference, so it is stolen; a null result means __index__ itself
  // raised, and that exception is passed on.
  const py::int_ integer = py::reinterpret_steal<py::int_>(PyNumber_Index(value.ptr()));
  if (!integer) throw py::error_already_set();
  int overflow = 0;
  const long long wide = PyLong_AsLongLongAndOverflow(integer.ptr(), &overflow);
  // Two limits apply: 2**64 sets the overflow flag without raising a Python error, while 2**31
  // fits a long long but exceeds INT32_MAX by one.
  if (overflow != 0 || wide < INT32_MIN || wide > INT32_MAX) RaiseOutOfRange(field, value);
  return static_cast<int32_t>(wide);
}

}  // namespace

tagMatcherSettings SettingsFromArguments(const SettingArguments& arguments) {
  tagMatcherSettings settings;
  // Leaves no indeterminate bytes in the record, padding included.
  std::memset(&settings, 0, sizeof settings);
  settings.size = sizeof settings;
  // Conversions run in this order and the first failure throws, so a call with several bad
  // arguments reports the earliest.
  settings.toleranceAngle = FloatOf(arguments, &SettingArguments::tolerance);
  settings.maxTargets = IntegerOf(arguments, &SettingArguments::maxTargets);
  settings.minScore = FloatOf(arguments, &SettingArguments::minScore);
  settings.maxOverlap = FloatOf(arguments, &SettingArguments::maxOverlap);
  settings.minReducedArea = FloatOf(arguments, &SettingArguments::minArea);
  settings.subPixel = IntegerOf(arguments, &SettingArguments::subpixel);
  settings.searchThreads = IntegerOf(arguments, &SettingArguments::threads);
  settings.pruneCandidates = IntegerOf(arguments, &SettingArguments::prune);
  return settings;
}

void RaiseRefusedSettings(const tagMatcherSettings& settings, const SettingArguments& arguments) {
  // The library says only that the record is refused: a record of the
  // defaults with one field of the caller's at a time tells which.
  templateMatching::PatternMatcher probe{templateMatching::MatcherParam{}};
  const tagMatcherSettings defaults = templateMatching::SettingsOfMatcher(probe);
  for (const Field& field : kFields) {
    // Starts again from the defaults each time, so a field tried earlier cannot cause the refusal
    // of a later one.
    tagMatcherSettings single = defaults;
    // Copies four raw bytes, which relies on each field in the table being exactly that wide.
    std::memcpy(reinterpret_cast<char*>(&single) + field.offset,
                reinterpret_cast<const char*>(&settings) + field.offset, 4);
    if (templateMatching::ConfigureMatcher(probe, single) != MATCHER_OK)
      RaiseOutOfRange(field, arguments.*field.argument);
  }
  // Reached when each value is accepted alongside the defaults, so no single argument can be
  // named.
  throw py::value_error("the library refuses these settings together");
}

py::dict DictOfSettings(const tagMatcherSettings& settings) {
  // A matcher of the class API configured with the record holds each float
  // setting as the shortest decimal that gives back the float: 0.1, not
  // 0.100000001490116.
  templateMatching::PatternMatcher configured{templateMatching::MatcherParam{}};
  if (templateMatching::ConfigureMatcher(configured, settings) != MATCHER_OK) {
    // A logic error rather than a ValueError, since the record is expected to come from the
    // library and not from the caller's arguments.
    throw std::logic_error("the library refuses the settings it reported");
  }
  const templateMatching::MatcherParam& param = configured.param;
  py::dict dict;
  dict["tolerance"] = param.toleranceAngle;
  dict["max_targets"] = param.maxTargets;
  dict["min_score"] = param.minScore;
  dict["max_overlap"] = param.maxOverlap;
  dict["min_area"] = param.minReducedArea;
  dict["subpixel"] = configured.useSubPixel;
  dict["threads"] = configured.searchThreads();
  dict["prune"] = configured.pruneCandidates;
  return dict;
}

}  // namespace corvina_python
