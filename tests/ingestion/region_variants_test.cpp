/*
 * Checks the region copies, reductions, enlargements and bilinear resamplers on frames of a few
 * pixels, where each expected sample can be worked out by hand. Sources hold values derived from
 * their position, so a wrong offset shows up as a wrong number. Destinations are filled with a
 * marker first and are often longer than the expected output, so a write past the end, or a
 * missing one, fails the comparison. Resamplers of packed layouts are compared with
 * IMGO_GetSubImgY8 on the same plane, and the semi-planar conversion with colours computed from
 * its integer formula. The last conversion test puts its planes against inaccessible memory to
 * catch reads out of bounds.
 */
#include <corvina/ingestion/region_variants.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include <corvina/ingestion/frame_extraction.h>
#include "support/guarded_buffer.h"

namespace {

// Marks 16-bit destination slots that must not be written. Its value, 48879, is far above the
// largest sample of a NamedFrame, 508, so it can't be mistaken for copied data.
constexpr uint16_t kUntouched = 0xBEEF;

// A frame whose every sample names its position: 100 y + x.
class NamedFrame : public testing::Test {
 protected:
  static constexpr int kWidth = 9;
  static constexpr int kHeight = 6;

  // Fills both planes from the same names. The byte plane keeps only the remainder modulo 256, so
  // (4, 3) is 304 in samples16 and 48 in samples8.
  NamedFrame() : samples16(kWidth * kHeight), samples8(kWidth * kHeight) {
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        samples16[y * kWidth + x] = static_cast<uint16_t>(name(x, y));
        samples8[y * kWidth + x] = static_cast<uint8_t>(name(x, y) % 256);
      }
    }
  }

  // Names are unique because x stays below 100; the last pixel, (8, 5), is 508.
  static int name(int x, int y) { return 100 * y + x; }

  // The returned frame borrows the fixture's vectors, so it is valid only as long as the fixture.
  // Formats other than PIXEL_FMT_Y16 get the byte plane, and the fields not set here stay zero.
  _qv_video_frame_s frame(int32_t format) const {
    _qv_video_frame_s f = {};
    f.width = kWidth;
    f.height = kHeight;
    f.pixelFormat = format;
    f.data0 = format == PIXEL_FMT_Y16 ? reinterpret_cast<const uint8_t*>(samples16.data()) : samples8.data();
    return f;
  }

  std::vector<uint16_t> samples16;
  std::vector<uint8_t> samples8;
};

// Origin-size copies

