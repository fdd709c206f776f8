// One handle through 100,000 process calls, its template replaced every
// 1,000 calls. The inputs repeat every eight blocks, so every call must
// report exactly what the same call reported in the first round; and peak
// resident memory, once the first round is done, must not grow.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <vector>

#include "reliability/tracking_sequence.h"
#include "support/handle_helpers.h"

using namespace corvina_test;
using namespace corvina_test;

namespace {

constexpr int kCalls = 100000;
constexpr int kCallsPerTemplate = 1000;
constexpr int kBlockKinds = 8;  // four formats, two scenes each
constexpr long kGrowthAllowanceKiB = 2048;
using corvina_test::kPixelFormats;

long PeakResidentKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

}  // namespace

TEST(Soak, HundredThousandCallsKeepTheirResultsAndTheirMemory) {
  // 24 x 24 objects in 120 x 100 frames: 168 x 168 windows.
  std::vector<SequenceSetup> setups;
  std::vector<std::vector<corvina_test::FrameBuffer>> frames;
  for (int k = 0; k < kBlockKinds; ++k) {
    setups.push_back(SequenceSetup{static_cast<uint32_t>(300 + k / 4), kPixelFormats[k % 4], 10, 120, 100, 24});
    frames.push_back(PanFrames(setups[k]));
  }

  Handle h = CreateHandle();
  std::vector<std::vector<std::vector<unsigned char>>> firstRound(kBlockKinds);
  long warmPeak = 0;
  int mismatches = 0, found = 0;
  for (int call = 0; call < kCalls; ++call) {
    const int block = call / kCallsPerTemplate, inBlock = call % kCallsPerTemplate;
    const int kind = block % kBlockKinds;
    const SequenceSetup& setup = setups[kind];
    const int x = (setup.width - setup.objectSize) / 2, y = (setup.height - setup.objectSize) / 2;
    if (inBlock == 0) {
      templateMatching::Matcher_SetTemplate(h.get(), frames[kind][0].frame(),
                                            tagRect32S{x, y, setup.objectSize, setup.objectSize});
    }
    // The object moves with the pan: two columns left and one row up per frame.
    const int f = inBlock % setup.frames;
    tagObjectStatus status = StatusAt(x + 12.f - 2 * f, y + 12.f - f, 24.f, 24.f);
    Output out;
    templateMatching::Matcher_Process(h.get(), frames[kind][f].frame(), &status, &out.record);
    std::vector<unsigned char> reported = out.Reported();
    if (out.record.targetCount > 0) ++found;
    if (block < kBlockKinds) {
      firstRound[kind].push_back(std::move(reported));
    } else if (reported != firstRound[kind][inBlock]) {
      ++mismatches;
    }
    if (call + 1 == kBlockKinds * kCallsPerTemplate) warmPeak = PeakResidentKiB();
  }
  const long endPeak = PeakResidentKiB();
  RecordProperty("peak_rss_after_warmup_kib", static_cast<int>(warmPeak));
  RecordProperty("peak_rss_at_end_kib", static_cast<int>(endPeak));
  std::printf("peak resident memory: %ld KiB after warm-up, %ld KiB after %d calls\n", warmPeak, endPeak, kCalls);

  EXPECT_EQ(mismatches, 0);
  EXPECT_EQ(found, kCalls);  // the object is in every window, so every call finds it
  EXPECT_LE(endPeak - warmPeak, kGrowthAllowanceKiB);
}
