// Cutting a rectangle out of a frame into a packed grey sample block.
//
// Every extractor and copy clips the request with QV_FRAME_clipRect, stores
// the clip whatever the pixel format and factor, and writes the clipped block
// packed, row after row, from the start of the destination. The caller
// provides room for the clipped block. Plane 0 is read as tightly packed rows
// of `width` pixels; the strides are ignored.
//
// Grey value of a pixel: the byte for formats 3 and 11 (zero-extended for
// 16-bit output), the sample for format 12, and (b0 + b1 + b2) / 3 rounded
// down for format 9.
#ifndef CORVINA_FRAME_EXTRACTION_H
#define CORVINA_FRAME_EXTRACTION_H

#include <cstdint>

#include <corvina/interface_records.h>

// Largest frame width and height the extractors address: their clip and the
// frame size they hand to the copies are 16-bit. A wider or taller frame
// gives the clip (0, 0, 0, 0), so nothing of it is ever read or written.
constexpr int QV_FRAME_MAX_SIDE = 32767;

// Clips `rect` against a W x H frame:
//   minX = x limited to 0..W-1 (0 when W <= 1), minY likewise with H,
//   maxX = x+w raised to 0 then lowered to W-1, maxY likewise with H-1.
// The end is clamped to W-1, so a request reaching the right edge loses the
// frame's last column. x+w and y+h are summed in 64 bits, so no request
// overflows. The clipped block is columns minX..maxX-1 and rows
// minY..maxY-1; it is empty when either extent is 0 or less, and always
// when W or H exceeds QV_FRAME_MAX_SIDE.
tagMINMAXRECT QV_FRAME_clipRect(int width, int height, tagRect32S rect);

// 16-bit grey output. Factor 1 copies the clipped block; any other positive
// factor resamples it bilinearly to (cols / factor) x (rows / factor).
// Formats other than 3, 9, 11 and 12, and factors below 1, write nothing.
void QV_FRAME_pyrDownToY16(_qv_video_frame_s frame, uint16_t* dst, int factor, tagRect32S rect, tagMINMAXRECT& clip);

// 8-bit grey output, factor 1 only, formats 3, 9 and 11 only; anything else
// stores the clip and writes nothing.
void QV_FRAME_pyrDownToY8(_qv_video_frame_s frame, uint8_t* dst, int factor, tagRect32S rect, tagMINMAXRECT& clip);

// Clipped copies of one frame layout each; `width` x `height` is the frame.
void IMGO_QVSGetSubRect(const uint16_t* src, uint16_t* dst, int16_t width, int16_t height, tagMINMAXRECT* clip,
                        tagRect32S rect);
void IMGO_QVSGetSubRectY8(const uint8_t* src, uint16_t* dst, int16_t width, int16_t height, tagMINMAXRECT* clip,
                          tagRect32S rect);
void IMGO_QVSGetSubRectRGB(const uint8_t* src, uint16_t* dst, int16_t width, int16_t height, tagMINMAXRECT* clip,
                           tagRect32S rect);
void IMGO_QVSGetSubRectFromY8ToY8(const uint8_t* src, uint8_t* dst, int16_t width, int16_t height, tagMINMAXRECT* clip,
                                  tagRect32S rect);
void IMGO_QVSGetSubRectRGBToY8(const uint8_t* src, uint8_t* dst, int16_t width, int16_t height, tagMINMAXRECT* clip,
                               tagRect32S rect);

// Bilinear resamplers of the block `rect` of a W x H frame to dstWidth x
// dstHeight, in single precision: output (i, j) samples the frame at
// (x + i * w / dstWidth, y + j * h / dstHeight), positions past column W-2
// (row H-2) or at or before 0 taking the pixel there with weight 1. They do
// not clip `rect`; every read stays inside the frame.
void IMGO_GetSubImg(const uint16_t* src, int width, int height, tagRect32S rect, uint16_t* dst, int dstWidth,
                    int dstHeight);
void IMGO_GetSubImgY8(const uint8_t* src, int width, int height, tagRect32S rect, uint16_t* dst, int dstWidth,
                      int dstHeight);
void IMGO_GetSubImgRGB(const uint8_t* src, int width, int height, tagRect32S rect, uint16_t* dst, int dstWidth,
                       int dstHeight);

#endif  // CORVINA_FRAME_EXTRACTION_H
