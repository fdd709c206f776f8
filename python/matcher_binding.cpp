/*
 * Wraps the library's matcher handle in a Python class that learns a template and then searches
 * frame after frame. Each call converts its arguments under the GIL, releases it, takes the
 * matcher's mutex, and runs the library on plain C++ data. Results are copied out before the mutex
 * is released, since the output records are shared between calls. A template has to be set before
 * the first search; settings are fixed at construction.
 */
#include "matcher_binding.h"

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include <corvina/matcher_api.h>

#include "frame_arguments.h"
#include "frame_arrays.h"
#include "settings_arguments.h"
#include "target_results.h"

namespace py = pybind11;
using namespace templateMatching;

namespace corvina_python {

namespace {

// Most records one process call can write (the largest maxTargets).
constexpr size_t kMaxRecords = 256;

// Owns one library handle from construction to destruction. The mutex guards the handle, the
// template flag and the output records alike.
class Matcher {
 public:
  explicit Matcher(const SettingArguments& arguments) : targets_(kMaxRecords) {
    // Converted before the handle exists, so an exception from here leaves nothing to destroy.
    const tagMatcherSettings settings = SettingsFromArguments(arguments);
    Matcher_Create(&handle_);
    if (handle_ == nullptr) throw std::runtime_error("the matcher could not be created");
    if (Matcher_Configure(handle_, &settings) != MATCHER_OK) {
      // A constructor that throws never reaches the destructor, so the handle has to be destroyed
      // by hand here.
      Matcher_Destory(handle_);
      handle_ = nullptr;
      RaiseRefusedSettings(settings, arguments);
    }
  }
  // A copy would destroy the same handle a second time.
  Matcher(const Matcher&) = delete;
  Matcher& operator=(const Matcher&) = delete;
  ~Matcher() { Matcher_Destory(handle_); }

  void SetTemplate(const py::object& frameArray, const py::object& rectArgument, const py::object& format) {
    const FrameArray frame = FrameFromArray(frameArray, format);
    const tagRect32S rect = TemplateRectOf(rectArgument, frame.frame);
    // The GIL is released before the mutex is taken, and destructors run in reverse, so the mutex
    // is free again before this thread waits for the GIL. In the other order, one thread could
    // hold the mutex while waiting for the GIL as another held the GIL while waiting for the
    // mutex.
    py::gil_scoped_release release;
    const std::lock_guard<std::mutex> lock(mutex_);
    Matcher_SetTemplate(handle_, frame.frame, rect);
    hasTemplate_ = true;
  }

  py::object Process(const py::object& frameArray, const py::object& statusArgument, const py::object& format,
                     bool asArray) {
    const FrameArray frame = FrameFromArray(frameArray, format);
    // A local record, so whatever the library writes through the pointer never reaches the
    // caller's tuple.
    tagObjectStatus status = StatusOf(statusArgument);
    std::vector<tagMatcherTarget> found;
    bool learned = false;
    {
      py::gil_scoped_release release;
      const std::lock_guard<std::mutex> lock(mutex_);
      // Read under the lock, because another thread may be in set_template; the error is raised
      // after the block.
      learned = hasTemplate_;
      if (learned) {
        tagOrva_Output output;
        // With the record zeroed, a call that writes nothing to it reads as zero targets.
        std::memset(&output, 0, sizeof output);
        output.targets = targets_.data();
        Matcher_Process(handle_, frame.frame, &status, &output);
        // Copied while the mutex is still held, as the next call overwrites the same records. With
        // a targetCount of 3, only the first three of the 256 are taken.
        found.assign(targets_.begin(), targets_.begin() + output.targetCount);
      }
    }
    if (!learned) throw std::runtime_error("no template: call set_template(frame, rect) first");
    return TargetsToPython(found, asArray);
  }

  // Waits for the mutex with the GIL held. That cannot deadlock, since SetTemplate and Process
  // give up the mutex before they ask for the GIL again.
  tagMatcherSettings Settings() {
    tagMatcherSettings settings;
    std::memset(&settings, 0, sizeof settings);
    settings.size = sizeof settings;
    const std::lock_guard<std::mutex> lock(mutex_);  // short: Configure happens only in the constructor
    Matcher_GetSettings(handle_, &settings);
    return settings;
  }

