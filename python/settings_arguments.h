// The search settings as Python keyword arguments (tolerance, max_targets,
// min_score, max_overlap, min_area, subpixel, threads, prune), converted to the
// record the library checks (tagMatcherSettings), and back to a dict.
#ifndef CORVINA_PYTHON_SETTINGS_ARGUMENTS_H
#define CORVINA_PYTHON_SETTINGS_ARGUMENTS_H

#include <pybind11/pybind11.h>

#include <corvina/interface_records.h>

namespace corvina_python {

// The arguments as the caller passed them, kept for error messages.
struct SettingArguments {
  pybind11::object tolerance, maxTargets, minScore, maxOverlap, minArea, subpixel, threads, prune;
};

// Calls `define(args...)` with the eight keyword arguments and their
// defaults, those of a handle never configured, so that every entry point
// that takes settings declares them alike.
template <typename Define>
void WithSettingArguments(Define define) {
  namespace py = pybind11;
  define(py::arg("tolerance") = 0.0, py::arg("max_targets") = 6, py::arg("min_score") = 0.5,
         py::arg("max_overlap") = 0.1, py::arg("min_area") = 256.0, py::arg("subpixel") = false, py::arg("threads") = 1,
         py::arg("prune") = false);
}

// The record of the arguments. Raises TypeError for an argument that is not
// a number (not an integer, for max_targets, subpixel, threads and prune) and
// ValueError for a value that no record field can hold. The library checks
// the ranges; see RaiseRefusedSettings.
tagMatcherSettings SettingsFromArguments(const SettingArguments& arguments);

// Raises ValueError naming the first setting of `settings` that the library
// refuses on its own and its range, given that it refused the whole record.
[[noreturn]] void RaiseRefusedSettings(const tagMatcherSettings& settings, const SettingArguments& arguments);

// The record as a dict of the same keyword names, so that
// Matcher(**matcher.settings) makes a matcher with the same settings. Each
// float is the shortest decimal that gives back the record's float.
pybind11::dict DictOfSettings(const tagMatcherSettings& settings);

}  // namespace corvina_python

#endif  // CORVINA_PYTHON_SETTINGS_ARGUMENTS_H
