/*
 * Each test cuts a requested rectangle out of a frame as packed 16-bit or 8-bit grey samples and
 * compares the result with values worked out one pixel at a time. Frames hold random content or a
 * linear ramp, and the expected clip comes from a table, a literal or a 64-bit reference rule.
 * Destinations are filled with a sentinel before the call, so one comparison covers both the
 * samples inside the block and any write after it. The cases go from the clip rule through copying
 * at factor 1 and requests that yield only a clip to resampling at factor 2. Last come direct
 * calls of the copy functions and frame sides around the 16-bit limit.
 */
#include <corvina/ingestion/frame_extraction.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

// Destinations hold this value before a call, so a sample that still has it afterwards counts as
// not written. A pixel can equal it by chance, which is why the checks compare whole ranges rather
// than rely on one sample.
constexpr uint16_t kSentinel16 = 0xBEEF;
constexpr uint8_t kSentinel8 = 0xA5;

// One frame held in all four layouts, filled with random content.
struct TestFrame {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> bytes;     // formats 3 and 11
  std::vector<uint8_t> rgb;       // format 9
  std::vector<uint16_t> samples;  // format 12

  // The three buffers are drawn one after another from one generator, so a seed reproduces the
  // whole frame. Their contents are unrelated: the grey value at a position differs between
  // formats, except between 3 and 11, which read the same bytes.
  TestFrame(int w, int h, uint32_t seed) : width(w), height(h) {
    std::mt19937 rng(seed);
    const size_t count = static_cast<size_t>(w) * static_cast<size_t>(h);
    bytes.resize(count);
    rgb.resize(count * 3);
    samples.resize(count);
    for (auto& b : bytes) b = static_cast<uint8_t>(rng());
    for (auto& b : rgb) b = static_cast<uint8_t>(rng());
    for (auto& s : samples) s = static_cast<uint16_t>(rng());
  }

  // The returned descriptor borrows the buffers of this object and must not outlive it. A format
  // without its own branch, known or not, gets the byte buffer, so data0 is set in every case. The
  // stride argument goes into both stride fields and does not change how the data is laid out.
  _qv_video_frame_s frame(int32_t format, uint32_t stride0 = 0) const {
    _qv_video_frame_s f{};
    f.width = width;
    f.height = height;
    f.pixelFormat = format;
    f.stride0 = stride0;
    f.stride1 = stride0;
    if (format == PIXEL_FMT_RGB24) {
      f.data0 = rgb.data();
    } else if (format == PIXEL_FMT_Y16) {
      f.data0 = reinterpret_cast<const uint8_t*>(samples.data());
    } else {
      f.data0 = bytes.data();
    }
    return f;
  }

  // Grey value of pixel (x, y) as the pixel-format table defines it.
  int grey(int32_t format, int x, int y) const {
    // Rows follow each other without padding, so the row distance is the width and no stride
    // enters. With width 640, pixel (3, 2) has index 1283, and its RGB bytes start at 3849.
    const size_t index = static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x);
    switch (format) {
      case PIXEL_FMT_Y16: return samples[index];
      case PIXEL_FMT_RGB24: return (rgb[index * 3] + rgb[index * 3 + 1] + rgb[index * 3 + 2]) / 3;
      default: return bytes[index];
    }
  }
};

std::string ClipText(const tagMINMAXRECT& c) {
  return "(" + std::to_string(c.minX) + ", " + std::to_string(c.minY) + ", " + std::to_string(c.maxX) + ", " +
         std::to_string(c.maxY) + ")";
}

// The max edges are exclusive throughout these tests: a clip covers maxX - minX columns and maxY -
// minY rows.
bool SameClip(const tagMINMAXRECT& a, const tagMINMAXRECT& b) {
  return a.minX == b.minX && a.minY == b.minY && a.maxX == b.maxX && a.maxY == b.maxY;
}

