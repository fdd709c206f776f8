// The region extractors with a fuzzed rectangle, factor and pixel format,
// each into a destination of exactly the size that the clip they report
// calls for, then the three contrast mappings over the extracted samples.
#include <cstdint>
#include <vector>

#include <corvina/ingestion/contrast_mapping.h>
#include <corvina/ingestion/frame_extraction.h>

#include "fuzz/fuzz_frame.h"

namespace {

// Mostly rectangles near the frame, any 32-bit value now and then.
int32_t RectValue(FuzzInput& in, int lo, int hi) {
  return in.Take<uint8_t>() == 255 ? in.Take<int32_t>() : in.Range(lo, hi);
}

bool SameClip(const tagMINMAXRECT& a, const tagMINMAXRECT& b) {
  return a.minX == b.minX && a.minY == b.minY && a.maxX == b.maxX && a.maxY == b.maxY;
}

void MapContrast(const std::vector<uint16_t>& samples) {
  const int n = static_cast<int>(samples.size());
  std::vector<uint8_t> mapped(samples.size());
  IMGO_gcABCLinRoi(samples.data(), mapped.data(), n);
  IMGO_gcABCLin(samples.data(), mapped.data(), n);
  IMGO_GcABCLin(samples.data(), mapped.data(), n);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput in(data, size);
  FuzzFrame fuzzFrame(in, 256);
  const tagRect32S rect{RectValue(in, -300, 300), RectValue(in, -300, 300), RectValue(in, -300, 300),
                        RectValue(in, -300, 300)};
  const int factor = in.Range(-2, 9);
  fuzzFrame.FillSamples(in);
  const _qv_video_frame_s& frame = fuzzFrame.frame;

  const tagMINMAXRECT expected = QV_FRAME_clipRect(frame.width, frame.height, rect);
  const int cols = expected.maxX - expected.minX, rows = expected.maxY - expected.minY;
  const bool any = cols > 0 && rows > 0;
  const size_t copied = any ? static_cast<size_t>(cols) * rows : 0;
  const size_t resampled = any && factor > 1 ? static_cast<size_t>(cols / factor) * (rows / factor) : 0;

  tagMINMAXRECT clip{};
  std::vector<uint16_t> wide(factor == 1 ? copied : resampled);
  QV_FRAME_pyrDownToY16(frame, wide.data(), factor, rect, clip);
  if (!SameClip(clip, expected)) __builtin_trap();

  std::vector<uint8_t> narrow(factor == 1 ? copied : 0);
  QV_FRAME_pyrDownToY8(frame, narrow.data(), factor, rect, clip);
  if (!SameClip(clip, expected)) __builtin_trap();

  MapContrast(wide);
  return 0;
}
