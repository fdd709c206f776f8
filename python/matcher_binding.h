// corvina.Matcher: a handle of the exported operations (Matcher_Create,
// Matcher_Configure, Matcher_SetTemplate, Matcher_Process, Matcher_Destory)
// for numpy frames.
#ifndef CORVINA_PYTHON_MATCHER_BINDING_H
#define CORVINA_PYTHON_MATCHER_BINDING_H

#include <pybind11/pybind11.h>

namespace corvina_python {

void DefineMatcher(pybind11::module_& module);

}  // namespace corvina_python

#endif  // CORVINA_PYTHON_MATCHER_BINDING_H