 private:
  // Not null in any fully constructed object, so the methods use it unchecked.
  Tamsel_Matcher* handle_ = nullptr;
  // One call on the handle at a time: Python threads may share a matcher,
  // and the GIL is released while it searches.
  std::mutex mutex_;
  bool hasTemplate_ = false;
  std::vector<tagMatcherTarget> targets_;  // the process operation's output records
};

}  // namespace

void DefineMatcher(py::module_& module) {
  py::class_<Matcher> matcher(module, "Matcher",
                              R"(A matcher of the exported operations, as a tracking application uses it.

Learn a template with set_template, then search each frame around the
tracked object's status with process. Settings are fixed when the matcher is
made; see the settings property. Threads may share a matcher: calls on it
run one at a time, and the GIL is released while one runs.)");
  // The lambda's parameters, the pack and the SettingArguments initialiser must all keep one
  // order, as they are matched by position and share one type.
  WithSettingArguments([&](auto... settingArguments) {
    matcher.def(py::init([](py::object tolerance, py::object maxTargets, py::object minScore, py::object maxOverlap,
                            py::object minArea, py::object subpixel, py::object threads, py::object prune) {
                  // pybind11 takes ownership of the returned pointer and deletes it with the
                  // Python object.
                  return new Matcher(
                      SettingArguments{tolerance, maxTargets, minScore, maxOverlap, minArea, subpixel, threads, prune});
                }),
                py::kw_only(), settingArguments...,
                R"(Makes a matcher with these settings (ValueError names one out of its range):

tolerance    0 .. 180   degrees either way the search turns; 0 searches angle 0 only
max_targets  1 .. 256   most targets one process call returns
min_score    -1 .. 1    score threshold at full resolution
max_overlap  0 .. 1     overlap two targets may keep, as a fraction
min_area     >= 1       template area bound at the top pyramid layer
subpixel     bool       sub-pixel positions (and angles)
threads      1 .. 64    threads one search may use
prune        bool       a rotated search refines only the strongest distinct candidates)");
  });
  matcher.def("set_template", &Matcher::SetTemplate, py::arg("frame"), py::arg("rect"), py::kw_only(),
              py::arg("format") = py::none(),
              R"(Learns the template from rect = (x, y, w, h) of frame (Y8, Y16, RGB24 or NV12; see
corvina.process). Only the part of rect inside the frame is learned.)");
  matcher.def("process", &Matcher::Process, py::arg("frame"), py::arg("status"), py::kw_only(),
              py::arg("format") = py::none(), py::arg("as_array") = false,
              R"(Searches the window of seven object sizes centred on status = (cx, cy, w, h).

frame is a numpy array: uint8 (H, W) for Y8, uint16 (H, W) for Y16, uint8
(H, W, 3) for RGB24, or uint8 (H * 3 / 2, W) with format="nv12". A
C-contiguous array is read in place; any other is copied once.
Returns the targets, best first, as a list of corvina.Target, or with
as_array=True as a numpy array of dtype corvina.TARGET_DTYPE.)");
  // The getter takes a mutable reference because Settings locks the mutex.
  matcher.def_property_readonly(
      "settings", [](Matcher& self) { return DictOfSettings(self.Settings()); },
      "The settings in force (Matcher_GetSettings), as a dict of the constructor's keywords.");
  // Entries a=1 and b=2 would give corvina.Matcher(a=1, b=2); the flag keeps the separator off the
  // first.
  matcher.def("__repr__", [](Matcher& self) {
    std::string text = "corvina.Matcher(";
    bool first = true;
    for (const auto item : DictOfSettings(self.Settings())) {
      text += (first ? "" : ", ") + py::str(item.first).cast<std::string>() + "=" +
              py::repr(item.second).cast<std::string>();
      first = false;
    }
    return text + ")";
  });
}

}  // namespace corvina_python
