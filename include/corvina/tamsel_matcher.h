// Root interface of the matcher family. A handle of the exported operations
// points to an object of this interface; callers treat it as opaque.
#ifndef CORVINA_TAMSEL_MATCHER_H
#define CORVINA_TAMSEL_MATCHER_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include <opencv2/core.hpp>

#include <corvina/interface_records.h>

namespace templateMatching {

class Tamsel_Matcher {
 public:
  // Intermediate 16-bit samples of regions cut from 16-bit frames, sized by
  // the frame-level operations and released with the matcher.
  std::unique_ptr<uint16_t[]> sampleBuffer;
  size_t sampleCapacity = 0;  // samples that sampleBuffer holds
  // The 8-bit search window of the latest process call, reused by the next.
  cv::Mat windowImage;
  // Targets of the latest search.
  std::vector<tagMatcherTarget> results;

  virtual int match(const cv::Mat& image, tagRect32S searchRect, std::vector<tagMatcherTarget>& targets) = 0;
  virtual int setTemplate(const cv::Mat& templ) = 0;
  virtual void drawResult(const cv::Mat& image, std::vector<tagMatcherTarget> targets) = 0;
  virtual void setMetricsTime(const bool& enabled) = 0;
  virtual bool getMetricsTime() = 0;
  // Declared after the five operations so that their table slots stay first;
  // destroying a handle through this interface releases the whole matcher.
  virtual ~Tamsel_Matcher() = default;

  Tamsel_Matcher() = default;
  // Movable, as the matchers are; the samples move with the matcher.
  Tamsel_Matcher(Tamsel_Matcher&&) = default;
  Tamsel_Matcher& operator=(Tamsel_Matcher&&) = default;
};

}  // namespace templateMatching

#endif  // CORVINA_TAMSEL_MATCHER_H
