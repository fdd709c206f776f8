// corvina.match: the class API's search of a whole 8-bit image.
#ifndef CORVINA_PYTHON_MATCH_FUNCTION_H
#define CORVINA_PYTHON_MATCH_FUNCTION_H

#include <pybind11/pybind11.h>

namespace corvina_python {

void DefineMatch(pybind11::module_& module);

}  // namespace corvina_python

#endif  // CORVINA_PYTHON_MATCH_FUNCTION_H
