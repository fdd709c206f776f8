// The search through the shared library's exported operations.
#include <corvina/matcher_api.h>
#include "matcher_calls.h"
#include "tool_error.h"

namespace {

// Also the upper bound for the count that Process accepts.
constexpr int kMaxTargets = 6;  // the room Matcher_Process writes into

class ExportedCalls : public MatcherCalls {
 public:
  ExportedCalls() {
    templateMatching::Matcher_Create(&handle_);
    // A throw here skips the destructor, so Matcher_Destory never gets a null handle.
    if (handle_ == nullptr) throw InputError("the library could not create a matcher");
    // Set once for the object's life: output_ points into this object's own array. A copy would
    // point into the array of the object it came from and share its handle, which is why copying
    // is deleted.
    output_.targets = targets_;
  }
  ~ExportedCalls() override { templateMatching::Matcher_Destory(handle_); }
  ExportedCalls(const ExportedCalls&) = delete;
  ExportedCalls& operator=(const ExportedCalls&) = delete;

  void SetTemplate(const _qv_video_frame_s& frame, tagRect32S rect) override {
    templateMatching::Matcher_SetTemplate(handle_, frame, rect);
  }

  const std::vector<tagMatcherTarget>& Process(const _qv_video_frame_s& frame, tagObjectStatus& status) override {
    templateMatching::Matcher_Process(handle_, frame, &status, &output_);
    // The reported count is held to 0..6 before it is used as a range: 9 gives 6 entries, -1 gives
    // none.
    const int count = output_.targetCount < kMaxTargets ? output_.targetCount : kMaxTargets;
    found_.assign(targets_, targets_ + (count > 0 ? count : 0));
    return found_;
  }

 private:
  templateMatching::Tamsel_Matcher* handle_ = nullptr;  // released by the destructor
  tagMatcherTarget targets_[kMaxTargets]{};
  tagOrva_Output output_{};
  // The list Process returns by reference; the next call overwrites it.
  std::vector<tagMatcherTarget> found_;
};

}  // namespace

std::unique_ptr<MatcherCalls> ExportedOperationCalls() { return std::make_unique<ExportedCalls>(); }
