// Work buffers of the correlation steps, owned by whoever runs the search
// (a matcher's workspace, or one call), so that memory goes with its owner.
#ifndef CORVINA_WORK_BUFFERS_H
#define CORVINA_WORK_BUFFERS_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace templateMatching {

// A buffer that grows to the largest request of a call and is cut back at
// the end of the call when it holds far more than that call needed, so that
// steady calls allocate nothing and one huge call does not pin its memory.
template <typename T>
class WorkBuffer {
 public:
  // At least n elements; the contents are unspecified.
  T* Get(size_t n) {
    if (data_.size() < n) data_.resize(n);
    used_ = std::max(used_, n);
    return data_.data();
  }

  // Ends a call: a buffer above kKeptBytes and more than four times the
  // call's largest request shrinks to that request.
  void Trim() {
    if (BytesHeld() > kKeptBytes && data_.capacity() > 4 * used_) std::vector<T>(used_).swap(data_);
    used_ = 0;
  }

  size_t BytesHeld() const { return data_.capacity() * sizeof(T); }

  // Counts the whole buffer as needed by this call, so that its end keeps it.
  void Hold() { used_ = std::max(used_, data_.size()); }

  static constexpr size_t kKeptBytes = size_t{1} << 20;

 private:
  std::vector<T> data_;
  size_t used_ = 0;
};

// Everything the raw correlation and the normalisation need between calls.
struct CorrelationBuffers {
  WorkBuffer<double> sum, sqsum;    // window sums and square sums of the placements
  WorkBuffer<uint32_t> columns;     // column sums and square sums under a strip of placements
  WorkBuffer<int16_t> pairs;        // pixel-pair image of the pair-image kernels
  WorkBuffer<uint32_t> templPairs;  // the template's column pairs
  WorkBuffer<uint8_t> quads;        // pixel-quad image of the quad kernels
  WorkBuffer<uint32_t> templQuads;  // the template's column quads
  WorkBuffer<const uint8_t*> rows;  // image rows as the row-pairs kernel reads them
  WorkBuffer<uint8_t> lastRows;     // copies of the last rows with the slack that kernel reads

  void Trim() {
    sum.Trim();
    sqsum.Trim();
    columns.Trim();
    pairs.Trim();
    templPairs.Trim();
    quads.Trim();
    templQuads.Trim();
    rows.Trim();
    lastRows.Trim();
  }
  void Hold() {
    sum.Hold();
    sqsum.Hold();
    columns.Hold();
    pairs.Hold();
    templPairs.Hold();
    rows.Hold();
    lastRows.Hold();
  }
  size_t BytesHeld() const {
    return sum.BytesHeld() + sqsum.BytesHeld() + columns.BytesHeld() + pairs.BytesHeld() + templPairs.BytesHeld() +
           quads.BytesHeld() + templQuads.BytesHeld() + rows.BytesHeld() + lastRows.BytesHeld();
  }
};

// The pyramid's levels above the first (BuildPyramid8u): the buffer of level
// k + 1 holds the row sums that make it, then its pixels, so that both shrink
// with the level.
struct PyramidBuffers {
  std::vector<WorkBuffer<uint16_t>> levels;

  void Trim() {
    for (WorkBuffer<uint16_t>& level : levels) level.Trim();
  }
  size_t BytesHeld() const {
    size_t bytes = 0;
    for (const WorkBuffer<uint16_t>& level : levels) bytes += level.BytesHeld();
    return bytes;
  }
};

}  // namespace templateMatching

#endif  // CORVINA_WORK_BUFFERS_H