// Index of the first output sample that differs from the block `clip` of the
// frame read packed from the start of dst, or of the first sample after the
// block that is no longer the sentinel; -1 when everything matches.
template <typename T>
long FirstMismatch(const std::vector<T>& dst, const TestFrame& frame, int32_t format, const tagMINMAXRECT& clip,
                   bool written, T sentinel) {
  // Either count may be zero or negative, because a request with a negative extent gives a max
  // edge below its min edge. The test on both counts below treats such a clip as an empty block.
  const int cols = clip.maxX - clip.minX;
  const int rows = clip.maxY - clip.minY;
  // Stays 0 when nothing should have been written or the clip is empty. The sentinel scan then
  // starts at the first sample and covers the whole destination.
  size_t block = 0;
  if (written && cols > 0 && rows > 0) {
    block = static_cast<size_t>(cols) * static_cast<size_t>(rows);
    for (int r = 0; r < rows; ++r) {
      for (int c = 0; c < cols; ++c) {
        // The row distance in the destination is the width of the block, not that of the frame.
        // For a block 20 columns wide, the first pixel of its second row is expected at index 20.
        const size_t i = static_cast<size_t>(r) * static_cast<size_t>(cols) + static_cast<size_t>(c);
        if (dst[i] != static_cast<T>(frame.grey(format, clip.minX + c, clip.minY + r))) return static_cast<long>(i);
      }
    }
  }
  for (size_t i = block; i < dst.size(); ++i) {
    if (dst[i] != sentinel) return static_cast<long>(i);
  }
  return -1;
}

// GoogleTest builds a new fixture object for each test, so every test starts with the same random
// frame and with untouched destinations. Tests that extract more than once into the members have
// to refill them themselves.
class FrameExtraction : public ::testing::Test {
 protected:
  static constexpr int kWidth = 640;
  static constexpr int kHeight = 480;
  TestFrame frame_{kWidth, kHeight, 20240601u};
  // Room for the whole frame plus 64 samples. The clip never covers more than 639 x 479 of this
  // frame, so there is always a tail in which a write past the block shows up.
  std::vector<uint16_t> dst16_ = std::vector<uint16_t>(kWidth * kHeight + 64, kSentinel16);
  std::vector<uint8_t> dst8_ = std::vector<uint8_t>(kWidth * kHeight + 64, kSentinel8);

  // Needed between extractions into the same buffers. Without it, the output of an earlier, larger
  // block would look like a write past the end of a smaller one.
  void resetDestinations() {
    std::fill(dst16_.begin(), dst16_.end(), kSentinel16);
    std::fill(dst8_.begin(), dst8_.end(), kSentinel8);
  }
};

struct ClipCase {
  const char* name;
  tagRect32S rect;
  tagMINMAXRECT clip;  // expected on a 640 x 480 frame
};

// Rectangles are x, y, width, height and clips are minX, minY, maxX, maxY. The start is clamped to
// 0 .. size - 1 and the end is capped at size - 1, so 630 + 10 = 640 becomes 639 and a column is
// lost. A negative extent is kept as an empty block: 10 - 20 = -10 becomes 0, below the start of
// 10. The sum of origin and size can exceed 32 bits, as 100 + INT32_MAX does, and must still end
// at the frame edge.
const ClipCase kClipCases[] = {
    {"inside", {100, 50, 20, 10}, {100, 50, 120, 60}},
    {"touching the right edge loses the last column", {630, 0, 10, 4}, {630, 0, 639, 4}},
    {"reaching the bottom edge loses the last row", {0, 470, 5, 10}, {0, 470, 5, 479}},
    {"negative origin", {-5, -5, 10, 10}, {0, 0, 5, 5}},
    {"wholly outside to the right", {700, 10, 20, 20}, {639, 10, 639, 30}},
    {"wholly outside above", {10, -50, 5, 20}, {10, 0, 15, 0}},
    {"zero width", {10, 10, 0, 5}, {10, 10, 10, 15}},
    {"negative extent", {10, 10, -20, 5}, {10, 10, 0, 15}},
    {"whole frame", {0, 0, 640, 480}, {0, 0, 639, 479}},
    {"end past the int32 range", {100, 50, INT32_MAX, INT32_MAX}, {100, 50, 639, 479}},
    {"huge origin and size", {2000000000, 2000000000, 2000000000, 2000000000}, {639, 479, 639, 479}},
    {"far left and above", {INT32_MIN, INT32_MIN, 10, 10}, {0, 0, 0, 0}},
};

const int32_t kKnownFormats[] = {PIXEL_FMT_YUV420SP, PIXEL_FMT_RGB24, PIXEL_FMT_Y8, PIXEL_FMT_Y16};

