// Targets as Python sees them: a list of corvina.Target named tuples, or a
// numpy structured array of dtype corvina.TARGET_DTYPE, one row per target.
#ifndef CORVINA_PYTHON_TARGET_RESULTS_H
#define CORVINA_PYTHON_TARGET_RESULTS_H

#include <vector>

#include <pybind11/pybind11.h>

#include <corvina/interface_records.h>

namespace corvina_python {

// Adds Target and TARGET_DTYPE to the module.
void DefineTargetTypes(pybind11::module_& module);

// The targets, best first, as a list or (asArray) as a structured array.
pybind11::object TargetsToPython(const std::vector<tagMatcherTarget>& targets, bool asArray);

}  // namespace corvina_python

#endif  // CORVINA_PYTHON_TARGET_RESULTS_H
