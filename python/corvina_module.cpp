// The corvina Python module: the exported operations as corvina.Matcher,
// the class API's whole-image search as corvina.match.
#include <pybind11/pybind11.h>

#include "match_function.h"
#include "matcher_binding.h"
#include "target_results.h"

PYBIND11_MODULE(corvina, module) {
  module.doc() =
      "Template matching for video trackers: corvina.Matcher tracks through frames, corvina.match "
      "searches one image.";
  module.attr("__version__") = CORVINA_VERSION;
  corvina_python::DefineTargetTypes(module);
  corvina_python::DefineMatcher(module);
  corvina_python::DefineMatch(module);
}