TEST_F(FrameExtraction, ClipRuleMatchesTable) {
  for (const ClipCase& c : kClipCases) {
    SCOPED_TRACE(c.name);
    // The clip rule is checked on its own first, so a failure here separates a wrong clip from a
    // wrong copy in the tests that follow.
    const tagMINMAXRECT clip = QV_FRAME_clipRect(kWidth, kHeight, c.rect);
    EXPECT_TRUE(SameClip(clip, c.clip)) << ClipText(clip) << " expected " << ClipText(c.clip);
  }
}

// Both extractors at factor 1, every format: the clip is stored and the
// clipped block is written packed from the start of dst, nothing after it.
TEST_F(FrameExtraction, ExtractorsWriteClippedBlockPacked) {
  for (const ClipCase& c : kClipCases) {
    for (const int32_t format : kKnownFormats) {
      SCOPED_TRACE(std::string(c.name) + ", format " + std::to_string(format));
      resetDestinations();
      // No expected clip contains -1, so an extractor that returns without storing the clip fails
      // the comparison.
      tagMINMAXRECT clip16{-1, -1, -1, -1};
      QV_FRAME_pyrDownToY16(frame_.frame(format), dst16_.data(), 1, c.rect, clip16);
      EXPECT_TRUE(SameClip(clip16, c.clip)) << ClipText(clip16);
      EXPECT_EQ(FirstMismatch(dst16_, frame_, format, c.clip, true, kSentinel16), -1);

      tagMINMAXRECT clip8{-1, -1, -1, -1};
      QV_FRAME_pyrDownToY8(frame_.frame(format), dst8_.data(), 1, c.rect, clip8);
      EXPECT_TRUE(SameClip(clip8, c.clip)) << ClipText(clip8);
      // The 16-bit format has no 8-bit output. For it the clip must still be stored while the
      // destination keeps every sentinel.
      const bool writesY8 = format != PIXEL_FMT_Y16;
      EXPECT_EQ(FirstMismatch(dst8_, frame_, format, c.clip, writesY8, kSentinel8), -1);
    }
  }
}

TEST_F(FrameExtraction, Formats3And11GiveTheSameImage) {
  // Clips to (0, 200, 47, 240): the three columns left of the frame are dropped, which leaves 47
  // columns and 40 rows.
  const tagRect32S rect = {-3, 200, 50, 40};
  std::vector<uint16_t> luma16(dst16_.size(), kSentinel16);
  std::vector<uint8_t> luma8(dst8_.size(), kSentinel8);
  tagMINMAXRECT clipY8{};
  tagMINMAXRECT clipLuma{};
  QV_FRAME_pyrDownToY16(frame_.frame(PIXEL_FMT_Y8), dst16_.data(), 1, rect, clipY8);
  QV_FRAME_pyrDownToY16(frame_.frame(PIXEL_FMT_YUV420SP), luma16.data(), 1, rect, clipLuma);
  // Compares the whole vectors, tails included, so both calls must also have left the same samples
  // untouched.
  EXPECT_EQ(dst16_, luma16);
  EXPECT_TRUE(SameClip(clipY8, clipLuma));
  QV_FRAME_pyrDownToY8(frame_.frame(PIXEL_FMT_Y8), dst8_.data(), 1, rect, clipY8);
  QV_FRAME_pyrDownToY8(frame_.frame(PIXEL_FMT_YUV420SP), luma8.data(), 1, rect, clipLuma);
  EXPECT_EQ(dst8_, luma8);
  // Equality alone would also hold if both calls were wrong in the same way. The first output must
  // be pixel (0, 200), the corner of the clipped block.
  EXPECT_EQ(dst8_[0], frame_.grey(PIXEL_FMT_Y8, 0, 200));
}

TEST_F(FrameExtraction, StrideIsIgnored) {
  const tagRect32S rect = {300, 100, 37, 23};
  const tagMINMAXRECT expected = {300, 100, 337, 123};
  for (const int32_t format : kKnownFormats) {
    // The frame data stays packed at 640 samples per row whatever the stride says. Following a
    // stride of 12345 would put row 122, the last one of the block, at sample 1,506,090, far past
    // the 307,200 that exist.
    for (const uint32_t stride : {0u, 1000u, 4096u, 12345u}) {
      SCOPED_TRACE("format " + std::to_string(format) + ", stride " + std::to_string(stride));
      resetDestinations();
      tagMINMAXRECT clip{};
      QV_FRAME_pyrDownToY16(frame_.frame(format, stride), dst16_.data(), 1, rect, clip);
      EXPECT_EQ(FirstMismatch(dst16_, frame_, format, expected, true, kSentinel16), -1);
      QV_FRAME_pyrDownToY8(frame_.frame(format, stride), dst8_.data(), 1, rect, clip);
      EXPECT_EQ(FirstMismatch(dst8_, frame_, format, expected, format != PIXEL_FMT_Y16, kSentinel8), -1);
    }
  }
}

