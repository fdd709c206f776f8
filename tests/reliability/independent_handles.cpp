// Separate handles share nothing: eight handles tracking eight different
// sequences on eight threads at once report exactly what each reports alone.
// The script runs this under the thread sanitizer as well.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include <corvina/interface_records.h>

#include "reliability/tracking_sequence.h"
#include "support/handle_helpers.h"

using corvina_test::PanFrames;
using corvina_test::SequenceSetup;
using corvina_test::TrackThrough;
using corvina_test::TrackTrace;

namespace {

constexpr int kThreads = 8;
using corvina_test::kPixelFormats;

SequenceSetup SetupOf(int k) {
  // Object sizes 20 .. 34 give pyramids of one and two layers.
  return SequenceSetup{static_cast<uint32_t>(100 + k), kPixelFormats[k % 4], 40, 160, 140, 20 + 2 * k};
}

}  // namespace

TEST(IndependentHandles, EightThreadsReportWhatEachHandleReportsAlone) {
  std::vector<std::vector<corvina_test::FrameBuffer>> frames;
  std::vector<TrackTrace> alone;
  for (int k = 0; k < kThreads; ++k) {
    frames.push_back(PanFrames(SetupOf(k)));
    alone.push_back(TrackThrough(SetupOf(k), frames[k]));
  }

  std::vector<TrackTrace> together(kThreads);
  std::vector<std::thread> threads;
  for (int k = 0; k < kThreads; ++k) {
    threads.emplace_back([&, k] { together[k] = TrackThrough(SetupOf(k), frames[k]); });
  }
  for (std::thread& t : threads) t.join();

  for (int k = 0; k < kThreads; ++k) {
    SCOPED_TRACE(testing::Message() << "sequence " << k);
    // A lost track would make the comparison weak: every frame must find the object.
    EXPECT_EQ(alone[k].framesWithTargets, SetupOf(k).frames);
    EXPECT_EQ(together[k].bytes, alone[k].bytes);
  }
}
