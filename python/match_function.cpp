/*
 * Searches one whole image for one template in a single call that keeps nothing for the next.
 * Arrays and settings are checked and converted first, then a temporary matcher learns the
 * template and searches with the GIL released, and the targets become Python objects once it is
 * held again. The Python signature is assembled from the shared setting arguments.
 */
#include "match_function.h"

#include <string>
#include <vector>

#include <corvina/matcher_param.h>
#include <corvina/matcher_settings.h>
#include <corvina/pattern_matcher.h>

#include "frame_arrays.h"
#include "settings_arguments.h"
#include "target_results.h"

namespace py = pybind11;
using namespace templateMatching;

namespace corvina_python {

namespace {

py::object Match(const py::object& imageArray, const py::object& templateArray, const SettingArguments& arguments,
                 bool asArray) {
  const ImageArray image = GreyImageFromArray(imageArray, "image");
  const ImageArray templ = GreyImageFromArray(templateArray, "template");
  // Equal sizes pass, which leaves a single unrotated placement.
  if (templ.image.rows > image.image.rows || templ.image.cols > image.image.cols) {
    throw py::value_error("the template (" + std::to_string(templ.image.rows) + " x " +
                          std::to_string(templ.image.cols) + ") must fit in the image (" +
                          std::to_string(image.image.rows) + " x " + std::to_string(image.image.cols) + ")");
  }
  const tagMatcherSettings settings = SettingsFromArguments(arguments);
  PatternMatcher matcher{MatcherParam{}};
  // The matcher checks the ranges itself; the original arguments go along with the settings for
  // the error report.
  if (ConfigureMatcher(matcher, settings) != MATCHER_OK) RaiseRefusedSettings(settings, arguments);

  std::vector<tagMatcherTarget> targets;
  int learned = 0;
  int found = 0;
  {
    // Nothing in this block touches a Python object: the two ImageArray values keep the pixels
    // alive, and the results go into plain C++ variables. The block ends before the throw and the
    // conversion below, and its destructor takes the GIL back even if the search throws.
    py::gil_scoped_release release;
    learned = matcher.setTemplate(templ.image);
    if (learned == 0) found = matcher.match(image.image, tagRect32S{0, 0, image.image.cols, image.image.rows}, targets);
  }
  // Both images are checked above, so the library refuses nothing here.
  if (learned != 0 || found < 0) {
    // Finding no target is not an error: found is then 0 and the result is empty.
    throw std::runtime_error("the search refused its input (setTemplate " + std::to_string(learned) + ", match " +
                             std::to_string(found) + ")");
  }
  return TargetsToPython(targets, asArray);
}

}  // namespace

void DefineMatch(py::module_& module) {
  // The pack must name the settings in the order of the lambda's parameters. They are all
  // py::object, so a swapped pair would compile and silently exchange two settings.
  WithSettingArguments([&](auto... settingArguments) {
    module.def(
        "match",
        [](const py::object& image, const py::object& templ, py::object tolerance, py::object maxTargets,
           py::object minScore, py::object maxOverlap, py::object minArea, py::object subpixel, py::object threads,
           py::object prune, bool asArray) {
          return Match(image, templ,
                       SettingArguments{tolerance, maxTargets, minScore, maxOverlap, minArea, subpixel, threads, prune},
                       asArray);
        },
        py::arg("image"), py::arg("template"), py::kw_only(), settingArguments..., py::arg("as_array") = false,
        R"(Searches all of image (uint8, (H, W)) for template (uint8, (h, w)) with the class API.

The settings are those of corvina.Matcher, with the same defaults and ranges.
Each array is read in place when C-contiguous, else copied once. Returns the
targets, best first, in image coordinates: a list of corvina.Target, or with
as_array=True a numpy array of dtype corvina.TARGET_DTYPE.)");
  });
}

}  // namespace corvina_python