// Requests that only produce the clip: the destination keeps its content.
TEST_F(FrameExtraction, RefusedRequestsStoreClipOnly) {
  struct Refusal {
    const char* name;
    int32_t format;
    int factor;
    bool eightBit;
  };
  // The value 5 is none of the known formats. The rectangle lies inside the frame and gives a
  // block that is not empty, so an untouched destination comes from the format or the factor and
  // not from an empty clip.
  const Refusal refusals[] = {
      {"format 12 to the 8-bit extractor", PIXEL_FMT_Y16, 1, true},
      {"factor 2 to the 8-bit extractor", PIXEL_FMT_Y8, 2, true},
      {"unknown format, 8-bit", 5, 1, true},
      {"unknown format, 16-bit", 5, 1, false},
      {"unknown format, 16-bit, factor 2", 5, 2, false},
      {"factor 0 would divide by zero", PIXEL_FMT_Y16, 0, false},
      {"negative factor", PIXEL_FMT_Y8, -2, false},
  };
  const tagRect32S rect = {100, 50, 20, 10};
  const tagMINMAXRECT expected = {100, 50, 120, 60};
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.name);
    resetDestinations();
    tagMINMAXRECT clip{-1, -1, -1, -1};
    // The descriptor is built for a known format and only then relabelled, so its data pointer and
    // size are valid. What has to stop the copy is the pixelFormat field alone.
    _qv_video_frame_s f = frame_.frame(r.format == 5 ? PIXEL_FMT_Y8 : r.format);
    f.pixelFormat = r.format;
    if (r.eightBit) {
      QV_FRAME_pyrDownToY8(f, dst8_.data(), r.factor, rect, clip);
      // Counting sentinels over the whole buffer proves that not one sample was changed, including
      // those inside the clip.
      EXPECT_EQ(std::count(dst8_.begin(), dst8_.end(), kSentinel8), static_cast<long>(dst8_.size()));
    } else {
      QV_FRAME_pyrDownToY16(f, dst16_.data(), r.factor, rect, clip);
      EXPECT_EQ(std::count(dst16_.begin(), dst16_.end(), kSentinel16), static_cast<long>(dst16_.size()));
    }
    EXPECT_TRUE(SameClip(clip, expected)) << ClipText(clip);
  }
}

TEST(FrameExtractionRgb, GreyIsTheRoundedDownMeanOfTheBytes) {
  struct Case {
    uint8_t bytes[3];
    int grey;
  };
  // The sums are 61, 764, 2 and 765, and a third of them rounded down gives 20, 254, 0 and 255.
  // They reach beyond 255, so they do not fit into a byte before the division.
  const Case cases[] = {{{10, 20, 31}, 20}, {{255, 255, 254}, 254}, {{0, 0, 2}, 0}, {{255, 255, 255}, 255}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.bytes[0]) + "," + std::to_string(c.bytes[1]) + "," + std::to_string(c.bytes[2]));
    // A 4 x 4 frame of one colour, so the resampling path sees it too.
    std::vector<uint8_t> rgb(4 * 4 * 3);
    for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = c.bytes[i % 3];
    _qv_video_frame_s f{};
    f.width = 4;
    f.height = 4;
    f.pixelFormat = PIXEL_FMT_RGB24;
    f.data0 = rgb.data();
    const tagRect32S rect = {0, 0, 2, 2};
    tagMINMAXRECT clip{};
    std::vector<uint16_t> out16(4, kSentinel16);
    QV_FRAME_pyrDownToY16(f, out16.data(), 1, rect, clip);
    EXPECT_EQ(out16, std::vector<uint16_t>(4, static_cast<uint16_t>(c.grey)));
    std::vector<uint8_t> out8(4, kSentinel8);
    QV_FRAME_pyrDownToY8(f, out8.data(), 1, rect, clip);
    EXPECT_EQ(out8, std::vector<uint8_t>(4, static_cast<uint8_t>(c.grey)));
    std::vector<uint16_t> decimated(2, kSentinel16);
    // A 3 x 3 block at factor 2 gives 3 / 2 = 1 output per axis, so a single sample is written and
    // the second one keeps its sentinel.
    QV_FRAME_pyrDownToY16(f, decimated.data(), 2, {0, 0, 3, 3}, clip);
    EXPECT_EQ(decimated[0], c.grey);
    EXPECT_EQ(decimated[1], kSentinel16);
  }
}

