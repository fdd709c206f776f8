// Further ways of cutting a rectangle out of a frame or a sample array:
// origin-size and corner copies, block-averaging and halving reductions, an
// enlarging twin of QV_FRAME_pyrDownToY16 and bilinear resamplers for 4:2:2,
// colour and 4:2:0 semi-planar sources. Output is packed, row after row, from
// the start of the destination; the caller provides the room.
#ifndef CORVINA_REGION_VARIANTS_H
#define CORVINA_REGION_VARIANTS_H

#include <cstddef>
#include <cstdint>

#include <corvina/interface_records.h>
#include <corvina/utils/records.h>

// width x height samples from the origin clamped into the frame. Positions
// past the right or bottom edge repeat the nearest border sample.
void IMGO_QVSGetSubRect(const uint16_t* src, uint16_t* dst, int16_t width, int16_t height, tagRect16S rect);
void IMGO_QVSGetSubRect(const uint16_t* src, uint16_t* dst, int16_t width, int16_t height, tagRect32S rect);

// Every sample from (minX, minY) to (maxX, maxY) inclusive, each corner
// clamped into the frame; nothing when a maximum is below its minimum. The
// frame form reads bytes for PIXEL_FMT_Y8 and 16-bit samples otherwise.
void IMGO_QVSGetSubMMRect(const uint16_t* src, uint16_t* dst, int16_t width, int16_t height, tagMINMAXRECT rect);
void IMGO_QVSGetSubMMRect(_qv_video_frame_s frame, uint16_t* dst, int16_t width, int16_t height, tagMINMAXRECT rect);

// Means of the factor x factor blocks lying wholly inside the inclusive
// rectangle, one sample per block. Corners are clamped so that no block
// origin lies on the last row or column.
void IMGO_QVSGetSubMMRectDownSample(const uint16_t* src, uint16_t* dst, int width, int height, tagMINMAXRECT32S rect,
                                    int factor);
void IMGO_QVSGetSubMMRectDownSample(_qv_video_frame_s frame, uint16_t* dst, int width, int height,
                                    tagMINMAXRECT32S rect, int factor);

// Halving of the inclusive rectangle: mode 1 takes the rounded-down mean of
// each 2 x 2 block, any other mode its top-left sample. Frames smaller than
// 2 x 2 write nothing.
void IMGO_QVSGetSubMMRect2DownSample(const uint16_t* src, uint16_t* dst, int width, int height, tagMINMAXRECT32S rect,
                                     int mode);
void IMGO_QVSGetSubMMRect2DownSample(_qv_video_frame_s frame, uint16_t* dst, int width, int height,
                                     tagMINMAXRECT32S rect, int mode);

// QV_FRAME_pyrDownToY16, except that a factor other than 1 enlarges the
// clipped block bilinearly to (cols x factor) x (rows x factor).
void QV_FRAME_pyrUpToY16(_qv_video_frame_s frame, uint16_t* dst, int factor, tagRect32S rect, tagMINMAXRECT& clip);

// IMGO_GetSubImg on the frame's plane 0 read as 16-bit samples.
void IMGO_FromUINT16GetSubImgY16(_qv_video_frame_s frame, int width, int height, tagRect32S rect, uint16_t* dst,
                                 int dstWidth, int dstHeight);

// Bilinear resamplers of the block `rect` to dstWidth x dstHeight, sampled as
// IMGO_GetSubImg does. Frames smaller than 2 x 2 write nothing.
//
// Packed 4:2:2, two bytes a pixel, the grey value being the second one.
void IMGO_GetSubImgYUV422(const uint8_t* src, int width, int height, tagRect32S rect, uint16_t* dst, int dstWidth,
                          int dstHeight);
// Packed three-byte pixels, each byte resampled on its own, three bytes out.
void IMGO_GetRGBSubImg2RGB(const uint8_t* src, int width, int height, tagRect32S rect, uint8_t* dst, int dstWidth,
                           int dstHeight);
// 4:2:0 semi-planar (interleaved U, V) to R, G, B bytes; the colour of each
// source pixel is saturated to 0..255 before the weighting. The chroma plane
// is height / 2 rows of width bytes; with an odd height or width the last
// row or column of pixels shares the last chroma row or pair.
void IMGO_GetNV12SubImg2RGB(const uint8_t* luma, const uint8_t* chroma, int width, int height, tagRect32S rect,
                            uint8_t* dst, int dstWidth, int dstHeight);

#endif  // CORVINA_REGION_VARIANTS_H
