// Operators on 16-bit single-channel images held as plain row-major sample
// arrays: pyramids, resizing, rotation, edge-replicating cuts, conversions
// between centre-size and corner boxes, and out-of-image tests.
#ifndef CORVINA_IMAGE_RESAMPLING_H
#define CORVINA_IMAGE_RESAMPLING_H

#include <cstddef>
#include <cstdint>

#include <corvina/interface_records.h>
#include <corvina/utils/records.h>

// Pyramids built on the halving average h(a, b) = (a + b) >> 1, which
// truncates at every step.
//
// Whole image to (width / 2) x (height / 2); an odd last column or row is
// dropped. Widths of 16 or more nest the halving, h(h(a, b), h(c, d)); narrower
// images take the exact floor of the mean, (a + b + c + d) >> 2.
void Pyramid(const uint16_t* src, uint16_t* dst, int width, int height);

// Region roi (maxima exclusive) of an image of row stride `stride` to
// (region width / 2) samples a row, nested halving, rows while 2r + 1 lies
// inside the region. The height is not read.
void Pyramid2(const uint16_t* src, uint16_t* dst, int stride, int height, tagMINMAXRECT roi);

// As Pyramid2 with 4 x 4 blocks: each block row is h(h(p0, p1), h(p2, p3)),
// and the four rows are nested the same way.
void Pyramid4(const uint16_t* src, uint16_t* dst, int stride, int height, tagMINMAXRECT roi);

// Bilinear resize, top-left aligned (no half-pixel offset). Sources smaller
// than 2 x 2 write nothing.
void IMGO_Resize(const uint16_t* src, tagSize32S srcSize, uint16_t* dst, tagSize32S dstSize);

// Bicubic resize (cubic convolution, a = -0.5), output rounded and clamped to
// 0..255. Sources smaller than 4 x 4 write nothing.
void Bicubic(const uint16_t* src, int srcWidth, int srcHeight, uint16_t* dst, int dstWidth, int dstHeight);

// Rotation by `angle` degrees about the centres of both images, bilinear;
// samples outside the source read as 0. An angle that is not finite writes
// nothing.
void IMGO_RotateImg(const uint16_t* src, int srcWidth, int srcHeight, float angle, uint16_t* dst, int dstWidth,
                    int dstHeight);

// Copy of rect (w x h samples, packed); positions outside the image repeat
// the nearest border sample. An empty image or rect writes nothing.
void IMGO_QVSGetSubRect_FILLIN(const uint16_t* src, uint16_t* dst, int16_t srcWidth, int16_t srcHeight,
                               tagRect32S rect);

// Corners of a centre-size box inside an image, one pixel kept free on every
// border: a box pushed off the left or top edge is shifted inward, not shrunk.
void IMGO_CenRect16S2MMRect32S(tagCENTERRECT box, tagMINMAXRECT32S* out, int imageWidth, int imageHeight);

// Centre and size of an inclusive corner box, formed exactly (64 bits) and
// then narrowed to 16 bits, wrapping like any 16-bit store.
void IMGO_MMRect32S2CenRect16S(tagMINMAXRECT32S box, tagCENTERRECT* out);

// A point within 10 pixels of any border counts as outside.
bool IMGO_IsPoint16SOutImg(int imageWidth, int imageHeight, tagPoint16S p);
// Outside unless 0 <= x < width and 0 <= y < height; a coordinate that is not
// a number is outside.
bool IMGO_IsPoint32FOutImg(int imageWidth, int imageHeight, tagPoint32F p);
bool IMGO_IsMMRect32SOutImg(int imageWidth, int imageHeight, const tagMINMAXRECT32S* box);

#endif  // CORVINA_IMAGE_RESAMPLING_H