TEST_F(NamedFrame, SubRectClampsTheOriginAndRepeatsTheBorderPastTheEdges) {
  struct Case {
    const char* name;
    tagRect32S rect;
  } cases[] = {
      {"inside", {2, 1, 3, 2}},
      {"past the right and bottom edges", {7, 4, 4, 3}},
      {"origin left of and above the frame", {-3, -2, 2, 2}},
      {"origin beyond the frame", {20, 9, 2, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Only the origin is clamped; the requested size stays whole. For {7, 4, 4, 3} the origin is
    // kept, and the first row reads columns 7, 8, 8, 8 of row 4: 407, 408, 408, 408. For {20, 9,
    // 2, 2} the origin becomes (8, 5) and all four samples are 508.
    const int x0 = std::min(std::max(c.rect.x, 0), kWidth - 1);
    const int y0 = std::min(std::max(c.rect.y, 0), kHeight - 1);
    std::vector<uint16_t> expected;
    for (int k = 0; k < c.rect.height; ++k)
      for (int l = 0; l < c.rect.width; ++l)
        expected.push_back(static_cast<uint16_t>(name(std::min(x0 + l, kWidth - 1), std::min(y0 + k, kHeight - 1))));
    // The largest case writes 4 x 3 = 12 samples, so at least four slots must keep the marker.
    expected.resize(16, kUntouched);

    std::vector<uint16_t> dst32(16, kUntouched), dst16(16, kUntouched);
    IMGO_QVSGetSubRect(samples16.data(), dst32.data(), kWidth, kHeight, c.rect);
    // The 16-bit rectangle selects the other overload, which must give the same block. All case
    // values fit in int16_t, so the casts lose nothing.
    const tagRect16S rect16 = {static_cast<int16_t>(c.rect.x), static_cast<int16_t>(c.rect.y),
                               static_cast<int16_t>(c.rect.width), static_cast<int16_t>(c.rect.height)};
    IMGO_QVSGetSubRect(samples16.data(), dst16.data(), kWidth, kHeight, rect16);
    EXPECT_EQ(expected, dst32);
    EXPECT_EQ(expected, dst16);
  }
}

// Corner copies

TEST_F(NamedFrame, SubMMRectCopiesInclusiveClampedCorners) {
  struct Case {
    const char* name;
    tagMINMAXRECT rect;
    // For the inverted rectangle the end corner -1, -1 makes the loops below empty, so the
    // expectation is a buffer that is not written at all.
    int x0, y0, x1, y1;  // expected block, inclusive
  } cases[] = {
      {"one row", {2, 3, 4, 3}, 2, 3, 4, 3},
      {"corners beyond the frame", {-4, 4, 30, 12}, 0, 4, 8, 5},
      {"maximum below minimum", {5, 1, 4, 2}, 0, 0, -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint16_t> expected;
    for (int y = c.y0; y <= c.y1; ++y)
      for (int x = c.x0; x <= c.x1; ++x) expected.push_back(static_cast<uint16_t>(name(x, y)));
    // Y8 input is widened to 16 bits without scaling, so the expected values are the byte
    // remainders: 302, 303, 304 become 46, 47, 48.
    std::vector<uint16_t> expected8;
    for (uint16_t v : expected) expected8.push_back(v % 256);
    // The largest block covers columns 0..8 of rows 4..5, 18 samples, which leaves six marker
    // slots behind it.
    expected.resize(24, kUntouched);
    expected8.resize(24, kUntouched);

    // The raw array and the Y16 frame hold the same samples and must agree; the Y8 frame takes the
    // byte path. Each source gets its own destination, so one call can't hide what another left
    // out.
    std::vector<uint16_t> fromArray(24, kUntouched), fromY16(24, kUntouched), fromY8(24, kUntouched);
    IMGO_QVSGetSubMMRect(samples16.data(), fromArray.data(), kWidth, kHeight, c.rect);
    IMGO_QVSGetSubMMRect(frame(PIXEL_FMT_Y16), fromY16.data(), kWidth, kHeight, c.rect);
    IMGO_QVSGetSubMMRect(frame(PIXEL_FMT_Y8), fromY8.data(), kWidth, kHeight, c.rect);
    EXPECT_EQ(expected, fromArray);
    EXPECT_EQ(expected, fromY16);
    EXPECT_EQ(expected8, fromY8);
  }
}

// Reductions

TEST(SubMMRectDownSample, UsesOnlyWholeBlocksInsideTheRectangle) {
  // Samples x + 10 y: a 3 x 3 block at (x, y) has the exact mean x + 1 + 10 (y + 1).
  const int width = 12, height = 8;
  std::vector<uint16_t> src(width * height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) src[y * width + x] = static_cast<uint16_t>(x + 10 * y);
  std::vector<uint16_t> dst(8, kUntouched);
  // Columns 0..7 hold blocks at 0 and 3 (one at 6 would need column 8); rows 1..6 at 1 and 4.
  IMGO_QVSGetSubMMRectDownSample(src.data(), dst.data(), width, height, {0, 1, 7, 6}, 3);
  // The block at (0, 1) has the mean 0 + 1 + 10 x 2 = 21 and the one at (3, 4) has 3 + 1 + 10 x 5
  // = 54. Results are packed row by row without gaps, and the four slots after them stay
  // untouched.
  EXPECT_EQ((std::vector<uint16_t>{21, 24, 51, 54, kUntouched, kUntouched, kUntouched, kUntouched}), dst);
}

// The 2 x 2 block holds 1, 2, 3, 4, whose mean 2.5 is written as 2. The nines lie outside the
// rectangle and would raise the result if they were read.
TEST(SubMMRectDownSample, TruncatesTheMeanAndReadsBytesFromY8Frames) {
  const std::vector<uint8_t> bytes = {1, 2, 9, 3, 4, 9, 9, 9, 9};  // block mean 10 / 4
  // The frame's own width and height stay 0; the size reaches the call through its arguments.
  _qv_video_frame_s frame = {};
  frame.pixelFormat = PIXEL_FMT_Y8;
  frame.data0 = bytes.data();
  std::vector<uint16_t> dst(2, kUntouched);
  IMGO_QVSGetSubMMRectDownSample(frame, dst.data(), 3, 3, {0, 0, 1, 1}, 2);
  EXPECT_EQ((std::vector<uint16_t>{2, kUntouched}), dst);
}

TEST(SubMMRect2DownSample, MeanOrPickOfEachPair) {
  const std::vector<uint16_t> src = {10, 20, 30, 40};
  struct Case {
    int mode;
    uint16_t expected;
  } cases[] = {{1, 25}, {0, 10}, {2, 10}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    std::vector<uint16_t> dst(2, kUntouched);
    IMGO_QVSGetSubMMRect2DownSample(src.data(), dst.data(), 2, 2, {0, 0, 1, 1}, c.mode);
    EXPECT_EQ((std::vector<uint16_t>{c.expected, kUntouched}), dst);
  }
}

// The sum is 5 and 5 / 4 = 1.25 is written as 1. The destination is one variable, so the call must
// produce exactly one sample.
TEST(SubMMRect2DownSample, MeanRoundsDown) {
  const std::vector<uint16_t> src = {1, 1, 1, 2};
  uint16_t out = kUntouched;
  IMGO_QVSGetSubMMRect2DownSample(src.data(), &out, 2, 2, {0, 0, 1, 1}, 1);
  EXPECT_EQ(1, out);
}

TEST(ReductionCornerClamp, CornersAtOrBeyondTheLastIndexMoveToSizeMinusTwo) {
  // A 9 x 4 frame: maxX 100 becomes 7 and maxY 3 becomes 2, so the halving
  // uses origins 0, 2, 4, 6 on rows 0 and 2 (column 8 and row 3 only as
  // second samples).
  const int width = 9, height = 4;
  std::vector<uint16_t> src(width * height);
  // Each sample is its own index, 9 y + x, so row 2 starts at 18 and the halved output reads
  // directly as source positions.
  for (int k = 0; k < width * height; ++k) src[k] = static_cast<uint16_t>(k);
  std::vector<uint16_t> halved(10, kUntouched);
  IMGO_QVSGetSubMMRect2DownSample(src.data(), halved.data(), width, height, {-5, -5, 100, 3}, 0);
  EXPECT_EQ((std::vector<uint16_t>{0, 2, 4, 6, 18, 20, 22, 24, kUntouched, kUntouched}), halved);

  // On an 8-wide frame maxX becomes 6, so 2 x 2 blocks start at 0, 2, 4 only
  // (at 6 the block would need column 7). Block at (x, 0): samples x, x + 1,
  // x + 8, x + 9, mean x + 4.5, truncated.
  std::vector<uint16_t> means(5, kUntouched);
  // The same array is now read as rows of 8, so a sample is 8 y + x. The first block is 0, 1, 8, 9
  // with mean 4.5, written as 4; the next ones give 6.5 and 8.5.
  IMGO_QVSGetSubMMRectDownSample(src.data(), means.data(), 8, height, {0, 0, 100, 1}, 2);
  EXPECT_EQ((std::vector<uint16_t>{4, 6, 8, kUntouched, kUntouched}), means);
}

TEST(ReductionCornerClamp, FramesOfTwoOrLessClampToZero) {
  const std::vector<uint16_t> src = {4, 8};  // 2 x 1: the halving writes nothing
  std::vector<uint16_t> dst(2, kUntouched);
  // With height 1, size minus two would be -1; the clamp stops at 0 so that no negative row is
  // used.
  IMGO_QVSGetSubMMRect2DownSample(src.data(), dst.data(), 2, 1, {0, 0, 5, 5}, 0);
  // The next call reuses dst, so this check also confirms that it starts from markers.
  EXPECT_EQ(std::vector<uint16_t>(2, kUntouched), dst);
  // Single-sample blocks at the clamped corner (0, 0) only.
  IMGO_QVSGetSubMMRectDownSample(src.data(), dst.data(), 2, 1, {0, 0, 5, 5}, 1);
  EXPECT_EQ((std::vector<uint16_t>{4, kUntouched}), dst);
}

TEST(SubMMRect2DownSample, NarrowFrameInMeanModeWritesNothing) {
  // The height of 3 would allow a block of rows; the width alone rules the mean out.
  const std::vector<uint16_t> src = {1, 2, 3};  // 1 x 3: no second column to average
  std::vector<uint16_t> dst(2, kUntouched);
  IMGO_QVSGetSubMMRect2DownSample(src.data(), dst.data(), 1, 3, {0, 0, 0, 2}, 1);
  EXPECT_EQ(std::vector<uint16_t>(2, kUntouched), dst);
}

// Enlarging extraction and 16-bit resampling

TEST_F(NamedFrame, PyrUpDoublesTheClippedBlock) {
  // The clipped block is 8 x 4 pixels, which factor 2 turns into 16 x 8 outputs. The extra slot at
  // the end detects an overrun.
  std::vector<uint16_t> dst(16 * 8 + 1, kUntouched);
  tagMINMAXRECT clip = {};
  // The last argument is an output: it receives the rectangle actually used, here the requested
  // one unchanged.
  QV_FRAME_pyrUpToY16(frame(PIXEL_FMT_Y16), dst.data(), 2, {0, 0, 8, 4}, clip);
  EXPECT_EQ(0, clip.minX);
  EXPECT_EQ(0, clip.minY);
  EXPECT_EQ(8, clip.maxX);
  EXPECT_EQ(4, clip.maxY);
  EXPECT_EQ(kUntouched, dst[16 * 8]);
  // Positions at half steps: even outputs fall on pixels, odd ones halfway between.
  for (int j = 0; j < 8; j += 2)
    for (int i = 0; i < 14; i += 2) EXPECT_EQ(dst[j * 16 + i], name(i / 2, j / 2)) << i << "," << j;
  // Output (3, 2) lies at source position (1.5, 1), between 101 and 102. The mean 101.5 is
  // truncated to 101, as the integer division here does.
  EXPECT_EQ(dst[2 * 16 + 3], (name(1, 1) + name(2, 1)) / 2);
}

TEST_F(NamedFrame, PyrUpWithFactorOneIsTheClippedCopy) {
  // Both buffers start with the same marker, so the comparison also covers slots that neither call
  // writes, and a write made by only one of them shows.
  std::vector<uint16_t> up(30, kUntouched), down(30, kUntouched);
  tagMINMAXRECT clipUp = {}, clipDown = {};
  QV_FRAME_pyrUpToY16(frame(PIXEL_FMT_Y8), up.data(), 1, {6, 3, 5, 5}, clipUp);
  QV_FRAME_pyrDownToY16(frame(PIXEL_FMT_Y8), down.data(), 1, {6, 3, 5, 5}, clipDown);
  EXPECT_EQ(down, up);
  EXPECT_EQ(clipDown.maxX, clipUp.maxX);
  EXPECT_EQ(clipDown.maxY, clipUp.maxY);
}

TEST_F(NamedFrame, FromUint16SubImgSubsamplesAtWholeSteps) {
  std::vector<uint16_t> dst(9, kUntouched);
  // Eight columns into four and four rows into two give a step of exactly 2 both ways, so no
  // blending takes place: output (1, 1) is source (2, 2), which is 202.
  IMGO_FromUINT16GetSubImgY16(frame(PIXEL_FMT_Y16), kWidth, kHeight, {0, 0, 8, 4}, dst.data(), 4, 2);
  EXPECT_EQ((std::vector<uint16_t>{0, 2, 4, 6, 200, 202, 204, 206, kUntouched}), dst);
}

// Bilinear resamplers of other layouts, against the frame resampler on the
// same grey or colour plane.

std::vector<uint8_t> BytePlane(int count, int seed) {
  std::vector<uint8_t> plane(count);
  // The factor 37 is odd, so values repeat only after 256 positions and neighbours always differ.
  // The seed shifts the whole plane, which keeps planes with different seeds distinct at each
  // position. With seed 1, position 7 is 259 + 11 = 270, stored as 14.
  for (int k = 0; k < count; ++k) plane[k] = static_cast<uint8_t>((k * 37 + seed * 11) % 256);
  return plane;
}

TEST(OtherLayouts, Yuv422ResamplesTheSecondByteOfEachPair) {
  const int width = 9, height = 7;
  const std::vector<uint8_t> grey = BytePlane(width * height, 1);
  // The first byte of each pair is filled with 0xEE, so a resampler that reads the wrong byte
  // can't match the grey plane.
  std::vector<uint8_t> stream(2 * grey.size(), 0xEE);
  for (size_t k = 0; k < grey.size(); ++k) stream[2 * k + 1] = grey[k];
  // Seven columns into four and five rows into three give fractional steps, so the comparison
  // covers interpolation and not just copying.
  const tagRect32S block = {1, 1, 7, 5};
  std::vector<uint16_t> expected(4 * 3), actual(4 * 3);
  IMGO_GetSubImgY8(grey.data(), width, height, block, expected.data(), 4, 3);
  IMGO_GetSubImgYUV422(stream.data(), width, height, block, actual.data(), 4, 3);
  EXPECT_EQ(expected, actual);
}

TEST(OtherLayouts, RgbToRgbResamplesEachByteOnItsOwn) {
  const int width = 9, height = 7;
  std::vector<uint8_t> planes[3] = {BytePlane(width * height, 1), BytePlane(width * height, 2),
                                    BytePlane(width * height, 3)};
  std::vector<uint8_t> packed(3 * width * height);
  for (int k = 0; k < width * height; ++k)
    for (int ch = 0; ch < 3; ++ch) packed[3 * k + ch] = planes[ch][k];
  const tagRect32S block = {0, 1, 8, 5};
  // Fifteen output pixels take 45 bytes; byte 46 must keep its fill.
  std::vector<uint8_t> actual(3 * 5 * 3 + 1, 0x5A);
  IMGO_GetRGBSubImg2RGB(packed.data(), width, height, block, actual.data(), 5, 3);
  for (int ch = 0; ch < 3; ++ch) {
    std::vector<uint16_t> expected(5 * 3);
    IMGO_GetSubImgY8(planes[ch].data(), width, height, block, expected.data(), 5, 3);
    for (int k = 0; k < 15; ++k) EXPECT_EQ(expected[k], actual[3 * k + ch]) << "channel " << ch << " at " << k;
  }
  EXPECT_EQ(0x5A, actual.back());
}

TEST(OtherLayouts, BilinearMembersWriteNothingForFramesBelowTwoByTwo) {
  const std::vector<uint8_t> bytes(8, 50);
  const std::vector<uint16_t> samples(4, 50);
  _qv_video_frame_s frame = {};
  frame.data0 = reinterpret_cast<const uint8_t*>(samples.data());
  for (auto size : {std::pair<int, int>{1, 4}, std::pair<int, int>{4, 1}}) {
    SCOPED_TRACE(testing::Message() << size.first << "x" << size.second);
    // Both 16-bit calls share one buffer and both RGB calls the other. A write by any of them
    // replaces a marker and fails the check.
    std::vector<uint16_t> out16(4, kUntouched);
    std::vector<uint8_t> out8(12, 0x5A);
    IMGO_FromUINT16GetSubImgY16(frame, size.first, size.second, {0, 0, 1, 1}, out16.data(), 2, 2);
    IMGO_GetSubImgYUV422(bytes.data(), size.first, size.second, {0, 0, 1, 1}, out16.data(), 2, 2);
    IMGO_GetRGBSubImg2RGB(bytes.data(), size.first, size.second, {0, 0, 1, 1}, out8.data(), 2, 2);
    IMGO_GetNV12SubImg2RGB(bytes.data(), bytes.data(), size.first, size.second, {0, 0, 1, 1}, out8.data(), 2, 2);
    EXPECT_EQ(std::vector<uint16_t>(4, kUntouched), out16);
    EXPECT_EQ(std::vector<uint8_t>(12, 0x5A), out8);
  }
}

// 4:2:0 semi-planar to colour

TEST(Nv12ToRgb, ColourOfUniformFrames) {
  // R = Y + (v 351 >> 8), G = Y - ((u 86 + v 179) >> 8), B = Y + (u 443 >> 8),
  // shifts rounding down, each limited to 0..255.
  struct Case {
    const char* name;
    // These are the stored bytes; the formula uses them minus 128. Byte 64 gives u = -64 and u 443
    // = -28352, which shifts down to -111, so blue is 150 - 111 = 39. Rounding toward zero would
    // give 40.
    uint8_t y, u, v;
    uint8_t r, g, b;
  } cases[] = {
      {"grey", 100, 128, 128, 100, 100, 100},
      {"u = 64", 100, 192, 128, 100, 79, 210},
      {"u = -64, negative shift rounds down", 150, 64, 128, 150, 172, 39},
      {"v = -64", 150, 128, 64, 62, 195, 150},
      {"red past 255 saturates", 250, 128, 255, 255, 162, 250},
      {"blue below 0 saturates", 10, 0, 128, 10, 53, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> luma(4 * 4, c.y);
    // Chroma has half as many rows as luma but the same number of bytes per row, with u before v
    // in each pair.
    std::vector<uint8_t> chroma(4 * 2);
    for (size_t k = 0; k < chroma.size(); k += 2) {
      chroma[k] = c.u;
      chroma[k + 1] = c.v;
    }
    std::vector<uint8_t> dst(3 * 3 * 2);
    IMGO_GetNV12SubImg2RGB(luma.data(), chroma.data(), 4, 4, {0, 0, 3, 2}, dst.data(), 3, 2);
    for (size_t k = 0; k < dst.size(); k += 3) {
      EXPECT_EQ(c.r, dst[k]);
      EXPECT_EQ(c.g, dst[k + 1]);
      EXPECT_EQ(c.b, dst[k + 2]);
    }
  }
}

TEST(Nv12ToRgb, ChromaPairIsSharedByEachTwoByTwoBlock) {
  // Luma 100 everywhere; blue 100 + (u 443 >> 8) tells which pair was read.
  const std::vector<uint8_t> luma(4 * 4, 100);
  const std::vector<uint8_t> chroma = {128, 128, 140, 128,   // rows 0-1: columns 0-1, 2-3
                                       150, 128, 128, 128};  // rows 2-3
  std::vector<uint8_t> dst(3 * 3 * 3);
  IMGO_GetNV12SubImg2RGB(luma.data(), chroma.data(), 4, 4, {0, 0, 3, 3}, dst.data(), 3, 3);
  // With v at 128 only u matters. Byte 140 gives 12 x 443 >> 8 = 20, hence 120; byte 150 gives 22
  // x 443 >> 8 = 38, hence 138.
  const int blue[3][3] = {{100, 100, 120}, {100, 100, 120}, {138, 138, 100}};
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(blue[y][x], dst[3 * (3 * y + x) + 2]) << x << "," << y;
}

// Frames of every parity, each plane exactly as large as it is (luma height
// rows, chroma height / 2 rows, both width bytes) and placed against an
// inaccessible page at either end: a read past a plane faults. A uniform
// colour must come out everywhere, the last odd row and column included.
TEST(Nv12ToRgb, PlanesOfOddFramesAreReadWithinTheirBounds) {
  constexpr uint8_t kY = 120, kU = 90, kV = 200;  // u = -38, v = 72
  // Red is 120 + (72 x 351 >> 8) = 120 + 98. Green is 120 - ((-3268 + 12888) >> 8) = 120 - 37.
  // Blue is 120 + (-16834 >> 8) = 120 - 66.
  constexpr uint8_t kR = 218, kG = 83, kB = 54;
  for (const int width : {2, 3, 4, 5, 7}) {
    for (const int height : {2, 3, 4, 5, 7}) {
      for (const bool atEnd : {true, false}) {
        SCOPED_TRACE(testing::Message() << width << "x" << height << (atEnd ? ", guard after" : ", guard before"));
        const size_t lumaBytes = static_cast<size_t>(width) * height;
        // The halved height is rounded down: a 5 x 5 frame has two chroma rows for five luma rows,
        // so luma row 4 has no chroma row of its own.
        const size_t chromaBytes = static_cast<size_t>(width) * (height / 2);
        GuardedBuffer<uint8_t> luma(lumaBytes, atEnd);
        GuardedBuffer<uint8_t> chroma(chromaBytes, atEnd);
        ASSERT_NE(luma.data(), nullptr);
        ASSERT_NE(chroma.data(), nullptr);
        std::fill_n(luma.data(), lumaBytes, kY);
        // Each chroma row holds its pairs from its own first byte.
        for (size_t k = 0; k < chromaBytes; ++k) chroma.data()[k] = (k % width) % 2 == 0 ? kU : kV;
        const struct {
          tagRect32S rect;
          int dstWidth, dstHeight;
        } requests[] = {
            {{0, 0, width, height}, width, height},
            {{0, 0, width, height}, 2 * width, 2 * height},  // weights of 1/4, exact in float
            {{width - 1, height - 1, 5, 5}, 4, 4},
        };
        for (const auto& r : requests) {
          // The fill, 90, differs from all three expected channel values, so a pixel that was
          // never written fails too.
          std::vector<uint8_t> dst(3 * static_cast<size_t>(r.dstWidth) * r.dstHeight, 0x5A);
          IMGO_GetNV12SubImg2RGB(luma.data(), chroma.data(), width, height, r.rect, dst.data(), r.dstWidth,
                                 r.dstHeight);
          for (size_t k = 0; k < dst.size(); k += 3) {
            ASSERT_EQ(kR, dst[k]) << "pixel " << k / 3;
            ASSERT_EQ(kG, dst[k + 1]) << "pixel " << k / 3;
            ASSERT_EQ(kB, dst[k + 2]) << "pixel " << k / 3;
          }
        }
      }
    }
  }
}

}  // namespace