// Factor 2 on a block whose size is a multiple of 2 is plain subsampling:
// the pixels at even columns and rows from the block's corner.
TEST_F(FrameExtraction, FactorTwoSubsamplesEvenBlock) {
  for (const int32_t format : kKnownFormats) {
    SCOPED_TRACE("format " + std::to_string(format));
    resetDestinations();
    tagMINMAXRECT clip{};
    // The 8 x 4 block gives 4 x 2 outputs with a step of exactly 2, so each position falls on a
    // pixel and nothing is blended. Output 7, for example, is the pixel at (6, 2). The eight
    // samples are packed, which makes index 8 the first that must stay untouched.
    QV_FRAME_pyrDownToY16(frame_.frame(format), dst16_.data(), 2, {0, 0, 8, 4}, clip);
    EXPECT_TRUE(SameClip(clip, {0, 0, 8, 4}));
    for (int j = 0; j < 2; ++j) {
      for (int i = 0; i < 4; ++i) EXPECT_EQ(dst16_[j * 4 + i], frame_.grey(format, 2 * i, 2 * j)) << i << "," << j;
    }
    EXPECT_EQ(dst16_[8], kSentinel16);
  }
}

// A frame whose grey value is a*x + b*y is reproduced exactly by bilinear
// interpolation; the chosen positions have fractions 0, 1/4, 1/2 and 3/4, so
// every product is exact in single precision.
TEST(FrameExtractionResampling, InterpolatesBetweenPixels) {
  struct Case {
    int32_t format;
    int a, b;
  };
  // The slopes are small enough for each sample type: the largest value on the 16 x 8 frame is
  // 8500 for the 16-bit format and 2 * 15 + 20 * 7 = 170 for the byte formats. A wrapped value
  // would break the linear ramp.
  const Case cases[] = {{PIXEL_FMT_Y16, 100, 1000}, {PIXEL_FMT_Y8, 2, 20}, {PIXEL_FMT_RGB24, 2, 20}};
  const int width = 16;
  const int height = 8;
  for (const Case& c : cases) {
    SCOPED_TRACE("format " + std::to_string(c.format));
    std::vector<uint16_t> samples(width * height);
    std::vector<uint8_t> bytes(width * height);
    std::vector<uint8_t> rgb(width * height * 3);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const int v = c.a * x + c.b * y;
        samples[y * width + x] = static_cast<uint16_t>(v);
        bytes[y * width + x] = static_cast<uint8_t>(v);
        // Bytes v, v, v + 1: their mean rounds down to v.
        for (int k = 0; k < 3; ++k) rgb[(y * width + x) * 3 + k] = static_cast<uint8_t>(k == 2 ? v + 1 : v);
      }
    }
    _qv_video_frame_s f{};
    f.width = width;
    f.height = height;
    f.pixelFormat = c.format;
    f.data0 = c.format == PIXEL_FMT_Y16  ? reinterpret_cast<const uint8_t*>(samples.data())
              : c.format == PIXEL_FMT_Y8 ? bytes.data()
                                         : rgb.data();
    // Block 9 x 5 at factor 2: 4 x 2 outputs at u = 0, 2.25, 4.5, 6.75 and v = 0, 2.5.
    std::vector<uint16_t> out(9, kSentinel16);
    tagMINMAXRECT clip{};
    QV_FRAME_pyrDownToY16(f, out.data(), 2, {0, 0, 9, 5}, clip);
    const double us[] = {0.0, 2.25, 4.5, 6.75};
    const double vs[] = {0.0, 2.5};
    for (int j = 0; j < 2; ++j) {
      for (int i = 0; i < 4; ++i) {
        // The cast drops the fraction, so the resampler is expected to truncate and not to round.
        // For format Y8 at u = 6.75 and v = 2.5 the value is 13.5 + 50 = 63.5, and 63 is expected.
        const auto expected = static_cast<uint16_t>(c.a * us[i] + c.b * vs[j]);
        EXPECT_EQ(out[j * 4 + i], expected) << "u " << us[i] << ", v " << vs[j];
      }
    }
    EXPECT_EQ(out[8], kSentinel16);
  }
}

