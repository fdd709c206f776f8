// Cutting a rectangle out of a frame into a packed grey sample block.
//
// Every function clips the request to the frame (see QV_FRAME_pyrDownToY16)
// and writes the clipped block packed, row after row, from the start of the
// destination. The caller provides room for the clipped block.
#ifndef CORVINA_FRAME_EXTRACTION_H
#define CORVINA_FRAME_EXTRACTION_H

#include <cstdint>

#include "interface_records.h"

// Clips `rect` against a W x H frame:
//   minX = x limited to 0..W-1, minY = y limited to 0..H-1,
//   maxX = x+w raised to 0 then lowered to W-1, maxY likewise with H-1.
// The clipped block is columns minX..maxX-1 and rows minY..maxY-1.
tagMINMAXRECT QV_FRAME_clipRect(int width, int height, tagRect32S rect);

// 16-bit grey output. Factor 1 copies the clipped block; any other factor
// resamples it bilinearly to (cols / factor) x (rows / factor).
void QV_FRAME_pyrDownToY16(_qv_video_frame_s frame, uint16_t* dst, int factor, tagRect32S rect, tagMINMAXRECT& clip);

// 8-bit grey output, factor 1 only, 8-bit and colour frames only.
void QV_FRAME_pyrDownToY8(_qv_video_frame_s frame, uint8_t* dst, int factor, tagRect32S rect, tagMINMAXRECT& clip);

// Clipped copies of one frame layout each.
void IMGO_QVSGetSubRect(const uint16_t* src, uint16_t* dst, int16_t width, int16_t height, tagMINMAXRECT* clip,
                        tagRect32S rect);
void IMGO_QVSGetSubRectY8(const uint8_t* src, uint16_t* dst, int16_t width, int16_t height, tagMINMAXRECT* clip,
                          tagRect32S rect);
void IMGO_QVSGetSubRectRGB(const uint8_t* src, uint16_t* dst, int16_t width, int16_t height, tagMINMAXRECT* clip,
                           tagRect32S rect);
void IMGO_QVSGetSubRectFromY8ToY8(const uint8_t* src, uint8_t* dst, int16_t width, int16_t height,
                                  tagMINMAXRECT* clip, tagRect32S rect);
void IMGO_QVSGetSubRectRGBToY8(const uint8_t* src, uint8_t* dst, int16_t width, int16_t height, tagMINMAXRECT* clip,
                               tagRect32S rect);

// Bilinear resamplers of a block inside a W x H frame to dstWidth x dstHeight.
void IMGO_GetSubImg(const uint16_t* src, int width, int height, tagRect32S rect, uint16_t* dst, int dstWidth,
                    int dstHeight);
void IMGO_GetSubImgY8(const uint8_t* src, int width, int height, tagRect32S rect, uint16_t* dst, int dstWidth,
                      int dstHeight);
void IMGO_GetSubImgRGB(const uint8_t* src, int width, int height, tagRect32S rect, uint16_t* dst, int dstWidth,
                       int dstHeight);

#endif  // CORVINA_FRAME_EXTRACTION_H