// Positions past column W-2 (row H-2) take that column (row) with weight 1.
TEST(FrameExtractionResampling, LastColumnAndRowReadTheirInnerNeighbour) {
  const int width = 16;
  const int height = 8;
  std::vector<uint16_t> samples(width * height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) samples[y * width + x] = static_cast<uint16_t>(100 * x + 1000 * y);
  }
  std::vector<uint16_t> out(5, kSentinel16);
  // The resampler is called directly because the clip rule would have cut off column 15 and row 7.
  // The step is 1, so the positions are columns 14 and 15 and rows 6 and 7. All are limited to
  // column 14 and row 6, hence 1400 + 6000 = 7400 four times.
  IMGO_GetSubImg(samples.data(), width, height, {14, 6, 2, 2}, out.data(), 2, 2);
  EXPECT_EQ(out, (std::vector<uint16_t>{7400, 7400, 7400, 7400, kSentinel16}));
}

// Frames narrower or shorter than two pixels have no second neighbour; the
// resampler gives the pixel itself and reads nothing outside the frame.
TEST(FrameExtractionResampling, FramesBelowTwoPixels) {
  struct Case {
    int width, height;
    tagRect32S rect;
    int dstWidth, dstHeight;
  };
  // The 1 x 4 frame is halved in height and reads rows 0 and 2, which hold 10 and 30. The 3 x 1
  // frame keeps its width, yet its third output repeats pixel 1 with value 20, because on an axis
  // of three pixels the position is limited to 3 - 2 = 1.
  const Case cases[] = {{1, 1, {0, 0, 1, 1}, 1, 1}, {1, 4, {0, 0, 1, 4}, 1, 2}, {3, 1, {0, 0, 3, 1}, 3, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    // Exactly the frame, so a read past it is caught by the address sanitizer.
    std::vector<uint8_t> bytes(static_cast<size_t>(c.width * c.height));
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(10 + 10 * i);
    std::vector<uint16_t> out(static_cast<size_t>(c.dstWidth * c.dstHeight));
    IMGO_GetSubImgY8(bytes.data(), c.width, c.height, c.rect, out.data(), c.dstWidth, c.dstHeight);
    const float stepX = static_cast<float>(c.rect.width) / static_cast<float>(c.dstWidth);
    const float stepY = static_cast<float>(c.rect.height) / static_cast<float>(c.dstHeight);
    for (int j = 0; j < c.dstHeight; ++j) {
      for (int i = 0; i < c.dstWidth; ++i) {
        // Integer steps here, and a one-pixel axis always reads its only pixel.
        const int x = c.width == 1 ? 0 : std::min(static_cast<int>(i * stepX), c.width - 2);
        const int y = c.height == 1 ? 0 : std::min(static_cast<int>(j * stepY), c.height - 2);
        EXPECT_EQ(out[j * c.dstWidth + i], bytes[y * c.width + x]) << i << "," << j;
      }
    }
  }
}

// Straightforward clipping rule in 64-bit arithmetic, for random requests.
tagMINMAXRECT ReferenceClip(int width, int height, tagRect32S r) {
  // A side of one pixel has the start 0 whatever the request. Its end is capped at size - 1 = 0 as
  // well, so every request on such a frame gives an empty block.
  auto start = [](int64_t v, int size) { return size <= 1 ? 0 : std::clamp<int64_t>(v, 0, size - 1); };
  auto end = [](int64_t v, int size) { return std::min<int64_t>(std::max<int64_t>(v, 0), size - 1); };
  // The narrowing casts keep the value only for sides up to 32,767. Callers must not use this
  // function for larger frames.
  return {static_cast<int16_t>(start(r.x, width)), static_cast<int16_t>(start(r.y, height)),
          static_cast<int16_t>(end(static_cast<int64_t>(r.x) + r.width, width)),
          static_cast<int16_t>(end(static_cast<int64_t>(r.y) + r.height, height))};
}

// Each of the five copies against the brute-force block on random frames of
// every small size, including one-pixel frames, and random requests.
TEST(FrameExtractionCopies, MatchBruteForceOnRandomRequests) {
  std::mt19937 rng(77);
  for (int trial = 0; trial < 300; ++trial) {
    const int width = 1 + static_cast<int>(rng() % 40);
    const int height = 1 + static_cast<int>(rng() % 30);
    const TestFrame frame(width, height, rng());
    // Gives values from -size - 5 to 2 * size + 4, for a side of 40 from -45 to 84. Origins
    // therefore fall before, inside and after the frame, and extents can be negative or zero. The
    // cast to signed comes before the subtraction, which would otherwise wrap around in unsigned
    // arithmetic.
    auto coordinate = [&rng](int size) { return static_cast<int32_t>(rng() % (3 * size + 10)) - size - 5; };
    const tagRect32S rect = {coordinate(width), coordinate(height), coordinate(width), coordinate(height)};
    const tagMINMAXRECT expected = ReferenceClip(width, height, rect);
    SCOPED_TRACE("frame " + std::to_string(width) + " x " + std::to_string(height) + ", request (" +
                 std::to_string(rect.x) + ", " + std::to_string(rect.y) + ", " + std::to_string(rect.width) + ", " +
                 std::to_string(rect.height) + ")");
    const auto w = static_cast<int16_t>(width);
    const auto h = static_cast<int16_t>(height);
    const size_t room = static_cast<size_t>(width * height) + 16;

    // The copies take different source pointer types. Each lambda picks the buffer that belongs to
    // its format, and since it captures nothing it converts to the common function pointer, so one
    // loop can check them all.
    struct Copy16 {
      int32_t format;
      void (*run)(const TestFrame&, uint16_t*, int16_t, int16_t, tagMINMAXRECT*, tagRect32S);
    };
    const Copy16 copies16[] = {
        {PIXEL_FMT_Y16, [](const TestFrame& f, uint16_t* d, int16_t fw, int16_t fh, tagMINMAXRECT* c,
                           tagRect32S r) { IMGO_QVSGetSubRect(f.samples.data(), d, fw, fh, c, r); }},
        {PIXEL_FMT_Y8, [](const TestFrame& f, uint16_t* d, int16_t fw, int16_t fh, tagMINMAXRECT* c,
                          tagRect32S r) { IMGO_QVSGetSubRectY8(f.bytes.data(), d, fw, fh, c, r); }},
        {PIXEL_FMT_RGB24, [](const TestFrame& f, uint16_t* d, int16_t fw, int16_t fh, tagMINMAXRECT* c,
                             tagRect32S r) { IMGO_QVSGetSubRectRGB(f.rgb.data(), d, fw, fh, c, r); }},
    };
    for (const Copy16& copy : copies16) {
      SCOPED_TRACE("16-bit output, format " + std::to_string(copy.format));
      std::vector<uint16_t> dst(room, kSentinel16);
      tagMINMAXRECT clip{-1, -1, -1, -1};
      copy.run(frame, dst.data(), w, h, &clip, rect);
      EXPECT_TRUE(SameClip(clip, expected)) << ClipText(clip) << " expected " << ClipText(expected);
      EXPECT_EQ(FirstMismatch(dst, frame, copy.format, expected, true, kSentinel16), -1);
    }

    // The same arrangement for byte output. There are two entries instead of three, as format Y16
    // is not part of the 8-bit copies.
    struct Copy8 {
      int32_t format;
      void (*run)(const TestFrame&, uint8_t*, int16_t, int16_t, tagMINMAXRECT*, tagRect32S);
    };
    const Copy8 copies8[] = {
        {PIXEL_FMT_Y8, [](const TestFrame& f, uint8_t* d, int16_t fw, int16_t fh, tagMINMAXRECT* c,
                          tagRect32S r) { IMGO_QVSGetSubRectFromY8ToY8(f.bytes.data(), d, fw, fh, c, r); }},
        {PIXEL_FMT_RGB24, [](const TestFrame& f, uint8_t* d, int16_t fw, int16_t fh, tagMINMAXRECT* c,
                             tagRect32S r) { IMGO_QVSGetSubRectRGBToY8(f.rgb.data(), d, fw, fh, c, r); }},
    };
    for (const Copy8& copy : copies8) {
      SCOPED_TRACE("8-bit output, format " + std::to_string(copy.format));
      std::vector<uint8_t> dst(room, kSentinel8);
      tagMINMAXRECT clip{-1, -1, -1, -1};
      copy.run(frame, dst.data(), w, h, &clip, rect);
      EXPECT_TRUE(SameClip(clip, expected)) << ClipText(clip) << " expected " << ClipText(expected);
      EXPECT_EQ(FirstMismatch(dst, frame, copy.format, expected, true, kSentinel8), -1);
    }
  }
}

// Frame sides around the 16-bit limit of the clip, in every format, with
// requests near the origin, near the far end and over the whole frame. Up to
// 32,767 the block is copied exactly; beyond it (where a 16-bit side would
// wrap, even to a small positive number) the clip is (0, 0, 0, 0) and not
// one sample is written, at either factor.
TEST(FrameExtractionLimit, FramesBeyondTheClipRangeYieldNothing) {
  struct Size {
    int width, height;
  };
  const Size sizes[] = {{32766, 3}, {32767, 3}, {32768, 3}, {40000, 3}, {65537, 2},
                        {3, 32767}, {3, 32768}, {3, 40000}, {2, 65537}};
  for (const Size& s : sizes) {
    const TestFrame frame(s.width, s.height, 4242u);
    // One side over the limit is enough to refuse the frame, even if the other is only two or
    // three pixels long.
    const bool fits = s.width <= QV_FRAME_MAX_SIDE && s.height <= QV_FRAME_MAX_SIDE;
    // The remainder keeps the first origin inside narrow frames: 100 % 3 = 1. The second request
    // runs 10 columns and 3 rows past the far end. On a frame three pixels wide it starts at -27
    // and is clipped to the left edge.
    const tagRect32S requests[] = {
        {100 % s.width, 0, 20, 2}, {s.width - 30, s.height - 2, 40, 5}, {0, 0, s.width, s.height}};
    for (const tagRect32S& rect : requests) {
      for (const int32_t format : kKnownFormats) {
        SCOPED_TRACE(testing::Message() << s.width << " x " << s.height << ", request (" << rect.x << ", " << rect.y
                                        << ", " << rect.width << ", " << rect.height << "), format " << format);
        const tagMINMAXRECT expected = fits ? ReferenceClip(s.width, s.height, rect) : tagMINMAXRECT{0, 0, 0, 0};
        const size_t room = static_cast<size_t>(s.width) * s.height + 16;
        std::vector<uint16_t> dst16(room, kSentinel16);
        std::vector<uint8_t> dst8(room, kSentinel8);
        // Both factors write to the same buffer without a refill, so factor 1 has to come first:
        // its exact check needs an untouched tail. For a frame over the limit neither call may
        // write, so the count after factor 2 still expects every sentinel. For a frame that fits,
        // only the clip is checked at factor 2.
        for (const int factor : {1, 2}) {
          tagMINMAXRECT clip{-1, -1, -1, -1};
          QV_FRAME_pyrDownToY16(frame.frame(format), dst16.data(), factor, rect, clip);
          EXPECT_TRUE(SameClip(clip, expected)) << ClipText(clip) << " expected " << ClipText(expected);
          if (factor == 1) {
            EXPECT_EQ(FirstMismatch(dst16, frame, format, expected, fits, kSentinel16), -1);
          } else if (!fits) {
            EXPECT_EQ(std::count(dst16.begin(), dst16.end(), kSentinel16), static_cast<long>(room));
          }
        }
        tagMINMAXRECT clip{-1, -1, -1, -1};
        QV_FRAME_pyrDownToY8(frame.frame(format), dst8.data(), 1, rect, clip);
        EXPECT_TRUE(SameClip(clip, expected)) << ClipText(clip) << " expected " << ClipText(expected);
        // The block is expected only if the frame fits and its format has an 8-bit output. In the
        // other cases the comparison requires the whole destination to be unchanged.
        EXPECT_EQ(FirstMismatch(dst8, frame, format, expected, fits && format != PIXEL_FMT_Y16, kSentinel8), -1);
      }
    }
  }
}

}  // namespace
